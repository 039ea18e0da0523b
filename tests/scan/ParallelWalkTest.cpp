// The walk on many threads builds the same tree as on one, node for node, and both match a plain
// recursive reading of the folder (readdir order, lstat): names, kinds, sizes, file counts,
// parents, the order of equal sizes, and the entry count. Trees: wide, deep, many small folders,
// links, an unreadable folder, mounts inside, and a descriptor limit far below the tree's width.
#include "foundation/DiskHealthService.h"
#include "scan/DiskScanner.h"
#include "support/TestEnvironment.h"
#include "TickingClock.h"

#include <QtConcurrent>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct Expected {
    std::string name;
    bool folder = false;
    uint64_t size = 0;
    int64_t files = 0;
    std::vector<Expected> children;
};

// The reference: one folder at a time, recursively, with the walk's rules (one device, no link
// followed, a folder that is its own ancestor counted and skipped).
struct Reference {
    int64_t entries = 0;
    uint64_t regularBytes = 0;

    Expected folder(const std::string& path, std::string name, dev_t device, std::vector<std::pair<dev_t, ino_t>>& above)
    {
        Expected node{std::move(name), true};
        ++entries;  // entering
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0) ::close(fd);
            ++entries;  // reported unreadable, and never left
            return node;
        }
        {
            struct stat self;
            ::fstat(::dirfd(dir), &self);
            above.emplace_back(self.st_dev, self.st_ino);
            while (const dirent* e = ::readdir(dir)) {
                const std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                const std::string child = path + "/" + n;
                struct stat st;
                if (::lstat(child.c_str(), &st) != 0) {
                    ++entries;
                } else if (S_ISDIR(st.st_mode)) {
                    if (std::find(above.begin(), above.end(), std::pair(st.st_dev, st.st_ino)) != above.end()) {
                        ++entries;
                    } else if (st.st_dev != device) {
                        entries += 2;
                        node.children.push_back(Expected{n, true});
                    } else {
                        node.children.push_back(folder(child, n, device, above));
                    }
                } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
                    ++entries;
                    if (S_ISREG(st.st_mode)) regularBytes += uint64_t(st.st_size);
                    node.children.push_back(Expected{n, false, uint64_t(st.st_size), 1});
                } else {
                    ++entries;
                }
            }
            ::closedir(dir);
            above.pop_back();
        }
        ++entries;  // leaving
        for (const Expected& c : node.children) {
            node.size += c.size;
            node.files += c.files;
        }
        std::stable_sort(node.children.begin(), node.children.end(),
                         [](const Expected& a, const Expected& b) { return a.size > b.size; });
        return node;
    }
};

void describe(const Expected& e, int depth, std::string& out)
{
    out += std::string(depth, ' ') + e.name + (e.folder ? "/ " + std::to_string(e.files) : "") + " " +
           std::to_string(e.size) + "\n";
    for (const Expected& c : e.children) describe(c, depth + 1, out);
}

// The same text for a scanned tree; a child that does not point back to its folder shows.
void describe(const FileNode& n, int depth, std::string& out)
{
    out += std::string(depth, ' ') + std::string(n.name()) +
           (n.isDirectory() ? "/ " + std::to_string(n.fileCount()) : "") + " " + std::to_string(n.size()) + "\n";
    if (!n.isDirectory()) return;
    for (FileNode c : n.children()) {
        if (c.parent() != n) out += "(wrong parent)\n";
        describe(c, depth + 1, out);
    }
}

struct Walked {
    std::string text;
    int64_t entries = -1;
    uint64_t bytes = 0;
};

Walked walk(const std::string& root, unsigned threads)
{
    DiskScanner scanner(nullptr, threads);
    Walked w;
    const auto outcome = scanner.scanAndWait(root, [&](const ScanProgress& p) {
        w.entries = p.filesScanned;
        w.bytes = p.bytesProcessed;
    });
    if (outcome.root) describe(*outcome.root, 0, w.text);
    return w;
}

Walked reference(const std::string& root)
{
    struct stat st;
    ::lstat(root.c_str(), &st);
    Reference r;
    std::vector<std::pair<dev_t, ino_t>> above;
    const size_t slash = root.rfind('/');
    Walked w;
    describe(r.folder(root, root.substr(slash + 1), st.st_dev, above), 0, w.text);
    w.entries = r.entries;
    w.bytes = r.regularBytes;
    return w;
}

// Every thread count gives the reference's tree; returns false (for a child process) otherwise.
bool sameOnAnyThreads(const std::string& root, std::initializer_list<unsigned> counts = {1, 2, 8})
{
    const Walked expected = reference(root);
    bool same = true;
    for (unsigned threads : counts) {
        const Walked got = walk(root, threads);
        EXPECT_EQ(got.text, expected.text) << threads << " threads";
        EXPECT_EQ(got.entries, expected.entries) << threads << " threads";
        EXPECT_EQ(got.bytes, expected.bytes) << threads << " threads";
        same = same && got.text == expected.text && got.entries == expected.entries && got.bytes == expected.bytes;
    }
    return same;
}

void makeFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

void makeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

// A folder that others may read, outside the test's private area (for the unprivileged walk).
struct SharedFolder {
    std::string path;
    SharedFolder()
    {
        char pattern[] = "/tmp/tarnby-walk-XXXXXX";
        path = ::mkdtemp(pattern);
        ::chmod(path.c_str(), 0755);
    }
    ~SharedFolder() { EXPECT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0); }
};

// Wide folders, a deep chain, many small random folders, equal sizes, and links of every kind.
void makeMixedTree(const std::string& root, unsigned seed)
{
    std::mt19937 rng(seed);
    makeFolder(root + "/wide");
    for (int i = 0; i < 1500; ++i) makeFile(root + "/wide/f" + std::to_string(i), (i % 5) * 100);
    for (int i = 0; i < 150; ++i) {
        const std::string sub = root + "/wide/d" + std::to_string(i);
        makeFolder(sub);
        makeFile(sub + "/x", i % 7);
    }
    std::string deep = root + "/deep";
    makeFolder(deep);
    for (int level = 0; level < 120; ++level) {
        makeFile(deep + "/a", level);
        makeFile(deep + "/b", 3);
        makeFolder(deep + "/empty");
        deep += "/next";
        makeFolder(deep);
    }
    std::vector<std::string> folders{root + "/bushy"};
    makeFolder(folders[0]);
    for (int i = 0; i < 600; ++i) {
        const std::string f = folders[rng() % folders.size()] + "/s" + std::to_string(i);
        makeFolder(f);
        folders.push_back(f);
    }
    for (int i = 0; i < 2400; ++i)
        makeFile(folders[rng() % folders.size()] + "/g" + std::to_string(i), off_t(rng() % 4) * 1024);
    ASSERT_EQ(::symlink("../wide", (root + "/bushy/toFolder").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/wide/f1").c_str(), (root + "/bushy/toFile").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (root + "/bushy/dangling").c_str()), 0);
    ASSERT_EQ(::link((root + "/wide/f4").c_str(), (root + "/bushy/hard").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/bushy/fifo").c_str(), 0644), 0);
}

// Runs `body` in a child process; true when it returned true.
bool inChild(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

TEST(ParallelWalk, MixedTreesAreTheSameOnAnyNumberOfThreads)
{
    for (unsigned seed : {1u, 2u}) {
        const std::string root = TestEnvironment::scratch("mixed" + std::to_string(seed));
        makeMixedTree(root, seed);
        sameOnAnyThreads(root);
    }
}

TEST(ParallelWalk, AFolderOnlyRootMayReadIsEmptyForEveryoneElse)
{
    SharedFolder shared;
    makeMixedTree(shared.path, 3);
    makeFolder(shared.path + "/bushy/locked");
    makeFile(shared.path + "/bushy/locked/secret", 999);
    ASSERT_EQ(::chmod((shared.path + "/bushy/locked").c_str(), 0700), 0);
    const std::string root = shared.path;
    EXPECT_EQ(TestEnvironment::runUnprivileged([&] {
        const bool same = sameOnAnyThreads(root);
        return same && reference(root).text.find("  locked/ 0 0\n") != std::string::npos;
    }), 0);
}

TEST(ParallelWalk, MountsInsideStayEmptyAndAFolderBoundIntoItselfIsNotEntered)
{
    const std::string root = TestEnvironment::scratch("mounts");
    makeMixedTree(root, 4);
    makeFolder(root + "/volume");
    makeFolder(root + "/loop");
    makeFolder(root + "/again");
    EXPECT_TRUE(inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        if (::mount("tmpfs", (root + "/volume").c_str(), "tmpfs", 0, nullptr) != 0) return false;
        makeFile(root + "/volume/inside", 4096);
        // The root bound below itself is the root again; a sibling bound elsewhere is walked twice.
        if (::mount(root.c_str(), (root + "/loop").c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        if (::mount((root + "/wide").c_str(), (root + "/again").c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        const std::string text = reference(root).text;
        return sameOnAnyThreads(root) && text.find(" volume/ 0 0\n") != std::string::npos &&
               text.find(" loop/") == std::string::npos;
    }));
}

TEST(ParallelWalk, ATreeWiderThanTheDescriptorLimitIsWalkedWhole)
{
    const std::string root = TestEnvironment::scratch("limit");
    // 1,200 folders of 3 folders each wait to be read at once; the process may open 256.
    for (int i = 0; i < 1200; ++i) {
        const std::string f = root + "/d" + std::to_string(i);
        makeFolder(f);
        for (int j = 0; j < 3; ++j) {
            makeFolder(f + "/e" + std::to_string(j));
            makeFile(f + "/e" + std::to_string(j) + "/x", i + j);
        }
    }
    EXPECT_TRUE(inChild([&] {
        const rlimit low{256, 256};
        return ::setrlimit(RLIMIT_NOFILE, &low) == 0 && sameOnAnyThreads(root, {1, 4});
    }));
}

TEST(ParallelWalk, FolderSizesAreTheRegularFilesWhateverTheCallersThread)
{
    const std::string root = TestEnvironment::scratch("sizes");
    makeMixedTree(root, 5);
    // Regular files only, every hard link counted, nothing through a link.
    const uint64_t expected = reference(root).bytes;
    EXPECT_EQ(DiskHealthService::calculateFolderSize(root), expected);
    // In a forked child, where no thread of the parent exists.
    EXPECT_TRUE(inChild([&] { return DiskHealthService::calculateFolderSize(root) == expected; }));
    // Nine at once from pool threads, as the disk health refresh measures its folders.
    QThreadPool pool;
    pool.setMaxThreadCount(9);
    QList<QFuture<uint64_t>> runs;
    for (int i = 0; i < 9; ++i) runs << QtConcurrent::run(&pool, [root] { return DiskHealthService::calculateFolderSize(root); });
    for (QFuture<uint64_t>& f : runs) EXPECT_EQ(f.result(), expected);
}

TEST(ParallelWalk, ACancelMidWalkEndsEveryThreadAndClosesEveryFolder)
{
    const std::string root = TestEnvironment::scratch("cancel");
    makeMixedTree(root, 6);
    const auto openDescriptors = [] {
        size_t n = 0;
        DIR* dir = ::opendir("/proc/self/fd");
        while (::readdir(dir)) ++n;
        ::closedir(dir);
        return n;
    };
    const size_t before = openDescriptors();
    for (int64_t at : {1, 50, 2000}) {
        TickingClock clock(0.6);  // a report at every entry
        DiskScanner midway(&clock, 8);
        const auto stopped = midway.scanAndWait(root, [&](const ScanProgress& p) {
            if (p.filesScanned >= at) midway.cancel();
        });
        ASSERT_TRUE(stopped.error) << at;
        EXPECT_EQ(stopped.error->kind(), ScanError::Kind::cancelled) << at;
    }
    EXPECT_EQ(openDescriptors(), before);
}
