/*
 * Runs DiskScanner on small trees built on disk in a scratch area and checks what comes back. Each
 * test makes files, folders and links with POSIX calls, starts a walk through scanAndWait or scan,
 * and inspects the resulting FileNode tree, the ScanProgress reports its callback collected, any
 * error in the outcome, and the log lines captured per category. A ManualClock or TickingClock
 * passed to the scanner decides when progress reports fall due. A thread count of one fixes the
 * order in which entries arrive. Shared helpers build the eight-byte fixture, find a child by
 * name, and total sizes with find so a real folder can be compared.
 */
#include "foundation/ByteFormatter.h"
#include "scan/DiskScanner.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "TickingClock.h"

#include <QString>
#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Log categories that LogCapture files the scanner's lines and its performance lines under; the
// tests filter captured messages by these.
const QString kScanner = QStringLiteral("com.tarnby.app.scanner");
const QString kPerf = QStringLiteral("com.tarnby.app.performance");

// Creates or truncates the file and sets its length with ftruncate, so it has an exact byte size
// without any data being written. The ASSERT macros return only from this helper, so a failure
// marks the test failed while the caller keeps going.
void makeFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

void makeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

// The fixture of 3 + 5 bytes: root/a/{x:3, y:5}, root/b empty.
std::string makeEightByteTree()
{
    // The root's last path component is the name given to scratch, which the name check in the
    // first test relies on.
    const std::string root = TestEnvironment::scratch("eight");
    makeFolder(root + "/a");
    makeFolder(root + "/b");
    makeFile(root + "/a/x", 3);
    makeFile(root + "/a/y", 5);
    return root;
}

// Linear search in list order; returns the first child whose name matches, or nullopt when none
// does.
std::optional<FileNode> childNamed(const FileNode& folder, std::string_view name)
{
    for (FileNode c : folder.children())
        if (c.name() == name) return c;
    return std::nullopt;
}

// The outcome of one walk plus every progress report, in the order the callback received them.
struct WalkRun {
    DiskScanner::Outcome outcome;
    std::vector<ScanProgress> reports;
};

WalkRun scanCollecting(DiskScanner& scanner, const std::string& path)
{
    WalkRun run;
    // The callback stores a copy of each report, and the tests read reports only after this
    // returns.
    run.outcome = scanner.scanAndWait(path, [&run](const ScanProgress& p) { run.reports.push_back(p); });
    return run;
}

std::pair<int64_t, uint64_t> findSums(const std::string& dir)
{
    // With -xdev, find stays on one device and prints the size of each regular file and symbolic
    // link, one per line. For a link, %s is the length of its target text, which is how the
    // scanner sizes links in the links test.
    const std::string command = "find '" + dir + "' -xdev \\( -type f -o -type l \\) -printf '%s\\n'";
    FILE* pipe = ::popen(command.c_str(), "r");
    int64_t count = 0;
    uint64_t bytes = 0;
    unsigned long long size = 0;
    // Reads sizes until fscanf stops matching, so count is the number of files and links and bytes
    // is their total.
    while (std::fscanf(pipe, "%llu", &size) == 1) {
        ++count;
        bytes += size;
    }
    ::pclose(pipe);
    return {count, bytes};
}
}  // namespace

TEST(DiskScanner, EightByteTreeSizesCountsOrderAndLogs)
{
    const std::string root = makeEightByteTree();
    LogCapture logs;
    ManualClock clock;
    DiskScanner scanner(&clock);
    WalkRun run = scanCollecting(scanner, root);
    ASSERT_TRUE(run.outcome.root);
    const FileNode& tree = *run.outcome.root;
    // 8 = 3 + 5; fileCount counts only files, so the empty folder b adds nothing to it.
    EXPECT_EQ(tree.size(), 8u);
    EXPECT_EQ(tree.fileCount(), 2);
    EXPECT_EQ(tree.path(), root);
    EXPECT_EQ(tree.name(), "eight");
    const auto kids = tree.children().toVector();
    ASSERT_EQ(kids.size(), 2u);
    // Children are in descending size order: a with 8 bytes before b with 0.
    EXPECT_EQ(kids[0].name(), "a");
    EXPECT_EQ(kids[0].size(), 8u);
    EXPECT_EQ(kids[0].fileCount(), 2);
    EXPECT_EQ(kids[1].name(), "b");
    EXPECT_EQ(kids[1].size(), 0u);
    EXPECT_EQ(kids[1].fileCount(), 0);
    EXPECT_TRUE(tree.isSorted());
    // folderAtPath looks the folder node up by its full path in the tree the root belongs to.
    EXPECT_EQ(tree.tree().folderAtPath(root + "/a"), kids[0]);

    // Within half a second of the clock: one report, the final one.
    ASSERT_EQ(run.reports.size(), 1u);
    const ScanProgress& last = run.reports.back();
    EXPECT_TRUE(last.isComplete);
    // filesScanned counts entries, not files. Entering and leaving each of the three folders
    // (root, a, b) gives 6, and the two files make 8. That the byte total is also 8 (3 + 5) is a
    // coincidence.
    EXPECT_EQ(last.filesScanned, 8);
    EXPECT_EQ(last.currentPath, "");
    EXPECT_EQ(last.bytesProcessed, 8u);
    EXPECT_EQ(last.partialTree, tree);
    // The walk does not move the manual clock, so the start time equals its current reading.
    EXPECT_EQ(last.startTime, clock.now());

    const QStringList scannerLines = logs.messages(kScanner);
    ASSERT_EQ(scannerLines.size(), 2);
    EXPECT_EQ(scannerLines[0], QString::fromLatin1(DiskScanner::kStartedLog).arg(QString::fromStdString(root)));
    // The completion line carries the entry count, the formatted byte total and the text 0.0.
    EXPECT_EQ(scannerLines[1], QString::fromLatin1(DiskScanner::kCompleteLog).arg(8).arg(ByteFormatter::format(8), "0.0"));
    const QStringList perfLines = logs.messages(kPerf);
    ASSERT_EQ(perfLines.size(), 3);
    EXPECT_EQ(perfLines[0], QString::fromLatin1(DiskScanner::kRateLog).arg(8000));
    EXPECT_TRUE(perfLines[1].startsWith(QStringLiteral("NodeMap capacity: ")));
    // Checked only at its two ends, so the capacity figure in the middle may be anything.
    EXPECT_TRUE(perfLines[1].endsWith(QStringLiteral(", entries: 3")));
    EXPECT_TRUE(perfLines[2].startsWith(QStringLiteral("Memory: ")) && perfLines[2].endsWith(QStringLiteral(" MB")));
}

TEST(DiskScanner, LinksCountByTheirOwnSizeAndNotAsProcessedBytes)
{
    const std::string root = TestEnvironment::scratch("links");
    // A regular file of 1 << 20 = 1,048,576 bytes.
    makeFile(root + "/big", 1 << 20);
    makeFolder(root + "/sub");
    const std::string target = root + "/big";
    ASSERT_EQ(::symlink(target.c_str(), (root + "/sub/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (root + "/sub/dangling").c_str()), 0);
    ManualClock clock;
    DiskScanner scanner(&clock);
    WalkRun run = scanCollecting(scanner, root);
    ASSERT_TRUE(run.outcome.root);
    const FileNode sub = *childNamed(*run.outcome.root, "sub");
    // A link's size is the length of its target text, whether or not the target exists: the full
    // path to big for link plus seven bytes for dangling.
    EXPECT_EQ(sub.size(), target.size() + std::string("nowhere").size());
    EXPECT_EQ(sub.fileCount(), 2);
    EXPECT_FALSE(childNamed(sub, "link")->isDirectory());
    // bytesProcessed counts regular file bytes only, so the two links add nothing to it.
    EXPECT_EQ(run.reports.back().bytesProcessed, uint64_t(1 << 20));
    // The root's size does include the links: 1,048,576 plus sub's total.
    EXPECT_EQ(run.outcome.root->size(), (1u << 20) + sub.size());
}

TEST(DiskScanner, HalfSecondReportsCarryTheLiveTree)
{
    const std::string root = makeEightByteTree();
    TickingClock clock(0.3);  // every second entry is half a second after the last report
    DiskScanner scanner(&clock, 1);  // one thread: entries come in a known order
    WalkRun run = scanCollecting(scanner, root);
    ASSERT_TRUE(run.outcome.root);
    // Entries 2, 4, 6 and 8 are reported, then the final report.
    ASSERT_EQ(run.reports.size(), 5u);
    for (size_t i = 0; i < 4; ++i) {
        // Report i comes at entry 2(i + 1), giving 2, 4, 6 and 8.
        EXPECT_EQ(run.reports[i].filesScanned, int64_t(2 * (i + 1)));
        EXPECT_FALSE(run.reports[i].isComplete);
        // Every report's partialTree is the same tree the outcome returns, since FileNode equality
        // goes by id.
        EXPECT_EQ(run.reports[i].partialTree, *run.outcome.root);
    }
    // Which entry is reported depends on the order the folder lists; the root's leave is last.
    EXPECT_EQ(run.reports[3].currentPath, root);
    // By the time the root is left, all 8 bytes have been processed.
    EXPECT_EQ(run.reports[3].bytesProcessed, 8u);
    EXPECT_TRUE(run.reports[4].isComplete);
    EXPECT_EQ(run.reports[4].filesScanned, 8);
    // During the walk the root carries the entry count; the end puts the file count back.
    EXPECT_EQ(run.outcome.root->fileCount(), 2);
}

TEST(DiskScanner, PauseThenCancelEndsQuietlyAndTheNextWalkStartsClean)
{
    const std::string root = makeEightByteTree();
    LogCapture logs;
    TickingClock clock(0.6);  // a report at every entry
    DiskScanner scanner(&clock, 1);
    std::promise<DiskScanner::Outcome> done;
    // scan returns before the walk ends and reports through two callbacks. Setting the pause flag
    // at the second report holds the walk there, and the test waits for that before it cancels.
    scanner.scan(root, [&scanner](const ScanProgress& p) {
        if (p.filesScanned == 2) scanner.pauseFlag().setValue(true);
    }, [&done](DiskScanner::Outcome o) { done.set_value(std::move(o)); });
    // waitUntil polls until the scanner says the pause is holding it; if that never happens, the
    // ASSERT ends the test.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return scanner.isHeldByPause(); }));
    EXPECT_TRUE(scanner.pauseFlag().value());
    // Cancelling the paused walk releases it, and it ends with the cancelled error and no root.
    scanner.cancel();
    const DiskScanner::Outcome outcome = done.get_future().get();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, ScanError::cancelled());
    EXPECT_EQ(outcome.error->description(), QStringLiteral("Scan was cancelled."));
    EXPECT_FALSE(outcome.root);
    // A cancel while paused writes no "Scan cancelled at" line, unlike the cancel at an entry in
    // the next test.
    EXPECT_FALSE(logs.contains(kScanner, QStringLiteral("Scan cancelled at")));
    // The end of the walk also clears the pause flag.
    EXPECT_FALSE(scanner.pauseFlag().value());

    // The cancel flag is still set from the last walk; the next one clears it.
    EXPECT_TRUE(scanner.isCancelled());
    // Starting a walk resets the cancel flag, so this walk runs to all 8 entries.
    WalkRun next = scanCollecting(scanner, root);
    ASSERT_TRUE(next.outcome.root);
    EXPECT_EQ(next.outcome.root->size(), 8u);
    EXPECT_EQ(next.reports.back().filesScanned, 8);
}

TEST(DiskScanner, CancelAtAnEntryIsLogged)
{
    const std::string root = makeEightByteTree();
    LogCapture logs;
    TickingClock clock(0.6);
    DiskScanner scanner(&clock, 1);
    const DiskScanner::Outcome outcome = scanner.scanAndWait(root, [&scanner](const ScanProgress& p) {
        // Cancels from inside the third report; with one thread and a report at every entry, the
        // log line records 3.
        if (p.filesScanned == 3) scanner.cancel();
    });
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ScanError::Kind::cancelled);
    EXPECT_TRUE(logs.messages(kScanner).contains(QString::fromLatin1(DiskScanner::kCancelledLog).arg(3)));
}

TEST(DiskScanner, EqualSizesKeepTheWalkOrder)
{
    const std::string root = TestEnvironment::scratch("equal");
    // 40 files: every third one (f0, f3, ..., f39) has 100 bytes and the rest have 7, giving two
    // groups of equal sizes.
    for (int i = 0; i < 40; ++i) makeFile(root + "/f" + std::to_string(i), i % 3 == 0 ? 100 : 7);
    std::vector<std::string> listed;
    // Lists the folder in readdir order, skipping dot entries, to learn the order in which the
    // walk meets the entries.
    DIR* dir = ::opendir(root.c_str());
    while (dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') listed.emplace_back(e->d_name);
    ::closedir(dir);
    // stable_sort by descending size keeps readdir order within each group, and the scanner's
    // order must match it.
    std::stable_sort(listed.begin(), listed.end(), [](const std::string& a, const std::string& b) {
        // The size is recomputed from the number in the name; for example, f9 gives 9 % 3 == 0, so
        // 100.
        const auto size = [](const std::string& n) { return std::stoi(n.substr(1)) % 3 == 0 ? 100 : 7; };
        return size(a) > size(b);
    });
    ManualClock clock;
    DiskScanner scanner(&clock);
    // Uses no callback and the default thread count; the order must still hold.
    const auto outcome = scanner.scanAndWait(root);
    std::vector<std::string> scanned;
    for (FileNode c : outcome.root->children()) scanned.emplace_back(c.name());
    EXPECT_EQ(scanned, listed);
}

TEST(DiskScanner, RootsOfEveryShapeEnd)
{
    const std::string base = makeEightByteTree();
    ManualClock clock;
    DiskScanner scanner(&clock);

    // A trailing "/": the same tree, children under the root.
    WalkRun slash = scanCollecting(scanner, base + "/");
    ASSERT_TRUE(slash.outcome.root);
    EXPECT_EQ(slash.outcome.root->size(), 8u);
    EXPECT_EQ(slash.outcome.root->name(), "eight");
    // The root keeps its path as given, trailing slash included, while the child's path has a
    // single separator.
    EXPECT_EQ(slash.outcome.root->path(), base + "/");
    const FileNode a = *childNamed(*slash.outcome.root, "a");
    EXPECT_EQ(a.path(), base + "/a");
    EXPECT_EQ(a.parent(), *slash.outcome.root);

    // A file, and a link, as the root: one child of their own size.
    const std::string link = TestEnvironment::scratch("roots") + "/link";
    ASSERT_EQ(::symlink((base + "/a/y").c_str(), link.c_str()), 0);
    // Each tuple holds the root path, the expected size and the expected processed bytes. For the
    // link, the size is its target text (base plus "/a/y", 4 more bytes), and no regular bytes are
    // processed.
    for (const auto& [path, size, processed] : {std::tuple{base + "/a/y", uint64_t(5), uint64_t(5)},
                                               std::tuple{link, uint64_t(base.size() + 4), uint64_t(0)}}) {
        WalkRun run = scanCollecting(scanner, path);
        ASSERT_TRUE(run.outcome.root) << path;
        // Even a file or link root becomes a folder node holding one child whose path is the path
        // given.
        EXPECT_TRUE(run.outcome.root->isDirectory());
        EXPECT_EQ(run.outcome.root->size(), size);
        EXPECT_EQ(run.outcome.root->fileCount(), 1);
        EXPECT_EQ(run.reports.back().filesScanned, 1);
        EXPECT_EQ(run.reports.back().bytesProcessed, processed);
        EXPECT_EQ(run.outcome.root->children().toVector()[0].path(), path);
    }

    // A path that does not exist: an empty root, one entry.
    WalkRun missing = scanCollecting(scanner, base + "/nothing");
    ASSERT_TRUE(missing.outcome.root);
    EXPECT_EQ(missing.outcome.root->size(), 0u);
    EXPECT_TRUE(missing.outcome.root->children().empty());
    // The missing path still counts one entry and produces a root, not an error.
    EXPECT_EQ(missing.reports.back().filesScanned, 1);
}

TEST(DiskScanner, PathsThatCannotBeWalkedFailWithTheirTexts)
{
    LogCapture logs;
    DiskScanner scanner;
    // An empty path fails with the open error text; the double space in the message is where the
    // empty path sits.
    const auto empty = scanner.scanAndWait("");
    ASSERT_TRUE(empty.error);
    EXPECT_EQ(empty.error->description(), QStringLiteral("Failed to open  for scanning: No such file or directory"));
    // Six bytes, with a NUL inside the path; the description is checked only as far as "/tmp".
    const auto withNul = scanner.scanAndWait(std::string("/tmp\0x", 6));
    ASSERT_TRUE(withNul.error);
    EXPECT_EQ(withNul.error->kind(), ScanError::Kind::invalidPath);
    EXPECT_TRUE(withNul.error->description().startsWith(QStringLiteral("Invalid path: /tmp")));
    // permissionDenied is checked by its text alone, without any walk.
    EXPECT_EQ(ScanError::permissionDenied("/x").description(),
              QStringLiteral("Permission denied: /x. Try scanning as Administrator."));
    // "Scan started" comes before the checks.
    EXPECT_EQ(logs.messages(kScanner).size(), 2);
}

TEST(DiskScanner, NamesAreTheFileSystemsBytes)
{
    const std::string root = TestEnvironment::scratch("bytes");
    // A name whose bytes are not UTF-8; the scanned path must equal them byte for byte, so that
    // stat finds the 11-byte file.
    const std::string odd = root + "/caf\xe9-\xff.bin";
    makeFile(odd, 11);
    DiskScanner scanner;
    const auto outcome = scanner.scanAndWait(root);
    const FileNode file = outcome.root->children().toVector().at(0);
    EXPECT_EQ(file.path(), odd);
    struct stat st;
    ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 11);
}

TEST(DiskScanner, TenThousandLevelsAreWalkedToTheBottom)
{
    // Deeper than the path-length limit: built with descriptors, one level at a time.
    constexpr int kDepth = 10000;
    const std::string root = TestEnvironment::scratch("chain");
    // Removed here: too deep for the test area's own clean-up.
    struct Remove {
        std::string path;
        // A local destructor, so the removal also runs when an ASSERT leaves the test early.
        ~Remove() { EXPECT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0); }
    } remove{root};
    // Each level is made and opened relative to the descriptor of the level above, so no full path
    // longer than the limit is ever formed.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        // Levels i = 999, 1999, ..., 9999 each get an empty file named side and an empty folder
        // named zz, ten of each in all.
        if (i % 1000 == 999) {
            const int f = ::openat(fd, "side", O_WRONLY | O_CREAT, 0644);  // folders with entries left
            ::close(f);
            ASSERT_EQ(::mkdirat(fd, "zz", 0755), 0);
        }
    }
    const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::ftruncate(file, 77), 0);
    ::close(file);
    ::close(fd);

    DiskScanner scanner;
    WalkRun run = scanCollecting(scanner, root);
    ASSERT_TRUE(run.outcome.root);
    EXPECT_EQ(run.outcome.root->size(), 77u);
    // 11 files: the ten empty side files and bottom with 77 bytes.
    EXPECT_EQ(run.outcome.root->fileCount(), 11);
    // Every folder twice (root, the chain, ten extra), every file once.
    EXPECT_EQ(run.reports.back().filesScanned, 2 * (1 + kDepth + 10) + 11);
    FileNode at = *run.outcome.root;
    int levels = 0;
    // Follows the d children from the root down to the last level.
    while (auto d = childNamed(at, "d")) {
        at = *d;
        ++levels;
    }
    EXPECT_EQ(levels, kDepth);
    EXPECT_EQ(childNamed(at, "bottom")->size(), 77u);
}

TEST(DiskScanner, RootTotalsMatchFindOnARealFolder)
{
    // Each folder is compared only if it exists; the stat check skips a missing one.
    for (const std::string& dir : {std::string("/usr/include"), TestEnvironment::sourceDir() + "/src"}) {
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0) continue;
        const auto [count, bytes] = findSums(dir);
        DiskScanner scanner;
        const auto outcome = scanner.scanAndWait(dir);
        ASSERT_TRUE(outcome.root) << dir;
        // fileCount must equal the number of regular files plus links that find lists on one
        // device, and size must equal their summed sizes.
        EXPECT_EQ(outcome.root->fileCount(), count) << dir;
        EXPECT_EQ(outcome.root->size(), bytes) << dir;
    }
}
