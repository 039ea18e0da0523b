/*
 * Builds and checks the full homes of the removal tests. Row::mount mounts a small disk owned by
 * "nobody". Row::fill hands the home to nobody, becomes nobody, sets up the records for the state,
 * snapshots the home into before_ and fills the disk to its last byte. After a removal,
 * expectOnlyChosenGone compares a fresh snapshot with before_, skipping ignored paths, and
 * expectNextStartLeavesNothing repeats that after resolving leftovers. The calls must come in that
 * order, because before_ is only set by fill. MappedReader and Appender are the other processes
 * and threads a test runs against the full disk.
 */
#include "support/FullHome.h"

#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineService.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FullHome {

namespace {
// The word a state's name uses for its reserve; the empty string is reached only for a value
// outside the enum.
const char* nameOf(Reserve reserve)
{
    switch (reserve) {
    case Reserve::kept: return "kept";
    case Reserve::none: return "none";
    case Reserve::givenBack: return "given-back";
    }
    return "";
}

// FNV-1a over `bytes`, carried on from `hash`.
uint64_t mixed(uint64_t hash, std::string_view bytes)
{
    // The 64-bit FNV prime: each byte is XORed in, then multiplied, wrapping modulo 2^64.
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
}

// The size and a digest of the data of a regular file, its holes skipped (a large sparse file
// costs only what it holds).
std::string digestOf(const std::string& path)
{
    // O_NOFOLLOW keeps a link from being followed, and O_NONBLOCK keeps the open from waiting
    // should the path be a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return "unreadable";
    }
    // The 64-bit FNV offset basis, the hash of no bytes.
    uint64_t hash = 14695981039346656037u;
    std::string buffer(1 << 16, '\0');
    // Walks the data extents only. The offset of each extent is hashed before its bytes, so "ab"
    // at offset 0 and "ab" at offset 4096 give different digests even though the size is the same.
    for (off_t at = 0; at < st.st_size;) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        // ENXIO: no data after `at`, so the rest of the file is a hole.
        if (data < 0 && errno == ENXIO) break;
        if (data < 0) data = at;  // no holes known here: all of it is read
        off_t end = ::lseek(fd, data, SEEK_HOLE);
        // Without a known hole the extent runs to the end of the file.
        if (end < 0) end = st.st_size;
        hash = mixed(hash, std::to_string(data));
        for (off_t pos = data; pos < end;) {
            const ssize_t n = ::pread(fd, buffer.data(), std::min<size_t>(buffer.size(), size_t(end - pos)), pos);
            // A failed or short read ends this extent only; `at = end` still moves on to the next.
            if (n <= 0) break;
            hash = mixed(hash, std::string_view(buffer.data(), size_t(n)));
            pos += n;
        }
        at = end;
    }
    ::close(fd);
    // For example "12 bytes, digest 123…". Snapshots compare these texts, so a change in size or
    // data shows.
    return std::to_string(st.st_size) + " bytes, digest " + std::to_string(hash);
}

// lstat keeps links unfollowed. Entries gone between listing and lstat are skipped. A folder is
// recorded and then descended into, so every path below `folder` gets its own key.
void addTree(const std::string& folder, Snapshot& out)
{
    for (const std::string& name : FileTest::entriesOf(folder)) {
        const std::string path = Paths::join(folder, name);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            out[path] = "file of " + digestOf(path);
        } else if (S_ISLNK(st.st_mode)) {
            out[path] = "link to " + FileTest::linkTarget(path);
        } else if (S_ISDIR(st.st_mode)) {
            out[path] = "folder";
            addTree(path, out);
        } else {
            out[path] = "special";
        }
    }
}

// Called by nftw for each entry; lchown changes a link itself. Returning -1 stops the walk, and
// fill's EXPECT_EQ then fails.
int giveToNobody(const char* path, const struct stat*, int, FTW*)
{
    return ::lchown(path, FileTest::nobodyUid(), FileTest::nobodyGid()) == 0 ? 0 : -1;
}

// Up to a few of `problems`, one a line.
std::string someOf(const std::vector<std::string>& problems)
{
    std::string out;
    // With 11 problems this gives 8 lines and then "and 3 more".
    for (size_t i = 0; i < problems.size() && i < 8; ++i) out += "\n  " + problems[i];
    if (problems.size() > 8) out += "\n  and " + std::to_string(problems.size() - 8) + " more";
    return out;
}
}  // namespace

std::string nameOf(const State& state)
{
    return std::string(FileTest::nameOf(state.disk)) + " " + nameOf(state.reserve) + (state.runtime ? " runtime" : " no-runtime");
}

// 2 disks × 3 reserves × 2 runtime choices: 12 states, the disk varying slowest.
std::vector<State> everyState()
{
    std::vector<State> states;
    for (const FileTest::Disk disk : {FileTest::Disk::tmpfs, FileTest::Disk::ext4})
        for (const Reserve reserve : {Reserve::kept, Reserve::none, Reserve::givenBack})
            for (const bool runtime : {true, false}) states.push_back({disk, reserve, runtime});
    return states;
}

std::vector<State> withoutReserve()
{
    std::vector<State> states;
    for (const FileTest::Disk disk : {FileTest::Disk::tmpfs, FileTest::Disk::ext4})
        for (const bool runtime : {true, false}) states.push_back({disk, Reserve::none, runtime});
    return states;
}

std::vector<Case> rowsOf(const std::vector<State>& states, const std::string& kind)
{
    std::vector<Case> rows;
    // For example, kind "move" gives "move ext4 none runtime"; an empty kind adds no leading
    // space.
    for (const State& state : states) rows.push_back({(kind.empty() ? "" : kind + " ") + nameOf(state), state});
    return rows;
}

Snapshot snapshotOf(const std::string& root)
{
    Snapshot out;
    addTree(root, out);
    return out;
}

// Two pipes: the child reports on `ready` whether it mapped, then waits on `go`. Only the write
// end of `go` is kept in go_.
bool MappedReader::start(const std::string& path, const std::string& bytes)
{
    int ready[2], go[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    if (::pipe2(go, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only system calls from here on: the process that forked runs threads.
        ::close(ready[0]);
        ::close(go[1]);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        // The file is mapped only when its size equals `bytes`, and `bytes` is not empty, since a
        // mapping of length 0 fails.
        void* map = fd >= 0 && ::fstat(fd, &st) == 0 && size_t(st.st_size) == bytes.size() && !bytes.empty()
                        ? ::mmap(nullptr, bytes.size(), PROT_READ, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
        const char mapped = map != MAP_FAILED ? 1 : 0;
        (void)!::write(ready[1], &mapped, 1);
        if (!mapped) ::_exit(2);
        char c;
        // read returns 0 once every write end of `go` is closed: readsToTheEnd closing go_, or the
        // parent dying. Interrupted reads are retried.
        while (::read(go[0], &c, 1) < 0 && errno == EINTR) {}
        // A page taken away under the mapping ends this process with SIGBUS.
        ::_exit(std::memcmp(map, bytes.data(), bytes.size()) == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char mapped = 0;
    // The parent closed its copy of ready[1] first, so a child that dies before writing gives 0
    // bytes here instead of a hang. If fork failed, pid_ is -1 and the result is false.
    const bool ok = pid_ > 0 && ::read(ready[0], &mapped, 1) == 1 && mapped == 1;
    ::close(ready[0]);
    return ok;
}

bool MappedReader::readsToTheEnd()
{
    if (pid_ <= 0) return false;
    ::close(go_);
    go_ = -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A signal, such as SIGBUS, is reported as a failure of the test as well as giving false.
    if (WIFSIGNALED(status)) ADD_FAILURE() << "the reader ended with signal " << WTERMSIG(status);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

MappedReader::~MappedReader()
{
    if (go_ >= 0) ::close(go_);
    // A reader that was never let go is killed and reaped, so no child outlives the test.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

Appender::Appender(std::string path, int threads) : path_(std::move(path))
{
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] {
            // Each thread has its own O_APPEND descriptor. A failed write, such as on a full disk,
            // only yields and tries again, so freed room is taken quickly.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            const std::string page(4096, 'w');
            while (fd >= 0 && !stop_)
                if (::write(fd, page.data(), page.size()) < 0) std::this_thread::yield();
            if (fd >= 0) ::close(fd);
        });
}

Appender::~Appender()
{
    // The threads see stop_ after their current write and close their files before join returns.
    stop_ = true;
    for (std::thread& t : threads_) t.join();
}

void Row::mount(const std::string& size)
{
    const std::string disk = TestEnvironment::scratch(name_);
    // On a refused mount the row's process exits with kMountsNotAllowed, which eachRow reads as
    // "skip".
    if (!FileTest::mountSmallHome(disk, size, state_.disk, FileTest::nobodyUid())) {
        std::fprintf(stderr, "cannot mount a small %s home\n", FileTest::nameOf(state_.disk));
        ::_exit(TestEnvironment::kMountsNotAllowed);
    }
    home_ = disk + "/home";
    // With no runtime folder, records cannot fall back to one.
    if (!state_.runtime) ::unsetenv("XDG_RUNTIME_DIR");
}

bool Row::ignored(const std::string& p) const
{
    // The filler, and the app's own: the records' folder with its room for a full disk, its
    // settings and the quarantine store.
    return Paths::lastComponent(p).starts_with(".full-disk") || changing_.contains(p) ||
           Paths::isSameOrBelow(p, Paths::parentPath(RecoveryRecord::folder())) || Paths::isSameOrBelow(p, path(".config/tarnby")) ||
           Paths::isSameOrBelow(p, path(QuarantineService::kFolderName));
}

bool Row::fill(std::set<std::string> changing)
{
    changing_ = std::move(changing);
    // This must come before becomeNobody, because only root may chown. FTW_PHYS keeps links
    // unfollowed.
    EXPECT_EQ(::nftw(home_.c_str(), giveToNobody, 64, FTW_PHYS), 0) << std::strerror(errno);
    if (!FileTest::becomeNobody()) {
        ADD_FAILURE() << "cannot become nobody";
        return false;
    }
    // A start while there was room makes the records' folder and keeps its room.
    if (state_.reserve != Reserve::none) RecoveryRecord::resolveLeftovers();
    const std::string reserve = Paths::join(RecoveryRecord::folder(), ".reserve");
    EXPECT_EQ(Paths::exists(RecoveryRecord::folder()), state_.reserve != Reserve::none);
    // before_ leaves out the ignored paths, so records, settings, the store and the filler never
    // count as changes.
    for (const auto& [path, what] : snapshotOf(home_))
        if (!ignored(path)) before_[path] = what;
    // Only the kept state keeps the reserve. For the other states fillDisk gives it back first, so
    // in givenBack the records' folder stays while its reserve file is gone or empty.
    FileTest::fillDisk(path(".full-disk"), state_.reserve == Reserve::kept);
    struct stat st {};
    EXPECT_EQ(::stat(reserve.c_str(), &st) == 0 && st.st_size > 0, state_.reserve == Reserve::kept);
    struct statvfs fs {};
    EXPECT_EQ(::statvfs(home_.c_str(), &fs), 0);
    // f_bavail is the count of blocks open to nobody; 0 means a full disk for this process.
    EXPECT_EQ(fs.f_bavail, 0u) << "the disk is not full";
    // HasFailure also counts failures this test had before fill.
    return !::testing::Test::HasFailure();
}

std::set<std::string> Row::expectOnlyChosenGone(const std::set<std::string>& chosen) const
{
    // The path or a folder above it in the home.
    auto isChosen = [&](std::string path) {
        // Walks up to just below home_. For example, with {home/a} chosen, home/a/b/c is checked
        // as c, then b, then a, which is found. home_ itself never counts.
        for (; Paths::isSameOrBelow(path, home_) && path != home_; path = Paths::parentPath(path))
            if (chosen.contains(path)) return true;
        return false;
    };
    for (const std::string& c : chosen) EXPECT_TRUE(before_.contains(c)) << c << " was not in the home";
    Snapshot after;
    for (const auto& [path, what] : snapshotOf(home_))
        if (!ignored(path)) after[path] = what;
    std::vector<std::string> problems;
    // A chosen entry may go, along with anything below it. An entry that stays must keep its text
    // exactly, chosen or not.
    for (const auto& [path, what] : before_) {
        const auto now = after.find(path);
        if (now == after.end()) {
            if (!isChosen(path)) problems.push_back(path + ": not chosen, and gone");
        } else if (now->second != what) {
            problems.push_back(path + ": " + (isChosen(path) ? "chosen" : "not chosen") + ", stayed, and changed from " + what + " to " +
                               now->second);
        }
    }
    for (const auto& [path, what] : after)
        if (!before_.contains(path)) problems.push_back(path + ": new, " + what);
    EXPECT_TRUE(problems.empty()) << someOf(problems);
    expectNoRecordLeft();
    std::set<std::string> stayed;
    // The chosen items that are still in the home after the road.
    for (const std::string& c : chosen)
        if (after.contains(c)) stayed.insert(c);
    return stayed;
}

void Row::expectNextStartLeavesNothing(const std::set<std::string>& chosen) const
{
    // Resolving leftovers acts as the next start; then the same checks as after the road.
    RecoveryRecord::resolveLeftovers();
    expectOnlyChosenGone(chosen);
    std::vector<std::string> problems;
    // The snapshot has no key for home_ itself, so the home's own private names are gathered after
    // this loop.
    for (const auto& [path, what] : snapshotOf(home_)) {
        if (what != "folder") continue;
        for (const std::string& name : FileTest::privateNamesIn(path)) problems.push_back(Paths::join(path, name));
    }
    for (const std::string& name : FileTest::privateNamesIn(home_)) problems.push_back(path(name));
    EXPECT_TRUE(problems.empty()) << "private names left:" << someOf(problems);
}

void Row::expectNoRecordLeft() const
{
    EXPECT_TRUE(FileTest::unfinishedRecords().empty());
    // When runtimeFolder() gives an empty path, the runtime check is skipped.
    if (const std::string runtime = RecoveryRecord::runtimeFolder(); !runtime.empty()) {
        for (const std::string& name : FileTest::entriesOf(runtime)) EXPECT_FALSE(name.ends_with(".record")) << name;
    }
}

}  // namespace FullHome
