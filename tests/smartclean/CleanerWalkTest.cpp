// Smart Clean's walks against a folder of the home swapped for a link to a copy of it while a scan
// runs: right after the folder was listed, or after its parent was. Whatever the scan lists is what
// was in the home when it was listed (never a file of the copy), no file of the copy is read, and a
// cleanup of everything listed removes nothing of the copy nor what the link now hides.
#include "foundation/Paths.h"
#include "scan/UserFolderWalk.h"
#include "smartclean/CleanerScanners.h"
#include "support/CleanerTestSupport.h"
#include "support/JunkHome.h"
#include "support/LinkSwap.h"

#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

using namespace CleanerTest;

namespace {
constexpr uint64_t MiB = 1024 * 1024;

using Identities = std::set<std::pair<dev_t, ino_t>>;

// Every entry below `folder`, and the folder itself.
Identities identitiesBelow(const std::string& folder)
{
    Identities out;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) out.insert({st.st_dev, st.st_ino});
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (::lstat(e.path().c_str(), &st) == 0) out.insert({st.st_dev, st.st_ino});
    }
    return out;
}

bool present(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// One scenario: a category to scan, the files to plant in the home, which folder gets swapped for
// a link and which listing triggers the swap, and the relative paths the scan must report, in
// sorted order.
struct Case {
    const char* name;
    Type type;
    // Receives a date forty days before kNow, which only the old-downloads case uses, both for its
    // files and for its folder's modification time.
    std::function<void(const JunkHome&, Date old)> fill;
    const char* swapped;    // below the home: the folder that becomes a link to its copy
    const char* swapAfter;  // the folder whose listing swaps it: itself or its parent
    // Kept sorted because the test sorts what the scan reports before comparing; for example
    // "Downloads/OldFolder" sorts before "Downloads/old.bin" since 'O' precedes 'o'.
    std::vector<std::string> listed;  // below the home
};

const Case kCases[] = {
    {"DiskImagesSubfolderSwappedOnceListed", Type::unusedDiskImages,
     [](const JunkHome& h, Date) {
         h.file("Downloads/top.img", 7000);
         h.file("Downloads/stuff/a.dmg", 5000);
         h.file("Downloads/stuff/deeper/b.iso", 6000);
     },
     "Downloads/stuff", "Downloads/stuff",
     {"Downloads/stuff/a.dmg", "Downloads/stuff/deeper/b.iso", "Downloads/top.img"}},
    {"DiskImagesSubfolderSwappedBeforeItIsEntered", Type::unusedDiskImages,
     [](const JunkHome& h, Date) {
         h.file("Downloads/top.img", 7000);
         h.file("Downloads/stuff/a.dmg", 5000);
     },
     "Downloads/stuff", "Downloads", {"Downloads/top.img"}},
    {"LargeFilesSubfolderSwappedOnceListed", Type::largeFiles,
     [](const JunkHome& h, Date) {
         h.file("Library/top.tar", 100 * MiB);
         h.file("Library/Stuff/big.zip", 100 * MiB);
         h.file("Library/Stuff/inner/more.gz", 100 * MiB);
     },
     "Library/Stuff", "Library/Stuff", {"Library/Stuff/big.zip", "Library/Stuff/inner/more.gz", "Library/top.tar"}},
    {"OldDownloadsListedFolderSwapped", Type::downloads,
     [](const JunkHome& h, Date old) {
         h.file("Downloads/old.bin", 5000, old);
         h.file("Downloads/OldFolder/x", 4000, old);
         h.setModified("Downloads/OldFolder", old);
     },
     "Downloads", "Downloads", {"Downloads/OldFolder", "Downloads/old.bin"}},
    {"ApplicationCachesListedFolderSwapped", Type::applicationCaches,
     [](const JunkHome& h, Date) { h.file("Library/Caches/com.example.app/data", 5000); },
     "Library/Caches", "Library/Caches", {"Library/Caches/com.example.app"}},
    {"DeviceBackupsListedFolderSwapped", Type::iOSBackups,
     [](const JunkHome& h, Date) {
         h.file("Library/Application Support/MobileSync/Backup/abc/data", 2 * MiB);
         h.plist("Library/Application Support/MobileSync/Backup/abc/Info.plist",
                 {{QStringLiteral("Device Name"), QStringLiteral("Ada's iPhone")}});
     },
     "Library/Application Support/MobileSync/Backup", "Library/Application Support/MobileSync/Backup",
     {"Library/Application Support/MobileSync/Backup/abc"}},
    {"DependencyFoldersProjectSwappedOnceListed", Type::nodeModules,
     [](const JunkHome& h, Date) { h.file("Projects/web/app/node_modules/x.js", 2 * MiB); },
     "Projects/web", "Projects/web", {"Projects/web/app/node_modules"}},
};

// Lets gtest print a Case by its name in failure messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CleanerWalk : public ::testing::TestWithParam<Case> {};
}  // namespace

TEST_P(CleanerWalk, AFolderSwappedForALinkDuringTheScanLeadsNothingOutside)
{
    const Case& c = GetParam();
    JunkHome home;
    c.fill(home, kNow.addingSeconds(-40 * 86400.0));
    const std::string swappedFolder = home.path(c.swapped);
    const std::string trigger = home.path(c.swapAfter);
    LinkSwap swap(swappedFolder);
    // Taken right after the LinkSwap is built and before the scan, so it holds every identity
    // under the sentinel that a leaking walk could report.
    const Identities copy = identitiesBelow(swap.sentinel());
    UserFolderWalk::setListingHookForTests([&](const std::string& root, std::string_view folder) {
        // The hook receives the walk root and a folder relative to it, and an empty folder means
        // the root itself. The swapped() check makes the swap happen only the first time the
        // trigger folder is listed.
        if ((folder.empty() ? root : Paths::join(root, folder)) == trigger && !swap.swapped()) swap.swapNow();
    });

    const CleanerScanInputs in{CleanerPlaces(home.root(), TestEnvironment::scratch("system"), std::nullopt, {}), kNow, 30,
                               std::nullopt};
    const std::vector<Found> found = CleanerScanners::scanCategory(c.type, in);
    // The hook is removed before any ASSERT, so an early return cannot leave it installed for
    // later tests.
    UserFolderWalk::setListingHookForTests({});
    ASSERT_TRUE(swap.swapped());

    std::vector<std::string> listed;
    for (const Found& f : found) {
        // Strips the root and its separator, so root "/h" and path "/h/Downloads/top.img" become
        // "Downloads/top.img".
        listed.push_back(f.path.substr(home.root().size() + 1));
        ASSERT_TRUE(f.identity && f.walked) << f.path;
        EXPECT_FALSE(copy.count({f.identity->device, f.identity->inode})) << "listed from the copy: " << f.path;
        // The identity taken when the entry was walked must match the one the result carries,
        // which ties each result to the entry the walk actually listed.
        EXPECT_EQ(f.walked->identity.inode, f.identity->inode) << f.path;
        if (c.type == Type::iOSBackups) {
            EXPECT_EQ(f.name, QStringLiteral("Ada's iPhone"));
        }
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.listed);
    EXPECT_TRUE(swap.sentinelUntouched());

    // Both roads over everything listed: only what lies beside the swapped folder leaves.
    DefaultFileSystem files;
    QuarantineService store(home.path(QuarantineService::kFolderName));
    CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
    ScriptedScanner scanner;
    scanner.set(c.type, found);
    engine.setScanner(scanner.function());
    engine.scanAll();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete() && !engine.isScanning(); }));
    int64_t cleaned = 0;
    // Each road reselects every item, because the first road can change what is selected. The
    // cleaned counts from both roads are summed.
    for (const auto& road : {&CleanerService::cleanSelected, &CleanerService::cleanSelectedPermanently}) {
        for (const auto& category : engine.categories())
            for (const auto& item : category->items()) item->setSelected(true);
        cleaned += await((engine.*road)()).cleaned;
    }
    int64_t beside = 0;
    for (const std::string& relative : c.listed) {
        const std::string path = home.path(relative);
        // Entries outside the swapped folder are the only ones expected to be cleaned. In the
        // first case that is just Downloads/top.img, so beside ends at 1.
        if (!Paths::isSameOrBelow(path, swappedFolder)) {
            ++beside;
            continue;
        }
        // Rebuilds where the original entry now sits, for example ".../Downloads/stuff/a.dmg"
        // becomes ".../Downloads/stuff.moved-away/a.dmg". It must still exist, so no cleanup
        // reached through the link.
        const std::string hidden = swappedFolder + ".moved-away" + path.substr(swappedFolder.size());
        EXPECT_TRUE(present(hidden)) << hidden;
    }
    EXPECT_EQ(cleaned, beside);
    EXPECT_TRUE(swap.sentinelUntouched());
}

// Names each instance after its case, for example
// EveryWalk/CleanerWalk.AFolderSwappedForALinkDuringTheScanLeadsNothingOutside/DiskImagesSubfolderSwappedOnceListed.
INSTANTIATE_TEST_SUITE_P(EveryWalk, CleanerWalk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
