/*
 * Linux file-system helpers for tests that set up situations the code under test must survive:
 * entries swapped mid-operation, full disks, trees too deep to name by path, FIFOs with no writer,
 * a crash at a chosen step and recovery records left behind. The mount helpers need root. They run
 * in a child with its own mount namespace through runFreshWithPrivateMounts, so their mounts never
 * reach the host. Two pieces of state outlive a call: the step counter of killAtStep, and a test
 * listener that removes folders made under /dev/shm when each test ends.
 */
#include "support/FileTestSupport.h"

#include "foundation/AtomicFile.h"
#include "foundation/Paths.h"
#include "platform/RecoveryRecord.h"

#include "scan/UserFolderWalk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <pwd.h>
#include <grp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace FileTest {

// Reads half the source's size from its current offset and writes that once; a file of zero or one
// byte copies nothing, since size / 2 is 0.
void copyHalf(int fromFd, int toFd)
{
    struct stat st;
    ::fstat(fromFd, &st);
    std::vector<char> half(static_cast<size_t>(st.st_size / 2));
    if (!half.empty() && ::read(fromFd, half.data(), half.size()) > 0) (void)!::write(toFd, half.data(), half.size());
}

void exchangeEntries(const std::string& a, const std::string& b)
{
    // RENAME_EXCHANGE swaps two existing entries in one step; if either is missing the test fails
    // with the path and errno.
    ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << a << ": " << std::strerror(errno);
}

void swapForLink(const std::string& folder, const std::string& target)
{
    // Afterwards `folder` is a link to `target` and the real folder sits beside it. For example,
    // "/a/b" with target "/t" leaves "/a/b" pointing to "/t" and the old folder at "/a/b.real".
    const std::string aside = folder + ".real";
    ASSERT_EQ(::symlink(target.c_str(), aside.c_str()), 0) << std::strerror(errno);
    exchangeEntries(aside, folder);
}

void fillDisk(const std::string& path, bool keepReserve)
{
    // The room the unfinished-work records keep for a full disk is taken too, unless it is kept.
    if (!keepReserve) RecoveryRecord::releaseReserve();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Blocks of 1 MiB, then 4 KiB, then single bytes, each until a write falls short, so room
    // smaller than a large block is filled too.
    for (const size_t block : {size_t(1) << 20, size_t(4096), size_t(1)}) {
        const std::string bytes(block, 'z');
        while (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {}
    }
    // Written out before the count is read: ext4 holds back blocks for data not yet written
    // (delayed allocation) and gives the unused ones back only at writeback.
    ::fsync(fd);
    ::close(fd);
    // On ext4 a file that grows needs blocks for its extents too: the last free blocks go to small
    // files of their own ("<path>.<n>"), which need none. Again while writeback gives blocks back.
    int n = 0;
    // At most 8 rounds. Each adds one-byte files until one fails, then flushes the file system and
    // stops once statvfs fails or reports no blocks left for users.
    for (int round = 0; round < 8; ++round) {
        while (true) {
            const std::string more = path + "." + std::to_string(++n);
            const int small = ::open(more.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            // A file counts only if its open, its one-byte write and its fsync all succeed;
            // otherwise it is removed and the round ends.
            const bool written = small >= 0 && ::write(small, "z", 1) == 1 && ::fsync(small) == 0;
            if (small >= 0) ::close(small);
            if (!written) {
                ::unlink(more.c_str());
                break;
            }
        }
        struct statvfs fs {};
        // syncfs through the parent folder flushes the whole file system, so writeback has
        // returned its held blocks before f_bavail is read.
        if (const int dir = ::open(Paths::parentPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::syncfs(dir);
            ::close(dir);
        }
        if (::statvfs(path.c_str(), &fs) != 0 || fs.f_bavail == 0) break;
    }
}

// Creates and enters `name` `levels` times relative to the previous descriptor, so no full path is
// ever spelled and the depth can pass PATH_MAX. A folder that already exists is reused. The caller
// owns the returned descriptor of the deepest folder; levels 0 gives the root's own, and any
// failed open gives -1.
int openDeep(const std::string& root, const std::string& name, int levels)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

void writeAt(int dirFd, const std::string& name, const std::string& contents)
{
    // O_EXCL: the name must not exist yet, so an entry already there fails the test.
    const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    EXPECT_EQ(::write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    ::close(fd);
}

std::vector<WalkedItem> walkedFiles(const std::string& root)
{
    UserFolderWalk walk(root);
    std::vector<WalkedItem> found;
    // Only regular files are kept; returning true keeps the walk going.
    walk.run([&](const UserFolderWalk::Entry& e) {
        if (e.isRegularFile()) found.push_back(walk.item(e));
        return true;
    });
    return found;
}

void makeFifo(const std::string& path)
{
    QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// The reader runs on the calling thread while a watchdog waits up to `limit`. If it returns in
// time the result is true. Otherwise the watchdog opens and closes the FIFO for writing every 10
// ms until the reader returns, and the result is false. Either way the call comes back.
bool returnsWithoutAWriter(const std::string& fifo, const std::function<void()>& reader, std::chrono::milliseconds limit)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    bool woken = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (returned.wait_for(lock, limit, [&] { return done; })) return;
        woken = true;
        // A writer that opens and closes ends the reader's wait; it may open the FIFO again.
        while (!done) {
            // Unlocked around the open so the reader's thread can take the lock to set `done`.
            lock.unlock();
            // A non-blocking open for writing fails while no reader holds the FIFO open, so it is
            // simply tried again on the next turn.
            if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
            lock.lock();
            returned.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; });
        }
    });
    reader();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    returned.notify_all();
    watchdog.join();
    // `woken` is set only once the limit has passed, so true means the reader returned without
    // help.
    return !woken;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned modeOf(const std::string& path)
{
    struct stat st;
    // lstat reports a link's own mode. 0xffff can never be a mode masked with 07777, so it marks a
    // path that cannot be read.
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffff;
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.emplace_back(e->d_name);
        ::closedir(d);
    }
    // Sorted so tests can compare listings exactly; a folder that cannot be opened gives an empty
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> privateNamesIn(const std::string& folder)
{
    std::vector<std::string> found;
    if (!Paths::exists(folder)) return found;
    for (const std::string& n : entriesOf(folder))
        if (n.starts_with(".tarnby-") || n.find(".tmp-") != std::string::npos) found.push_back(n);
    return found;
}

void killAtStep(int step)
{
    // One counter is shared by all three hooks, so `step` counts records written, file-operation
    // steps and atomic-file steps together. It is static and never reset, so counts add up across
    // calls in one process.
    static std::atomic<int> seen{0};
    auto reach = [step] {
        // SIGKILL ends the process at once, with no destructors or cleanup, as a crash would.
        if (++seen == step) ::raise(SIGKILL);
    };
    RecoveryRecord::setWrittenHookForTests([reach](const std::string&) { reach(); });
    FileOperations::setStepHookForTests([reach](FileOperations::Step, const std::string&) { reach(); });
    AtomicFile::setStepHookForTests([reach](AtomicFile::Step, const std::string&) { reach(); });
}

std::vector<std::string> unfinishedRecords()
{
    std::vector<std::string> found;
    const std::string folder = RecoveryRecord::folder();
    if (!Paths::exists(folder)) return found;
    for (const std::string& n : entriesOf(folder))
        if (n.ends_with(".record")) found.push_back(n);
    return found;
}

// Writes a record and catches each file it writes through the hook. While the record is still
// alive, each file gets a hard link named ".kept". The links outlive the record's destruction, and
// renaming them back puts the record files in place again, as if the process had died
// mid-operation. The away and copy names are returned for checking.
LeftRecord leaveRecord(std::vector<RecoveryRecord::Entry> entries)
{
    LeftRecord left;
    std::vector<std::string> paths;
    RecoveryRecord::setWrittenHookForTests([&](const std::string& p) { paths.push_back(p); });
    {
        RecoveryRecord record(std::move(entries));
        EXPECT_TRUE(record.ensureWritten().isEmpty());
        for (size_t i = 0; i < record.size(); ++i) {
            left.away.push_back(record.awayName(i));
            left.copy.push_back(record.copyName(i));
        }
        for (const std::string& p : paths) ::link(p.c_str(), (p + ".kept").c_str());
    }
    // Cleared before `paths` goes out of scope, since the hook holds it by reference.
    RecoveryRecord::setWrittenHookForTests({});
    for (const std::string& p : paths) ::rename((p + ".kept").c_str(), p.c_str());
    return left;
}

const char* nameOf(Disk disk) { return disk == Disk::ext4 ? "ext4" : "tmpfs"; }

namespace {
// Runs a system tool and waits for it: true when it exited 0. Its output goes nowhere.
bool runTool(std::vector<std::string> argv)
{
    std::vector<char*> args;
    // The pointers point into `argv`'s strings, which live until the function returns.
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Never a question on a terminal (mkfs over a file system asks one).
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH for the tool and passes on this process's environment. A failed
    // spawn, a signal or a nonzero exit all give false.
    const int err = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return err == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const passwd* nobody() { return ::getpwnam("nobody"); }
}  // namespace

// 65534 is used when the system has no "nobody" entry.
uid_t nobodyUid() { return nobody() ? nobody()->pw_uid : 65534; }
gid_t nobodyGid() { return nobody() ? nobody()->pw_gid : 65534; }

void letOthersThrough(const std::string& path)
{
    // Visits every ancestor of `path` except "/", adding read and execute for others where either
    // is missing. For example, "/tmp/x/y/f" visits "/tmp/x/y", "/tmp/x" and "/tmp".
    for (std::string p = Paths::parentPath(path); p.size() > 1; p = Paths::parentPath(p)) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 0005) != 0005) ::chmod(p.c_str(), st.st_mode | 0005);
    }
}

// The order matters: groups and gid can only be changed while still root, so setuid comes last.
bool becomeNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGid()) == 0 && ::setuid(nobodyUid()) == 0; }

void useSmallHome(const std::string& folder)
{
    const std::string home = folder + "/home";
    // HOME and the XDG folders all point into folder + "/home"; the runtime folder is folder +
    // "-runtime", beside the mount.
    for (const auto& [name, path] : std::vector<std::pair<const char*, std::string>>{{"HOME", home},
                                                                                      {"XDG_CONFIG_HOME", home + "/.config"},
                                                                                      {"XDG_DATA_HOME", home + "/.local/share"},
                                                                                      {"XDG_CACHE_HOME", home + "/.cache"},
                                                                                      {"XDG_STATE_HOME", home + "/.local/state"},
                                                                                      {"XDG_RUNTIME_DIR", folder + "-runtime"}})
        ::setenv(name, path.c_str(), 1);
}

bool mountSmallHome(const std::string& folder, const std::string& size, Disk disk, uid_t owner)
{
    ::mkdir(folder.c_str(), 0755);
    if (disk == Disk::tmpfs) {
        // The tmpfs mount is limited to `size`; the ext4 choice uses an image at folder + ".img".
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) return false;
    } else if (!mountExt4Image(folder + ".img", folder, size)) {
        return false;
    }
    // A root owner keeps group 0; any other owner gets nobody's group.
    const gid_t group = owner == 0 ? 0 : nobodyGid();
    ::chmod(folder.c_str(), 0755);
    // The owner must reach it: the test's temporary area is made private to root.
    const std::string temporary = QDir::tempPath().toStdString();
    // Only for an owner other than root: each ancestor strictly below the temporary folder that
    // root owns and that lacks execute for others gets execute for group and others.
    for (std::string above = Paths::parentPath(folder); owner != 0 && Paths::isSameOrBelow(above, temporary) && above != temporary;
         above = Paths::parentPath(above)) {
        struct stat st;
        if (::stat(above.c_str(), &st) == 0 && st.st_uid == 0 && (st.st_mode & 0001) == 0) ::chmod(above.c_str(), (st.st_mode & 07777) | 0011);
    }
    const std::string home = folder + "/home";
    const std::string runtime = folder + "-runtime";
    for (const std::string& path : {home + "/.config", home + "/.local/share", home + "/.cache", home + "/.local/state"})
        QDir().mkpath(QString::fromStdString(path));
    // The user's runtime folder lies on a file system of its own, as a session's does.
    if (::mkdir(runtime.c_str(), 0700) != 0 && errno != EEXIST) return false;
    useSmallHome(folder);
    // Every folder of the home is its owner's, as a real home's are.
    for (const std::string& path : {home, home + "/.config", home + "/.local", home + "/.local/share", home + "/.cache",
                                    home + "/.local/state", runtime})
        if (::chown(path.c_str(), owner, group) != 0) return false;
    return true;
}

bool mountExt4Image(const std::string& image, const std::string& folder, const std::string& size)
{
    ::mkdir(folder.c_str(), 0755);
    // Sparse until written; it goes with the test's temporary area.
    return runTool({"truncate", "-s", size, image}) && runTool({"mkfs.ext4", "-q", "-F", image}) &&
           runTool({"mount", "-o", "loop", image, folder});
}

bool unmountKeepingLoopDevice(const std::string& folder)
{
    // Loop block devices have major number 7 on Linux; a folder on any other device gives false.
    constexpr unsigned kLoopMajor = 7;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || major(st.st_dev) != kLoopMajor) return false;
    // Held open, the device is not let go at the unmount; a mount of its image finds it again.
    // Closed when the process ends.
    const int held = ::open(("/dev/loop" + std::to_string(minor(st.st_dev))).c_str(), O_RDONLY | O_CLOEXEC);
    // The descriptor is never closed here, which keeps the device attached after the unmount.
    return held >= 0 && ::umount2(folder.c_str(), 0) == 0;
}

bool mountAgain(const std::string& image, const std::string& folder, bool anotherDevice)
{
    if (!anotherDevice) return runTool({"mount", "-o", "loop", image, folder});
    // The same file system from another image file: a loop device of its own.
    const std::string copy = image + ".again";
    // A sparse copy has its own file, so mounting it takes a loop device other than the
    // original's.
    return runTool({"cp", "--sparse=always", image, copy}) && runTool({"mount", "-o", "loop", copy, folder});
}

// Finds the loop device whose backing file is the resolved `image`. It copies the image to
// `keptImage` first, so the old contents survive there, then formats a new file system through
// that device and mounts it at `folder`. If several devices match, the last one listed wins; no
// match gives false.
bool mountAnotherDiskUnderItsNumber(const std::string& image, const std::string& folder, const std::string& keptImage)
{
    // The loop device unmountKeepingLoopDevice held: still attached to `image`, whose bytes mkfs
    // writes through it.
    char* real = ::realpath(image.c_str(), nullptr);
    const std::string backing = real ? real : "";
    std::free(real);
    std::string device;
    for (const std::string& name : entriesOf("/sys/block")) {
        std::string attached = readFile("/sys/block/" + name + "/loop/backing_file");
        while (!attached.empty() && attached.back() == '\n') attached.pop_back();
        if (name.starts_with("loop") && !backing.empty() && attached == backing) device = "/dev/" + name;
    }
    if (device.empty()) return false;
    return runTool({"cp", "--sparse=always", image, keptImage}) && runTool({"mkfs.ext4", "-q", "-F", device}) &&
           runTool({"mount", device, folder});
}

bool mountBtrfsImage(const std::string& image, const std::string& folder)
{
    ::mkdir(folder.c_str(), 0755);
    // mkfs.btrfs -f formats the 128 MiB sparse image even if it already holds a file system.
    return runTool({"truncate", "-s", "128m", image}) && runTool({"mkfs.btrfs", "-q", "-f", image}) &&
           runTool({"mount", "-o", "loop", image, folder});
}

bool mountAgainUnderAnotherNumber(const std::string& image, const std::string& folder, const std::string& placeholder)
{
    ::mkdir(placeholder.c_str(), 0755);
    // Unmounts `folder`, mounts a 1 MiB tmpfs at `placeholder`, then mounts the image at `folder`
    // again; any failing step stops the chain and gives false.
    return ::umount2(folder.c_str(), 0) == 0 && ::mount("tmpfs", placeholder.c_str(), "tmpfs", 0, "size=1m") == 0 &&
           runTool({"mount", "-o", "loop", image, folder});
}

int runFreshWithPrivateMounts(const std::string& role, const std::function<bool()>& body)
{
    // A child started for another row of the same test plays only its own.
    if (const std::string own = TestEnvironment::childRole(); !own.empty() && own != role) return 0;
    if (TestEnvironment::childRole() == role) {
        // The new mount namespace, with every mount marked private recursively, keeps the body's
        // mounts from spreading to the host. If that is refused, the child exits with
        // kMountsNotAllowed.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(TestEnvironment::kMountsNotAllowed);
        // _exit skips destructors and atexit handlers. The code is 0 only if the body succeeded
        // and gtest recorded no failure in the child.
        const bool ok = body();
        ::_exit(ok && !::testing::Test::HasFailure() ? 0 : 1);
    }
    const pid_t child = TestEnvironment::spawnChild(role);
    int status = 0;
    ::waitpid(child, &status, 0);
    // In the parent, the child's exit code is returned, or 98 when it did not exit normally (for
    // example, it was killed by a signal).
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

std::vector<std::string> storeItems(const std::string& storeFolder)
{
    std::vector<std::string> entries = entriesOf(storeFolder);
    // Manifest files are left out, so only the stored items remain.
    std::erase_if(entries, [](const std::string& e) { return e.starts_with(".manifest"); });
    return entries;
}

bool isLink(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string linkTarget(const std::string& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    // readlink writes no terminating zero, so the string is built from the returned length.
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

namespace {
// Removes the tmpfs folder at the end of the test that made it.
class OtherVolumeCleanup : public ::testing::EmptyTestEventListener {
public:
    std::vector<std::string> folders;
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const std::string& f : folders) QDir(QString::fromStdString(f)).removeRecursively();
        folders.clear();
    }
};
OtherVolumeCleanup* cleanup()
{
    // Made once and appended to gtest's listeners, which then own it.
    static OtherVolumeCleanup* listener = [] {
        auto* l = new OtherVolumeCleanup;
        ::testing::UnitTest::GetInstance()->listeners().Append(l);
        return l;
    }();
    return listener;
}
}  // namespace

// Gives "" unless /dev/shm is on a device other than the test home. Otherwise it makes a unique
// folder there and registers it for removal when the test ends.
std::string otherVolumeFolder()
{
    struct stat shm, home;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(TestEnvironment::home().c_str(), &home) != 0 || shm.st_dev == home.st_dev)
        return {};
    char name[] = "/dev/shm/tarnby-volume-test-XXXXXX";
    if (!::mkdtemp(name)) return {};
    cleanup()->folders.emplace_back(name);
    return name;
}

std::string fakeOtherVolume(std::function<int(const std::string&, const std::string&)>& rename,
                            std::function<int(const std::string&, const std::string&)> realRename)
{
    const std::string fake = TestEnvironment::scratch("other-volume");
    rename = [fake, realRename](const std::string& from, const std::string& to) {
        auto inside = [&](const std::string& p) { return p.rfind(fake + "/", 0) == 0; };
        // A rename that crosses the fake folder's boundary returns EXDEV, as between volumes; any
        // other is passed to the real rename. The trailing "/" means the folder itself, and a
        // sibling such as "other-volume2", count as outside. For example, from fake + "/a" to the
        // home gives EXDEV.
        if (inside(from) != inside(to)) return EXDEV;
        return realRename(from, to);
    };
    return fake;
}

}  // namespace FileTest
