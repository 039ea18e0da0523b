/*
 * Tests the duplicate finder through DuplicateService: which files a walk admits (the size floor,
 * hidden entries, package folders, excluded folders, links, hard links, overlapping roots), how
 * identical files are grouped, totalled and ordered, how many files are opened or read whole, the
 * progress texts, scan state, default roots, and the static hashing and package-name helpers. Each
 * test builds files in a scratch tree with the DuplicateTestSupport helpers, runs a scan on a
 * service backed by a quarantine store in the test home, and compares groups as sets of paths
 * relative to the tree.
 */
#include "DuplicateTestSupport.h"

#include "duplicates/DuplicateService.h"
#include "foundation/ActivityTracker.h"
#include "foundation/AppSettings.h"
#include "foundation/Paths.h"
#include "quarantine/QuarantineService.h"
#include "scan/UserFolderWalk.h"
#include "support/LinkSwap.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace DuplicateTest;

namespace {
// The smallest size admitted; tests place files at it and one byte below to show the bound is
// inclusive.
constexpr uint64_t kMin = DuplicateService::minFileSize;

class DuplicateFinding : public ::testing::Test {
protected:
    // Reassigned per case in the looped tests, so every case builds its files in a separate
    // scratch folder.
    std::string base = TestEnvironment::scratch("tree");
    QuarantineService store{Paths::join(TestEnvironment::home(), QuarantineService::kFolderName)};
    // Declared after `store` because members are built in declaration order and the service is
    // given the store.
    DuplicateService service{store};

    std::string at(const std::string& relative) const { return base + "/" + relative; }
    // Strips the base and its slash, so each path must lie below the current base; a path reached
    // through a root link stays under the link's name.
    PathSets relative(const PathSets& sets) const
    {
        PathSets out;
        for (const auto& s : sets) {
            std::set<std::string> r;
            for (const std::string& p : s) r.insert(p.substr(base.size() + 1));
            out.insert(r);
        }
        return out;
    }
};

struct GroupCase {
    const char* name;
    std::function<void(const std::string& base)> build;
    // Relative roots; "." stands for the base itself.
    std::vector<std::string> roots;  // below the base
    std::vector<std::string> excluded;  // below the base, stored as given
    PathSets expected;                 // below the base
};

// Writes the same bytes at each path below the base.
void copies(const std::string& base, std::initializer_list<const char*> paths, const std::string& bytes)
{
    for (const char* p : paths) put(base + "/" + p, bytes);
}
}  // namespace

TEST_F(DuplicateFinding, GroupsAreTheSetsOfIdenticalFilesTheRulesAdmit)
{
    const std::vector<GroupCase> cases = {
        {"smallest size taken, one byte less not",
         [](const std::string& b) {
             // Only the pair at kMin forms a group; the pair one byte shorter is never admitted.
             copies(b, {"a/x", "b/x"}, content(kMin, 1));
             copies(b, {"c/y", "d/y"}, content(kMin - 1, 2));
         },
         {"."}, {}, {{"a/x", "b/x"}}},
        {"equal heads with different tails, and different heads",
         [](const std::string& b) {
             // The t pair differs only in its tail and the h pair from its start, so neither pair
             // groups.
             put(b + "/t1", contentWithTail(200000, 3, 0));
             put(b + "/t2", contentWithTail(200000, 3, 1));
             put(b + "/h1", content(200000, 4));
             put(b + "/h2", content(200000, 5));
         },
         {"."}, {}, {}},
        {"hidden files and folders below a root; a hidden root is walked",
         [](const std::string& b) {
             // A hidden file and a file in a hidden folder below a root are skipped, while a
             // hidden folder given as a root is walked.
             copies(b, {"in/v/x", "in/w/x", "in/v/.x", "in/.h/x"}, content(kMin, 6));
             copies(b, {".root/p", ".root/q"}, content(kMin, 7));
         },
         {"in", ".root"}, {}, {{"in/v/x", "in/w/x"}, {".root/p", ".root/q"}}},
        {"package folders are not entered, a package-named root is",
         [](const std::string& b) {
             // Package-suffixed folders, matched regardless of case (".APP"), are skipped below a
             // root, but a package-named root is walked.
             copies(b, {"in/Library.PhotosLibrary/x", "in/Tool.APP/x", "in/v1/x", "in/v2/x"}, content(kMin, 8));
             copies(b, {"Lib.photoslibrary/p", "Lib.photoslibrary/q"}, content(kMin, 9));
         },
         {"in", "Lib.photoslibrary"}, {}, {{"in/v1/x", "in/v2/x"}, {"Lib.photoslibrary/p", "Lib.photoslibrary/q"}}},
        {"an excluded folder and those below it, not a folder sharing its start",
         [](const std::string& b) { copies(b, {"Work/x", "Work/a/x", "Workshop/x", "Other/x"}, content(kMin, 10)); },
         {"."}, {"Work/", "nowhere"}, {{"Workshop/x", "Other/x"}}},
        {"links below a root are not followed; a root that is a link is walked at its target",
         [](const std::string& b) {
             // Links inside roots, to a file or to a folder, are not followed; the root link is
             // walked at its target, and its file is reported as rootlink/c, so other/d is never
             // reached.
             copies(b, {"tree/a", "tree/b", "elsewhere/c", "other/d"}, content(kMin, 11));
             ::symlink((b + "/tree/a").c_str(), (b + "/tree/link").c_str());
             ::symlink((b + "/other").c_str(), (b + "/tree/folderlink").c_str());
             ::symlink((b + "/other").c_str(), (b + "/elsewhere/folderlink").c_str());
             ::symlink((b + "/elsewhere").c_str(), (b + "/rootlink").c_str());
         },
         {"tree", "rootlink"}, {}, {{"tree/a", "tree/b", "rootlink/c"}}},
        {"hard links of one file are one file",
         [](const std::string& b) {
             // A hard link adds no second entry for r1/a, and solo with its link is one file, so
             // it forms no group.
             copies(b, {"r1/a", "r2/c"}, content(kMin, 12));
             ::link((b + "/r1/a").c_str(), (b + "/r2/a-link").c_str());
             put(b + "/r1/solo", content(kMin, 13));
             ::link((b + "/r1/solo").c_str(), (b + "/r2/solo-link").c_str());
         },
         {"r1", "r2"}, {}, {{"r1/a", "r2/c"}}},
        {"overlapping roots list a file once",
         [](const std::string& b) { copies(b, {"p/q/x", "p/y"}, content(kMin, 14)); },
         {"p/q", "p", "p/q"}, {}, {{"p/q/x", "p/y"}}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        base = TestEnvironment::scratch(c.name);
        c.build(base);
        std::vector<std::string> roots;
        // "." maps to the base itself; other roots are joined below it.
        for (const std::string& r : c.roots) roots.push_back(r == "." ? base : at(r));
        QStringList excluded;
        for (const std::string& e : c.excluded) excluded << QString::fromStdString(at(e));
        // Every case sets its own list, so an empty list clears the exclusions of the previous
        // case.
        AppSettings::shared().setExcludedPaths(excluded);
        ASSERT_TRUE(scanAndWait(service, roots));
        EXPECT_EQ(relative(asSets(service.groups())), c.expected);
    }
}

TEST_F(DuplicateFinding, AFileWithManyNamesIsListedUnderTheSameNameOnEveryScan)
{
    // Folders of one root are read in parallel; which name of a hard-linked file is kept must not
    // depend on which thread got there first.
    put(at("r/copy"), content(kMin, 21));
    // The same bytes as r/copy, and 23 more names are linked to this file, so the one group has
    // the copy plus a single name of the linked file.
    put(at("r/f0/x"), content(kMin, 21));
    for (int i = 1; i < 24; ++i) {
        ::mkdir(at("r/f" + std::to_string(i)).c_str(), 0755);
        ASSERT_EQ(::link(at("r/f0/x").c_str(), at("r/f" + std::to_string(i) + "/x").c_str()), 0);
    }
    ASSERT_TRUE(scanAndWait(service, {at("r")}));
    const PathSets first = asSets(service.groups());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first.begin()->size(), 2u);
    // Eight rescans must keep the same name each time, whichever worker thread reads which folder
    // first.
    for (int scan = 0; scan < 8; ++scan) {
        ASSERT_TRUE(scanAndWait(service, {at("r")}));
        EXPECT_EQ(asSets(service.groups()), first) << "scan " << scan;
    }
}

TEST_F(DuplicateFinding, RecordsTotalsAndOrder)
{
    const int64_t may1 = 1714521600;
    // Modification times a second apart let the check below find c's own date.
    put(at("three/a"), content(kMin, 1), may1);
    put(at("three/b"), content(kMin, 1), may1 + 1);
    put(at("three/c"), content(kMin, 1), may1 + 2);
    put(at("two/a"), content(2 * kMin, 2));
    put(at("two/b"), content(2 * kMin, 2));
    ASSERT_TRUE(scanAndWait(service, {base}));
    ASSERT_EQ(service.groups().size(), 2u);
    // Wasted space is size × (copies − 1): three files of kMin give 2 × kMin = 204,800, and two of
    // 2 × kMin give the same; totalDuplicates counts the extra copies, 2 + 1 = 3.
    EXPECT_EQ(service.groups()[0].wastedSpace(), 204800u);
    EXPECT_EQ(service.groups()[1].wastedSpace(), 204800u);
    EXPECT_EQ(service.totalWasted(), 409600u);
    EXPECT_EQ(service.totalDuplicates(), 3);

    // The two groups tie on wasted space, so their order is not fixed; the group is chosen by its
    // file count.
    const DuplicateGroup& three = service.groups()[0].files.size() == 3 ? service.groups()[0] : service.groups()[1];
    ASSERT_EQ(three.files.size(), 3u);
    EXPECT_EQ(three.size, kMin);
    const std::string expectedHash =
        QCryptographicHash::hash(QByteArray::fromStdString(content(kMin, 1)), QCryptographicHash::Sha256).toHex().toStdString();
    EXPECT_EQ(three.hash, expectedHash);
    std::set<QUuid> ids;
    for (const DuplicateFile& f : three.files) {
        ids.insert(f.id);
        // parentDir holds only the name of the containing folder.
        EXPECT_EQ(f.parentDir, QStringLiteral("three"));
        EXPECT_EQ(f.name, Paths::display(Paths::lastComponent(f.path)));
    }
    EXPECT_EQ(ids.size(), 3u);
    const auto c = std::find_if(three.files.begin(), three.files.end(), [](const DuplicateFile& f) { return f.name == "c"; });
    EXPECT_EQ(c->modDate, Date::fromSecondsSince1970(double(may1 + 2)));

    // The largest saving comes first; a rescan makes new records.
    put(at("big/a"), content(3 * kMin, 3));
    put(at("big/b"), content(3 * kMin, 3));
    const QUuid before = three.id;
    ASSERT_TRUE(scanAndWait(service, {base}));
    ASSERT_EQ(service.groups().size(), 3u);
    EXPECT_EQ(service.groups()[0].wastedSpace(), 307200u);
    // Every group's id is new after a rescan, so an id from an earlier scan matches nothing.
    for (const DuplicateGroup& g : service.groups()) EXPECT_NE(g.id, before);
}

TEST_F(DuplicateFinding, OnlyFilesSharingASizeAreOpenedAndOnlyThoseSharingAHeadAreReadWhole)
{
    // Two sizes are unique and never opened; the head and tail pairs share a size each, making 2
    // size groups and 4 files whose 4096-byte heads are read.
    put(at("unique1"), content(kMin + 1, 1));
    put(at("unique2"), content(kMin + 2, 2));
    put(at("head1"), content(kMin + 3, 3));
    put(at("head2"), content(kMin + 3, 4));
    put(at("tail1"), contentWithTail(kMin + 4, 5, 0));
    put(at("tail2"), contentWithTail(kMin + 4, 5, 1));
    ASSERT_TRUE(scanAndWait(service, {base}));
    const DuplicateFinder::Figures& f = service.lastScanFigures();
    EXPECT_EQ(f.filesAccepted, 6u);
    EXPECT_EQ(f.sizeGroups, 2u);
    EXPECT_EQ(f.headFiles, 4u);
    EXPECT_EQ(f.headBytes, 4u * 4096);
    // The head pair differs within its first 4096 bytes, so only the tail pair is read whole, 2 ×
    // (kMin + 4) bytes, and its tails then differ, leaving no group.
    EXPECT_EQ(f.wholeFiles, 2u);
    EXPECT_EQ(f.wholeBytes, 2 * (kMin + 4));
    EXPECT_TRUE(service.groups().empty());
}

TEST_F(DuplicateFinding, ProgressTextsFollowTheWalkAndTheSizeGroups)
{
    struct ProgressCase {
        int sizeGroups;
        std::vector<QString> expected;
    };
    // A "Hashing group" text appears after every tenth size group, so 9 groups give none and 25
    // give two; every scan ends by clearing the text.
    const std::vector<ProgressCase> cases = {
        {0, {"Indexing files...", "Comparing 0 size groups...", ""}},
        {9, {"Indexing files...", "Comparing 9 size groups...", ""}},
        {25, {"Indexing files...", "Comparing 25 size groups...", "Hashing group 10/25...", "Hashing group 20/25...", ""}},
    };
    std::vector<QString> seen;
    QObject::connect(&service, &DuplicateService::scanProgressChanged, [&] { seen.push_back(service.scanProgress()); });
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.sizeGroups);
        base = TestEnvironment::scratch("groups" + std::to_string(c.sizeGroups));
        for (int g = 0; g < c.sizeGroups; ++g) {
            // Each index gets a pair of sparse files of a size of its own, so every pair is one
            // size group and one group; the lone file's size matches none of them.
            sparse(at("a" + std::to_string(g)), kMin + uint64_t(g));
            sparse(at("b" + std::to_string(g)), kMin + uint64_t(g));
        }
        put(at("lone"), content(kMin + 100, 1));
        seen.clear();
        ASSERT_TRUE(scanAndWait(service, {base}));
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(service.groups().size(), size_t(c.sizeGroups));
        EXPECT_GT(service.scanTime(), 0.0);
    }
}

TEST_F(DuplicateFinding, EveryThousandthAcceptedFileIsCounted)
{
    std::vector<QString> seen;
    QObject::connect(&service, &DuplicateService::scanProgressChanged, [&] { seen.push_back(service.scanProgress()); });
    // 999 files of different sizes are accepted without a count text; the 1000th accepted file
    // below brings "Indexed 1000 files...".
    for (int i = 0; i < 999; ++i) sparse(at("f" + std::to_string(i)), kMin + uint64_t(i));
    put(at(".hidden"), content(kMin, 1));  // not accepted: no count
    ASSERT_TRUE(scanAndWait(service, {base}));
    EXPECT_EQ(seen, (std::vector<QString>{"Indexing files...", "Comparing 0 size groups...", ""}));

    sparse(at("f999"), kMin + 999);
    seen.clear();
    ASSERT_TRUE(scanAndWait(service, {base}));
    EXPECT_EQ(seen, (std::vector<QString>{"Indexing files...", "Indexed 1000 files...", "Comparing 0 size groups...", ""}));
}

TEST_F(DuplicateFinding, ScanStateActivityAndASecondScanIgnored)
{
    ManualClock clock;  // the monotonic clock stands still: the scan still ends with a time above 0
    Clock::setShared(&clock);
    copies(base, {"one/x", "one/y"}, content(kMin, 1));
    copies(base, {"two/x", "two/y"}, content(kMin, 2));

    ASSERT_TRUE(scanAndWait(service, {at("one")}));
    ASSERT_EQ(service.groups().size(), 1u);
    EXPECT_GT(service.scanTime(), 0.0);

    // Starting a scan resets state at once: groups and totals are empty, the progress text and the
    // activity are set before the walk ends.
    service.scanForDuplicates(std::vector<std::string>{at("two")});
    EXPECT_TRUE(service.isScanning());
    EXPECT_TRUE(ActivityTracker::shared().isActive("Duplicates"));
    EXPECT_TRUE(service.groups().empty());
    EXPECT_EQ(service.totalWasted(), 0u);
    EXPECT_EQ(service.scanProgress(), QStringLiteral("Indexing files..."));
    // Asked while a scan runs, this scan is ignored: the final groups are those of "two" only.
    service.scanForDuplicates(std::vector<std::string>{at("one")});  // ignored
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isScanning(); }));
    EXPECT_EQ(relative(asSets(service.groups())), (PathSets{{"two/x", "two/y"}}));
    EXPECT_FALSE(ActivityTracker::shared().isActive("Duplicates"));
    EXPECT_TRUE(service.scanProgress().isEmpty());
}

TEST_F(DuplicateFinding, DefaultRootsAreTheSixHomeFolders)
{
    const std::string home = TestEnvironment::home();
    EXPECT_EQ(service.defaultScanPaths(),
              (std::vector<std::string>{home + "/Downloads", home + "/Documents", home + "/Desktop", home + "/Pictures",
                                        home + "/Movies", home + "/Music"}));
    // Other is not a default root, so its copy is not grouped.
    copies(home, {"Downloads/a.iso", "Music/a.iso", "Other/a.iso"}, content(kMin, 1));
    service.scanForDuplicates();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isScanning(); }));
    EXPECT_EQ(asSets(service.groups()), (PathSets{{home + "/Downloads/a.iso", home + "/Music/a.iso"}}));
}

TEST_F(DuplicateFinding, LinuxUserFoldersAreWalkedAfterTheirMacPlaces)
{
    const std::string home = TestEnvironment::home();
    // Downloads goes to Descargas, Music to Downloads and Documents to the home itself; the last
    // is not walked, so Loose/a.iso is not found.
    TestEnvironment::writeFile(home + "/.config/user-dirs.dirs",
                               "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\nXDG_MUSIC_DIR=\"$HOME/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n");
    copies(home, {"Descargas/a.iso", "Downloads/a.iso", "Loose/a.iso"}, content(kMin, 1));
    service.scanForDuplicates();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isScanning(); }));
    // Downloads is reached twice and listed once; the home folder itself is no place.
    EXPECT_EQ(asSets(service.groups()), (PathSets{{home + "/Descargas/a.iso", home + "/Downloads/a.iso"}}));
}

TEST_F(DuplicateFinding, VideosIsWalkedOnAHomeWithoutUserDirs)
{
    const std::string home = TestEnvironment::home();
    // Videos is walked even without a user-dirs file.
    copies(home, {"Downloads/clip.mp4", "Videos/clip.mp4"}, content(kMin, 1));
    service.scanForDuplicates();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isScanning(); }));
    EXPECT_EQ(asSets(service.groups()), (PathSets{{home + "/Downloads/clip.mp4", home + "/Videos/clip.mp4"}}));
}

TEST_F(DuplicateFinding, QuittingDuringAScanReturns)
{
    for (int i = 0; i < 40; ++i) put(at("f" + std::to_string(i)), content(kMin, 1));
    auto running = std::make_unique<DuplicateService>(store);
    running->scanForDuplicates(std::vector<std::string>{base});
    // The service is destroyed mid-scan; processEvents then delivers whatever the scan had queued,
    // and the test passes if nothing hangs or crashes.
    running.reset();  // must not wait for the scan's results, nor crash on its queued texts
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(DuplicateFinding, AFolderSwappedForALinkIsNeitherWalkedNorRead)
{
    // Every file has a twin outside the swapped folder, so a read of its sentinel copy would make a
    // group. The sentinel copies of the three cases have different names.
    struct SwapCase {
        const char* name;
        const char* swapped;  // below the base
        bool listedFirst;     // swapped once the walk has listed the files in it, before any is read
        PathSets expected;    // below the base
    };
    const std::vector<SwapCase> cases = {
        {"a folder directly in a root, once the root is listed", "r/top", false, {{"r/keep", "r/keep-twin"}}},
        {"a folder deeper down, once its parent is listed", "r/top/deep", false, {{"r/keep", "r/keep-twin"}, {"r/top/a", "twins/a"}}},
        {"a root whose files are listed", "r", true, {}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const SwapCase& c = cases[k];
        SCOPED_TRACE(c.name);
        base = TestEnvironment::scratch("swap" + std::to_string(k));
        // Each case uses its own seeds, so contents differ between cases.
        const auto seed = static_cast<uint32_t>(30 + 10 * k);
        copies(base, {"r/keep", "r/keep-twin"}, content(kMin, seed));
        copies(base, {"r/top/a", "twins/a"}, content(kMin, seed + 1));
        copies(base, {"r/top/deep/b", "twins/b"}, content(kMin, seed + 2));

        LinkSwap swap(at(c.swapped));
        // The third case swaps from the listing hook; the first two arm the swap to happen during
        // the walk.
        if (c.listedFirst) {
            // The second root is listed after the first root's files and before any file is read.
            UserFolderWalk::setListingHookForTests([&](const std::string& root, std::string_view folder) {
                // The folder argument is empty when the twins root itself is listed; the swap is
                // made only once.
                if (root == at("twins") && folder.empty() && !swap.swapped()) swap.swapNow();
            });
        } else {
            swap.armForWalk();
        }
        // Expected: swapping r/top drops both of its pairs; swapping r/top/deep keeps r/top/a's
        // pair but drops b's; swapping the root r after its listing leaves no group, since none of
        // r's files is read.
        ASSERT_TRUE(scanAndWait(service, {at("r"), at("twins")}));
        ASSERT_TRUE(swap.swapped());
        EXPECT_EQ(relative(asSets(service.groups())), c.expected);
        EXPECT_TRUE(swap.sentinelUntouched());
    }
}

TEST(DuplicateHashes, QuickAndFullHashes)
{
    const std::string dir = TestEnvironment::scratch("hashes");
    const auto sha = [](const std::string& bytes) {
        return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
    };
    // 3 MiB + 17 bytes, so a whole-file hash spans several 1 MiB pieces plus a short rest.
    const std::string big = content(3 * 1048576 + 17, 1);  // several 1 MiB pieces and a rest
    put(dir + "/big", big);
    put(dir + "/empty", "");
    put(dir + "/abc", "abc");
    // The quick hash covers only the first 4096 bytes; the full hash covers every byte.
    EXPECT_EQ(DuplicateService::quickHash(dir + "/big"), sha(big.substr(0, 4096)));
    EXPECT_EQ(DuplicateService::fullHash(dir + "/big"), sha(big));
    EXPECT_EQ(DuplicateService::quickHash(dir + "/abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(DuplicateService::fullHash(dir + "/empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // An empty file has no quick hash, though it has a full one; a missing file has neither.
    EXPECT_EQ(DuplicateService::quickHash(dir + "/empty"), std::nullopt);
    EXPECT_EQ(DuplicateService::quickHash(dir + "/missing"), std::nullopt);
    EXPECT_EQ(DuplicateService::fullHash(dir + "/missing"), std::nullopt);
    ::symlink((dir + "/abc").c_str(), (dir + "/link").c_str());
    // A path that is a symbolic link yields no hash.
    EXPECT_EQ(DuplicateService::fullHash(dir + "/link"), std::nullopt);  // a link swapped in is not read through
}

TEST(DuplicatePackages, SuffixesAndTheirMatching)
{
    // 17 suffixes; each case below checks one, and the false cases show that the match is on the
    // final suffix after a dot, regardless of case.
    EXPECT_EQ(DuplicateService::protectedBundleSuffixes.size(), 17u);
    struct Case {
        const char* name;
        bool isPackage;
    };
    for (const Case& c : {Case{"Library.PhotosLibrary", true}, Case{"X.MIGRATEDPHOTOLIBRARY", true}, Case{"a.musiclibrary", true},
                          Case{"a.tvlibrary", true}, Case{"a.aplibrary", true}, Case{"a.imovielibrary", true}, Case{"a.fcpbundle", true},
                          Case{"a.theater", true}, Case{"a.band", true}, Case{"a.logicx", true}, Case{"Safari.app", true},
                          Case{"a.framework", true}, Case{"a.bundle", true}, Case{"a.plugin", true}, Case{"a.pvm", true},
                          Case{"a.vmwarevm", true}, Case{"a.utm", true}, Case{"app", false}, Case{"a.app.old", false},
                          Case{"Photos Library", false}, Case{"happ", false}}) {
        EXPECT_EQ(DuplicateService::isProtectedBundle(c.name), c.isPackage) << c.name;
    }
}
