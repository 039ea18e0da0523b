// Smart Clean's permanent road on a home full to its last byte, on tmpfs and on ext4: every chosen
// item of the Trash, Application Caches, Old Screenshots, Old Downloads, Disk Images and Large
// Hidden Files goes in each state of the records; room is made only by unlinking what was chosen,
// so whatever stays (a mount, an item on another disk, one that another writer outran) is whole.
#include "support/CleanerTestSupport.h"

#include "foundation/Paths.h"
#include "support/FullHome.h"
#include "support/JunkHome.h"
#include "support/LogCapture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CleanerTest;
using FullHome::Row;

namespace {
constexpr double kDay = 86400.0;
const Date kOld = kNow.addingSeconds(-40 * kDay);
const Date kRecent = kNow.addingSeconds(-2 * kDay);
const std::set<Type> kKinds = {Type::trash,     Type::applicationCaches, Type::screenshots,
                               Type::downloads, Type::unusedDiskImages,  Type::largeFiles};

// `size` bytes that differ from file to file, so a file emptied or rewritten shows.
std::string bytesOf(size_t size, std::string_view seed)
{
    std::string out;
    for (size_t i = 0; out.size() < size; ++i) out += std::string(seed) + " " + std::to_string(i) + "\n";
    out.resize(size);
    return out;
}

// A file of `bytes` (its folders too), with its time when given.
std::string dataFile(const JunkHome& home, std::string_view relative, const std::string& bytes, std::optional<Date> modified = {})
{
    const std::string path = home.text(relative, bytes);
    if (modified) home.setModified(relative, *modified);
    return path;
}

// What a home holds for the six kinds, and what each lists.
struct Junk {
    std::map<Type, std::set<std::string>> listed;
    // The items, with the info files of the Trash's: all that the cleanup is to remove.
    std::set<std::string> chosen;
    size_t items = 0;
    // A cache file with data that a program holds mapped.
    std::string mapped;
    std::string mappedBytes;
};

// Adds a freedesktop Trash item (made by `make`) with its info file.
void trashItem(const JunkHome& home, Junk& junk, const std::string& name, const std::function<std::string()>& make)
{
    const std::string item = make();
    const std::string info = dataFile(home, ".local/share/Trash/info/" + name + ".trashinfo",
                                      "[Trash Info]\nPath=/home/user/Documents/" + name + "\nDeletionDate=2020-01-01T00:00:00\n");
    junk.listed[Type::trash].insert(item);
    junk.chosen.insert({item, info});
}

// An item of every kind, each with data (content-checked kinds included), old where age counts,
// and beside them files no kind lists.
Junk makeJunk(const JunkHome& home)
{
    Junk junk;
    home.text(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                        "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    auto data = [&](std::string_view relative, size_t size, std::optional<Date> modified = {}) {
        return dataFile(home, relative, bytesOf(size, relative), modified);
    };
    trashItem(home, junk, "report.odt", [&] { return data(".local/share/Trash/files/report.odt", 20000); });
    trashItem(home, junk, "photos", [&] {
        data(".local/share/Trash/files/photos/a.jpg", 3000);
        data(".local/share/Trash/files/photos/b.jpg", 3000);
        return home.path(".local/share/Trash/files/photos");
    });
    trashItem(home, junk, "empty", [&] { return home.file(".local/share/Trash/files/empty", 0); });
    trashItem(home, junk, "link", [&] { return home.link(".local/share/Trash/files/link", "/nowhere"); });

    data(".cache/thumbnails/large/a.png", 4000);
    data(".cache/thumbnails/normal/b.png", 2000);
    junk.mapped = data(".cache/fontconfig/cache-1", 64 * 1024);
    junk.mappedBytes = FileTest::readFile(junk.mapped);
    junk.listed[Type::applicationCaches] = {home.path(".cache/thumbnails"), home.path(".cache/fontconfig")};

    junk.listed[Type::screenshots] = {data("Pictures/Screenshots/Screenshot from 2020-01-01.png", 30000, kOld),
                                      data("Desktop/Screenshot from 2020-02-02.png", 3000, kOld)};
    const std::string setup = data("Downloads/setup.iso", 5000, kOld);  // an old download and a disk image
    data("Downloads/old-folder/inside.txt", 4000);
    home.setModified("Downloads/old-folder", kOld);
    junk.listed[Type::downloads] = {data("Downloads/old-report.pdf", 5000, kOld), setup, home.path("Downloads/old-folder")};
    junk.listed[Type::unusedDiskImages] = {data("Desktop/tool.iso", 6000), setup};
    // Large, and sparse but for its first bytes.
    const std::string huge = home.file(".local/state/logs/huge.log", 101 * 1024 * 1024);
    const std::string head = bytesOf(8192, "huge");
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    ::close(fd);
    junk.listed[Type::largeFiles] = {huge};

    for (const auto& [type, paths] : junk.listed) junk.chosen.insert(paths.begin(), paths.end());
    junk.items = junk.listed[Type::trash].size() + junk.listed[Type::applicationCaches].size() +
                 junk.listed[Type::screenshots].size() + 3 /* downloads */ + 1 /* tool.iso */ + 1 /* huge.log */;

    // Never listed: a recent download, documents, pictures, settings.
    data("Downloads/new.bin", 5000, kRecent);
    data("Documents/precious.txt", 100000);
    data("Pictures/holiday.jpg", 3000, kOld);
    data(".config/app/settings", 500);
    return junk;
}

class FullDiskClean : public EngineTest {
protected:
    // Scans, and selects every item of the six kinds (only those); returns what each listed.
    std::map<Type, std::set<std::string>> scanAndSelect()
    {
        scanToEnd();
        std::map<Type, std::set<std::string>> listed;
        for (const CleanerCategoryPtr& c : engine().categories()) {
            for (const CleanerItemPtr& item : c->items()) {
                item->setSelected(kKinds.contains(c->type()));
                if (kKinds.contains(c->type())) listed[c->type()].insert(item->path());
            }
        }
        return listed;
    }

    CleanerService::CleanResult cleanForGood() { return await(engine().cleanSelectedPermanently()); }

    // Removes the selection for good: every chosen item goes, nothing else changes, and the next
    // start finds nothing to settle.
    void expectEveryChosenItemGone(const Row& row, const Junk& junk)
    {
        const CleanerService::CleanResult r = cleanForGood();
        EXPECT_EQ(r.cleaned, int(junk.items));
        EXPECT_TRUE(r.failed.empty()) << r.failed.size() << " failed, for example " << (r.failed.empty() ? "" : r.failed.front());
        EXPECT_TRUE(row.expectOnlyChosenGone(junk.chosen).empty());
        row.expectNextStartLeavesNothing(junk.chosen);
    }
};

std::set<std::string> setOf(const std::vector<std::string>& paths) { return {paths.begin(), paths.end()}; }

// A Trash of `count` items made by `make(i)`, each with its info file.
Junk makeTrash(const JunkHome& home, int count, const std::function<std::string(int)>& make)
{
    Junk junk;
    for (int i = 0; i < count; ++i) {
        const std::string item = make(i);
        trashItem(home, junk, Paths::lastComponent(item), [&] { return item; });
    }
    junk.items = size_t(count);
    return junk;
}

// Each failed path is named in the cleaner's log with the system's text.
void expectLoggedWith(const LogCapture& log, const std::set<std::string>& failed, const char* why)
{
    const QStringList lines = log.messages(QStringLiteral("com.tarnby.app.cleaner"));
    for (const std::string& path : failed)
        EXPECT_FALSE(lines.filter(QString::fromStdString(path)).filter(QLatin1String(why)).isEmpty()) << path << " not failed with " << why;
}

bool bindMount(const std::string& from, const std::string& to)
{
    const bool ok = ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
    EXPECT_TRUE(ok) << to << ": " << std::strerror(errno);
    return ok;
}
}  // namespace

TEST_F(FullDiskClean, EveryKindGoesForGoodInEveryStateOfAFullDisk)
{
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(FullHome::everyState()), [&](const FullHome::Case&, Row& row) {
        row.mount();
        const Junk junk = makeJunk(row.junk());
        if (!row.fill()) return false;
        // A program that holds a cache file mapped reads it to the end, with no signal.
        FullHome::MappedReader reader;
        EXPECT_TRUE(reader.start(junk.mapped, junk.mappedBytes));
        EXPECT_EQ(scanAndSelect(), junk.listed);
        expectEveryChosenItemGone(row, junk);
        EXPECT_TRUE(reader.readsToTheEnd());
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST_F(FullDiskClean, AScreenshotRewrittenSinceTheScanStaysWithItsNewBytes)
{
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(FullHome::withoutReserve()), [&](const FullHome::Case&, Row& row) {
        row.mount();
        Junk junk = makeJunk(row.junk());
        const std::string screenshot = row.path("Pictures/Screenshots/Screenshot from 2020-01-01.png");
        junk.chosen.erase(screenshot);
        if (!row.fill({screenshot})) return false;
        EXPECT_EQ(scanAndSelect(), junk.listed);
        // Written over in place once listed: the same size, new bytes and a new time.
        const std::string rewritten = bytesOf(30000, "rewritten");
        const int fd = ::open(screenshot.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(::pwrite(fd, rewritten.data(), rewritten.size(), 0), ssize_t(rewritten.size()));
        EXPECT_EQ(::futimens(fd, nullptr), 0);
        ::close(fd);

        const CleanerService::CleanResult r = cleanForGood();
        EXPECT_EQ(r.failed, std::vector<std::string>{screenshot});
        EXPECT_EQ(r.cleaned, int(junk.items) - 1);
        EXPECT_EQ(FileTest::readFile(screenshot), rewritten);
        EXPECT_TRUE(row.expectOnlyChosenGone(junk.chosen).empty());
        row.expectNextStartLeavesNothing(junk.chosen);
        EXPECT_EQ(FileTest::readFile(screenshot), rewritten);
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST_F(FullDiskClean, ItemsOnASecondDiskGoWhereTheirRecordCanBeWrittenElseStayWhole)
{
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(FullHome::withoutReserve()), [&](const FullHome::Case& c, Row& row) {
        row.mount();
        // The caches and the downloads on a disk of their own, with room; the home is full.
        const std::set<std::string> elsewhere = {row.path(".cache"), row.path("Downloads")};
        for (const std::string& folder : elsewhere) {
            row.junk().folder(Paths::lastComponent(folder));
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m") != 0) return false;
        }
        const Junk junk = makeJunk(row.junk());
        if (!row.fill()) return false;
        LogCapture log;
        scanAndSelect();
        const CleanerService::CleanResult r = cleanForGood();
        const std::set<std::string> stayed = row.expectOnlyChosenGone(junk.chosen);
        EXPECT_EQ(setOf(r.failed), stayed);
        EXPECT_EQ(r.cleaned + r.failed.size(), junk.items);
        if (c.state.runtime) {
            EXPECT_TRUE(stayed.empty());
        } else {
            // Only what lies on the other disk stays, whole, and says why; the caches come first,
            // before anything chosen on the full disk gave room.
            for (const std::string& path : stayed)
                EXPECT_TRUE(Paths::isSameOrBelow(path, row.path(".cache")) || Paths::isSameOrBelow(path, row.path("Downloads"))) << path;
            for (const std::string& cache : junk.listed.at(Type::applicationCaches)) EXPECT_TRUE(stayed.contains(cache)) << cache;
            expectLoggedWith(log, stayed, "No space left on device");
        }
        row.expectNextStartLeavesNothing(junk.chosen);
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST_F(FullDiskClean, AWriterThatTakesTheFreedRoomStopsNoRemoval)
{
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(FullHome::withoutReserve()), [&](const FullHome::Case&, Row& row) {
        row.mount();
        const Junk junk = makeJunk(row.junk());
        const std::string growing = row.path("Documents/growing.log");
        if (!row.fill({growing})) return false;
        // Whoever takes the room, each chosen item goes: its record in the runtime folder, else
        // file by file, and a folder with nothing left to give at once.
        const FullHome::Appender appender(growing);
        scanAndSelect();
        expectEveryChosenItemGone(row, junk);
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST_F(FullDiskClean, ATrashOfEmptyFilesAndLinksIsEmptied)
{
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(FullHome::withoutReserve()), [&](const FullHome::Case&, Row& row) {
        row.mount();
        // Items that hold no data: only their info files take room.
        const JunkHome home = row.junk();
        const Junk junk = makeTrash(home, 20, [&](int i) {
            const std::string name = ".local/share/Trash/files/item-" + std::to_string(i);
            return i % 2 ? home.file(name, 0) : home.link(name, "/nowhere/" + std::to_string(i));
        });
        home.text("Documents/precious.txt", bytesOf(10000, "precious"));
        if (!row.fill()) return false;
        EXPECT_EQ(scanAndSelect(), junk.listed);
        expectEveryChosenItemGone(row, junk);
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST_F(FullDiskClean, ABindMountedFileIsNeverRemovedAndItsSourceKeepsEveryByte)
{
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(FullHome::withoutReserve()), [&](const FullHome::Case&, Row& row) {
        row.mount();
        Junk junk = makeJunk(row.junk());
        const JunkHome home = row.junk();
        // A document seen through a chosen cache folder, and an old image that is itself a download.
        dataFile(home, ".cache/viewer/index", bytesOf(3000, "index"));
        const std::string precious = dataFile(home, "Documents/precious.iso", bytesOf(30000, "iso"), kOld);
        const std::string seen = home.file(".cache/viewer/precious.txt", 0);
        const std::string download = home.file("Downloads/precious.iso", 0);
        if (!bindMount(home.path("Documents/precious.txt"), seen) || !bindMount(precious, download)) return false;
        const std::string cacheFolder = home.path(".cache/viewer");
        junk.chosen.insert({cacheFolder, download});
        junk.items += 2;
        if (!row.fill()) return false;
        scanAndSelect();
        const CleanerService::CleanResult r = cleanForGood();
        // Both stay, each failed; the folder holds only the mounted file (and what it had, as it was).
        const std::set<std::string> stayed = row.expectOnlyChosenGone(junk.chosen);
        EXPECT_EQ(stayed, (std::set<std::string>{cacheFolder, download}));
        EXPECT_EQ(setOf(r.failed), stayed);
        EXPECT_EQ(r.cleaned + r.failed.size(), junk.items);
        EXPECT_TRUE(Paths::exists(seen));
        row.expectNextStartLeavesNothing(junk.chosen);
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST_F(FullDiskClean, ATrashWhoseFolderHasNoRoomForAnotherNameIsEmptied)
{
    std::vector<FullHome::State> ext4;
    for (const FullHome::State& s : FullHome::everyState())
        if (s.disk == FileTest::Disk::ext4) ext4.push_back(s);
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(ext4, "full-folder"), [&](const FullHome::Case&, Row& row) {
        row.mount();
        // On ext4 a name needs room in its folder's blocks: nine names of 100 bytes fill the one block
        // of a small disk's folder, with too little left for a private name beside them.
        const JunkHome home = row.junk();
        const Junk junk = makeTrash(home, 9, [&](int i) {
            std::string name = "item-" + std::to_string(i) + "-";
            name.resize(100, 'x');
            return dataFile(home, ".local/share/Trash/files/" + name, bytesOf(2000, name));
        });
        home.text("Documents/precious.txt", bytesOf(10000, "precious"));
        struct stat folder {};
        EXPECT_EQ(::stat(home.path(".local/share/Trash/files").c_str(), &folder), 0);
        EXPECT_EQ(folder.st_size, folder.st_blksize) << "the folder is not one block";
        if (!row.fill()) return false;
        EXPECT_EQ(scanAndSelect(), junk.listed);
        expectEveryChosenItemGone(row, junk);
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}
