// The feature-print cache: file names, which entries serve a lookup, what a miss writes, the
// folder's place and modes, the prune, the size and the clearing (links never followed).
#include "foundation/Paths.h"
#include "platform/PropertyList.h"
#include "similarphotos/FeaturePrintCache.h"
#include "support/FakeFeaturePrinter.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>
#include <fcntl.h>
#include <set>

using TestEnvironment::writeFile;

namespace {
// Seconds value passed as the picture's mtime on every lookup and stored in handmade entries, so
// the two agree unless a case changes the stored one.
constexpr int64_t kMtime = 1'700'000'000;
// Byte size passed on every lookup and stored in handmade entries; the "other size" case moves the
// stored one by a single byte.
constexpr uint64_t kSize = 123'456;

// Each test starts with XDG_CACHE_HOME unset, so the cache folder falls back to the home folder's
// .cache, with one picture under Pictures that the fake printer can print.
class PrintCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("XDG_CACHE_HOME");
        // The contents are not a real image; only names registered with addPicture get a print, as
        // the broken.jpg test relies on.
        image = writeFile(Paths::join(TestEnvironment::home(), "Pictures/a.jpg"), "not really a picture");
        printer.addPicture("a.jpg");
    }
    // Unset again so a test that points the cache elsewhere leaves no trace for the next test.
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    // Uses lstat so a link reports its own bits; a missing path yields 0, which fails the 0700 and
    // 0600 checks instead of crashing.
    static mode_t modeOf(const std::string& path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // Creates FeaturePrints and its parent at 0700 before writing, because a handmade file may be
    // written before any lookup has made the folders; mkdir failing on an existing folder is
    // ignored.
    static void writeRaw(const std::string& path, const QByteArray& bytes)
    {
        ::mkdir(Paths::parentPath(Paths::parentPath(path)).c_str(), 0700);
        ::mkdir(Paths::parentPath(path).c_str(), 0700);
        writeFile(path, bytes.toStdString());
    }
    // The printer's own revision is passed, so an entry written on a miss matches the next lookup
    // and is served.
    FeaturePrintCache::Lookup lookup() { return FeaturePrintCache::cachedFeaturePrint(image, kSize, kMtime, printer.revision(), printer); }

    std::string image;
    FakeFeaturePrinter printer;
};

// A cache file with `change` applied to a valid entry's dictionary.
QByteArray entryBytes(const std::function<void(QVariantMap&)>& change)
{
    // A valid entry: integer schema, revision and size, a real-number mtime, and a print of the
    // single value 42. The value types matter, since storing size as a real or mtime as an integer
    // makes the entry miss.
    QVariantMap map;
    map.insert("schema", QVariant::fromValue<qint64>(1));
    map.insert("revision", QVariant::fromValue<qint64>(7));
    map.insert("size", QVariant::fromValue<qint64>(kSize));
    map.insert("mtime", QVariant(static_cast<double>(kMtime)));
    map.insert("printData", FeaturePrinter::encode(FeaturePrint{{42.0f}}));
    change(map);
    return PropertyList::toBinary(map);
}
}  // namespace

TEST_F(PrintCache, NamesFilesBySha256OfThePathInTheXdgCacheFolder)
{
    // With XDG_CACHE_HOME unset the folder sits under the home folder's .cache.
    const std::string folder = Paths::join(TestEnvironment::home(), ".cache/MirelsCleaner/FeaturePrints");
    EXPECT_EQ(FeaturePrintCache::folderPath(), folder);
    // The SHA-256 of the path's bytes; letter case matters.
    EXPECT_EQ(FeaturePrintCache::cacheFilePath("/Users/a/Pictures/IMG_1.JPG"),
              folder + "/9c657e61574d88a6d29acf40a5707c7e4b7716d511baf69beaa3b220d03ffa7f.fp");
    EXPECT_EQ(FeaturePrintCache::cacheFilePath("/a/b.jpg"), folder + "/4c8f6946b969780bb9c0a67c7419ad01a26914b9afc226649ed7074d87005004.fp");
    // The two paths differ only in one letter's case, yet they name different files.
    EXPECT_NE(FeaturePrintCache::cacheFilePath("/a/B.jpg"), FeaturePrintCache::cacheFilePath("/a/b.jpg"));

    // An absolute XDG_CACHE_HOME replaces ~/.cache as the base of the folder.
    const std::string cache = TestEnvironment::scratch("xdg-cache");
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    EXPECT_EQ(FeaturePrintCache::folderPath(), cache + "/MirelsCleaner/FeaturePrints");
    ::setenv("XDG_CACHE_HOME", "relative/cache", 1);  // not absolute: ignored
    EXPECT_EQ(FeaturePrintCache::folderPath(), folder);
}

TEST_F(PrintCache, AMissComputesAndWritesAPrivateEntryThatTheNextLookupServes)
{
    // Nothing is cached yet, so the first lookup must compute the print and write a file whose
    // folder is 0700 and whose file is 0600.
    const auto first = lookup();
    ASSERT_TRUE(first.print);
    EXPECT_FALSE(first.fromCache);
    const std::string file = FeaturePrintCache::cacheFilePath(image);
    EXPECT_EQ(modeOf(Paths::parentPath(file)), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    const auto entry = FeaturePrintCache::read(file);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->schema, 1);
    EXPECT_EQ(entry->revision, 7);
    EXPECT_EQ(entry->size, kSize);
    EXPECT_EQ(entry->mtime, static_cast<double>(kMtime));

    const auto second = lookup();
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.print, first.print);
    // computed() counts real computations; a count of one shows the second print came from the
    // file.
    EXPECT_EQ(printer.computed(), 1);
}

TEST_F(PrintCache, OnlyAMatchingWellFormedEntryServes)
{
    // Each case is a whole cache file, and hit says whether the lookup must serve its print of 42
    // rather than compute. An mtime off by half a second still hits but one off by a full second
    // misses. A schema or revision other than 1 and 7, a missing, NaN or truncated print, a
    // wrongly typed field, a non-dictionary or garbage bytes all miss. So does an otherwise valid
    // entry padded past 64 KiB, which misses on its size alone.
    const struct {
        const char* what;
        QByteArray bytes;
        bool hit;
    } cases[] = {
        {"matching", entryBytes([](QVariantMap&) {}), true},
        {"mtime 0.5 s away", entryBytes([](QVariantMap& m) { m["mtime"] = kMtime + 0.5; }), true},
        {"mtime 1 s away", entryBytes([](QVariantMap& m) { m["mtime"] = kMtime + 1.0; }), false},
        {"other size", entryBytes([](QVariantMap& m) { m["size"] = QVariant::fromValue<qint64>(kSize + 1); }), false},
        {"schema 2", entryBytes([](QVariantMap& m) { m["schema"] = QVariant::fromValue<qint64>(2); }), false},
        {"other revision", entryBytes([](QVariantMap& m) { m["revision"] = QVariant::fromValue<qint64>(6); }), false},
        {"no printData", entryBytes([](QVariantMap& m) { m.remove("printData"); }), false},
        {"size as a real", entryBytes([](QVariantMap& m) { m["size"] = static_cast<double>(kSize); }), false},
        {"mtime as an integer", entryBytes([](QVariantMap& m) { m["mtime"] = QVariant::fromValue<qint64>(kMtime); }), false},
        {"print with NaN", entryBytes([](QVariantMap& m) { m["printData"] = FeaturePrinter::encode(FeaturePrint{{NAN}}); }), false},
        {"print cut short", entryBytes([](QVariantMap& m) { m["printData"] = m["printData"].toByteArray().chopped(2); }), false},
        {"not a dictionary", PropertyList::toBinary(QVariantList{1, 2}), false},
        {"arbitrary bytes", QByteArray("\x00\x01garbage\xff", 11), false},
        {"over 64 KiB", entryBytes([](QVariantMap& m) { m["padding"] = QByteArray(70 * 1024, 'x'); }), false},
    };
    const std::string file = FeaturePrintCache::cacheFilePath(image);
    for (const auto& c : cases) {
        // All cases share one file, so each write replaces whatever the previous case or its miss
        // left there.
        writeRaw(file, c.bytes);
        // Taken per case so that a hit can be shown to have computed nothing.
        const int before = printer.computed();
        const auto result = lookup();
        EXPECT_EQ(result.fromCache, c.hit) << c.what;
        // Even a miss returns a print, because the lookup falls back to computing one.
        ASSERT_TRUE(result.print) << c.what;
        if (c.hit) {
            EXPECT_EQ(result.print->values, std::vector<float>{42.0f}) << c.what;
            EXPECT_EQ(printer.computed(), before) << c.what;
        } else {
            // Replaced by a valid entry of the current revision.
            const auto entry = FeaturePrintCache::read(file);
            ASSERT_TRUE(entry) << c.what;
            EXPECT_EQ(entry->schema, 1) << c.what;
            EXPECT_EQ(entry->revision, 7) << c.what;
            // The rewritten file's print decodes to exactly the print just returned.
            EXPECT_EQ(FeaturePrinter::decode(entry->printData), result.print) << c.what;
        }
    }
}

TEST_F(PrintCache, APictureWithoutAPrintLeavesAnOldFileAlone)
{
    // Not registered with the fake printer, so no print can be computed for it.
    const std::string unreadable = writeFile(Paths::join(TestEnvironment::home(), "Pictures/broken.jpg"), "x");
    const std::string file = FeaturePrintCache::cacheFilePath(unreadable);
    const QByteArray old = entryBytes([](QVariantMap& m) { m["revision"] = QVariant::fromValue<qint64>(3); });
    writeRaw(file, old);
    // The stored revision 3 differs from the 7 passed here, so the entry cannot be served. Because
    // the compute also fails, the stale bytes must survive unchanged rather than be deleted or
    // overwritten.
    const auto result = FeaturePrintCache::cachedFeaturePrint(unreadable, kSize, kMtime, 7, printer);
    EXPECT_FALSE(result.print);
    EXPECT_FALSE(result.fromCache);
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
}

TEST_F(PrintCache, PruneRemovesTheOldestAboveTheLimitAndNeverFollowsALink)
{
    const std::string folder = FeaturePrintCache::folderPath();
    const std::string outside = writeFile(Paths::join(TestEnvironment::scratch("outside"), "keep.txt"), "keep");
    ::mkdir(Paths::parentPath(folder).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    // Ages in seconds before now: the link is the oldest entry.
    const struct {
        const char* name;
        int age;
    } entries[] = {{"new.fp", 10}, {"old.fp", 500}, {"middle.fp", 100}, {"link.fp", 900}, {"young.fp", 50}};
    for (const auto& e : entries) {
        const std::string path = Paths::join(folder, e.name);
        if (std::string(e.name) == "link.fp") ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
        else writeFile(path, "x");
        // Both access and modification times are set. AT_SYMLINK_NOFOLLOW on the next call stamps
        // the link itself, not keep.txt, so the link really is the oldest entry.
        const timespec times[2] = {{time(nullptr) - e.age, 0}, {time(nullptr) - e.age, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // Five entries against a limit of five, so nothing is removed.
    FeaturePrintCache::prune(5);  // not above the limit
    EXPECT_TRUE(Paths::exists(Paths::join(folder, "old.fp")));

    FeaturePrintCache::prune(3);
    std::set<std::string> left;
    for (const auto& e : entries) {
        struct stat st;
        if (::lstat(Paths::join(folder, e.name).c_str(), &st) == 0) left.insert(e.name);
    }
    EXPECT_EQ(left, (std::set<std::string>{"new.fp", "middle.fp", "young.fp"}));
    // Removing link.fp deleted only the link, never the file it points to.
    EXPECT_TRUE(Paths::exists(outside));
}

TEST_F(PrintCache, SizeCountsDirectEntriesWithoutFollowingLinks)
{
    // The folder does not exist yet, so the size is 0 rather than an error.
    EXPECT_EQ(FeaturePrintCache::currentSize(), 0u);  // no folder yet
    const std::string folder = FeaturePrintCache::folderPath();
    writeFile(Paths::join(folder, "a.fp"), std::string(1000, 'a'));
    writeFile(Paths::join(folder, "b.fp"), std::string(24, 'b'));
    writeFile(Paths::join(folder, "stray/inner.fp"), std::string(5000, 'c'));  // not descended into
    const std::string big = writeFile(Paths::join(TestEnvironment::scratch("outside"), "big"), std::string(100000, 'd'));
    ASSERT_EQ(::symlink(big.c_str(), Paths::join(folder, "link.fp").c_str()), 0);
    struct stat stray, link;
    ::lstat(Paths::join(folder, "stray").c_str(), &stray);
    ::lstat(Paths::join(folder, "link.fp").c_str(), &link);
    // a.fp and b.fp give 1000 + 24 = 1024. The stray folder and the link each add only their own
    // lstat size, not the 5000 bytes inside the folder or the 100000 bytes the link points to.
    EXPECT_EQ(FeaturePrintCache::currentSize(), 1024u + static_cast<uint64_t>(stray.st_size) + static_cast<uint64_t>(link.st_size));
}

TEST_F(PrintCache, ClearEmptiesAndRecreatesThePrivateFolder)
{
    // One miss writes one entry, so the size is above zero before clearing.
    lookup();
    ASSERT_GT(FeaturePrintCache::currentSize(), 0u);
    FeaturePrintCache::clear();
    EXPECT_EQ(FeaturePrintCache::currentSize(), 0u);
    EXPECT_TRUE(Paths::isDirectory(FeaturePrintCache::folderPath()));
    // The folder is recreated with mode 0700 after being emptied.
    EXPECT_EQ(modeOf(FeaturePrintCache::folderPath()), 0700u);
}

TEST_F(PrintCache, ClearDropsALinkedFolderButNotTheFilesItPointsTo)
{
    const std::string target = TestEnvironment::scratch("elsewhere");
    const std::string precious = writeFile(Paths::join(target, "precious.jpg"), "mine");
    const std::string folder = FeaturePrintCache::folderPath();
    ::mkdir(Paths::parentPath(Paths::parentPath(folder)).c_str(), 0700);
    ::mkdir(Paths::parentPath(folder).c_str(), 0700);
    // The cache folder itself is a link to a folder holding a file that must not be touched.
    ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);

    // The link is removed and a real, empty folder takes its place, while the linked folder's
    // contents survive.
    FeaturePrintCache::clear();
    EXPECT_TRUE(Paths::exists(precious));
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));  // a real folder now, not the link
    EXPECT_EQ(FeaturePrintCache::currentSize(), 0u);
}

TEST_F(PrintCache, ClearRefusesWhenTheHomeFolderIsTheRoot)
{
    const std::string cache = TestEnvironment::scratch("xdg-cache");
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string kept = writeFile(Paths::join(FeaturePrintCache::folderPath(), "kept.fp"), "x");
    const std::string home = TestEnvironment::home();
    ::setenv("HOME", "/", 1);
    FeaturePrintCache::clear();
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_TRUE(Paths::exists(kept));
}
