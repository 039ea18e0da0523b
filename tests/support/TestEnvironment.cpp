/*
 * Gives each test its own temporary tree and the helpers that work inside it. A googletest
 * listener points HOME and the XDG folders at that tree before each test, and afterwards drains
 * queued and pooled work, drops the shared services and removes the tree. A child started by
 * spawnChild reuses its parent's tree, read from an environment variable. The wait helpers turn
 * the event loop in short slices, bounded by a stall in progress, by a count of test-clock steps
 * or by kHangMs. Other helpers fork children that run a body unprivileged or with private mounts
 * and report it as an exit status.
 */
#include "support/TestEnvironment.h"

#include "foundation/Clock.h"
#include "foundation/SharedInstances.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"
#include "platform/FileRevealer.h"
#include "platform/FullDiskAccess.h"
#include "platform/SystemSettingsOpener.h"
#include "platform/VolumeSource.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <string_view>
#include <vector>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment; spawnChild copies it for the new process.
extern char** environ;

namespace {
// The test's temporary area: a folder of its own, or in a child started by spawnChild, its parent's.
std::unique_ptr<QTemporaryDir> g_ownDir;
// Set at the start of each test; every path helper builds on it, so they are meaningful only while
// a test runs.
QString g_root;
// Both variable names share the prefix that spawnChild strips before adding fresh values, so a
// nested child gets only its own parent's role and root.
constexpr const char* kChildRoleVariable = "TARNBY_TEST_CHILD_ROLE";
constexpr const char* kChildRootVariable = "TARNBY_TEST_CHILD_ROOT";

// Appended by install(); googletest calls OnTestStart before each test body and OnTestEnd after
// it.
class PerTestEnvironment : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // In a spawned child g_ownDir stays empty, so the child's OnTestEnd never removes the tree
        // its parent still uses.
        if (const char* parentRoot = std::getenv(kChildRootVariable)) {
            g_root = QString::fromLocal8Bit(parentRoot);
        } else {
            g_ownDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarnby-test-XXXXXX"));
            g_root = g_ownDir->path();
        }
        const QString root = g_root;
        QDir().mkpath(root + QStringLiteral("/home/.config"));
        QDir().mkpath(root + QStringLiteral("/home/.local/share"));
        ::setenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + QStringLiteral("/home/.config")).toLocal8Bit().constData(), 1);
        ::setenv("XDG_DATA_HOME", (root + QStringLiteral("/home/.local/share")).toLocal8Bit().constData(), 1);
        // A runtime folder of the test's own, as a desktop session has one; the real one is never used.
        QDir().mkpath(root + QStringLiteral("/runtime"));
        ::chmod((root + QStringLiteral("/runtime")).toLocal8Bit().constData(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit().constData(), 1);
        // The other XDG folders take their defaults below this home unless a test sets them.
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
            ::unsetenv(variable);
    }

    // Events are handled again after the pool drains because finished pooled work may have posted
    // results, and once more after the resets for anything those posted.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Let queued work of the finished test run before its services go away; work still running
        // on the pool would use a shared service after it is deleted.
        QCoreApplication::processEvents();
        // A timeout here is not checked; teardown goes on after kHangMs.
        QThreadPool::globalInstance()->waitForDone(TestEnvironment::kHangMs);
        QCoreApplication::processEvents();
        SharedInstances::resetAll();
        Clock::setShared(nullptr);
        VolumeSource::setShared(nullptr);
        FileRevealer::setShared(nullptr);
        SystemSettingsOpener::setShared(nullptr);
        FullDiskAccess::setProbe({});
        QCoreApplication::processEvents();
        // Permission tests may leave folders without write access; open them so they can go.
        // Removed through descriptors: tests make names that are not UTF-8 and trees deeper than
        // PATH_MAX, which QDir cannot remove; a mount a failed test left behind is not entered.
        if (g_ownDir) {
            ::chmod(g_ownDir->path().toLocal8Bit().constData(), 0700);
            FileOperations::shared().removeTree(g_ownDir->path().toStdString());
        }
        // Destroying the QTemporaryDir also removes its folder if anything is left of it.
        g_ownDir.reset();
    }
};
}  // namespace

namespace TestEnvironment {

// googletest's listener list takes ownership of the listener.
void install() { ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestEnvironment); }

std::string home() { return std::getenv("HOME"); }

// mkpath also succeeds on an existing folder, so a second call with the same name returns the same
// folder with its contents.
std::string scratch(const std::string& name)
{
    const QString path = g_root + QStringLiteral("/scratch/") + QString::fromStdString(name);
    QDir().mkpath(path);
    return path.toStdString();
}

// A file that cannot be opened is reported as a non-fatal failure, and the path is still returned.
std::string writeFile(const std::string& path, const std::string& contents)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << path;
    f.write(contents.data(), static_cast<qint64>(contents.size()));
    return path;
}

// An unreadable home yields an empty list, so nothing is removed; each removal is expected to
// report an empty error text. The two .keep files recreate the folders every home has.
void emptyHome()
{
    for (const std::string& n : FileReading::listNames(home()).value_or(std::vector<std::string>()))
        EXPECT_EQ(FileOperations::shared().removeTree(home() + "/" + n), "");
    writeFile(home() + "/.config/.keep", "");
    writeFile(home() + "/.local/share/.keep", "");
}

namespace {
// At most 10 ms of events, then a 1 ms sleep, so waiting loops do not spin the processor.
void turnEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
}
}  // namespace

// The stall timer restarts whenever progress changes. With stallMs 100 and a count that grows
// every 50 ms the wait never fails; once the count stands still for more than 100 ms it returns
// false.
bool waitWhileMoving(const std::function<bool()>& done, const std::function<int64_t()>& progress, int stallMs)
{
    QElapsedTimer still;
    still.start();
    int64_t last = progress();
    while (!done()) {
        if (const int64_t now = progress(); now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() > stallMs) {
            return false;
        }
        turnEventLoop();
    }
    return true;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // A constant progress never restarts the stall timer, so timeoutMs acts as a plain bound.
    return waitWhileMoving(done, [] { return int64_t{0}; }, timeoutMs);
}

bool waitForFile(const std::string& path)
{
    QElapsedTimer timer;
    timer.start();
    // lstat, so a dangling symbolic link already counts as the file; polled every 5 ms with no
    // event handling.
    struct stat st {};
    while (::lstat(path.c_str(), &st) != 0) {
        if (timer.elapsed() > kHangMs) return false;
        QThread::msleep(5);
    }
    return true;
}

bool stepUntil(ManualClock& clock, double step, double clockSeconds, const std::function<bool()>& done)
{
    // Counted in steps, not summed seconds, so that rounding never costs the last one.
    const auto steps = static_cast<int64_t>(std::ceil(clockSeconds / step));
    // With clockSeconds 0.3 and step 0.1, the ceiling of 2.9999999999999996 gives 3 steps, whereas
    // summing 0.1 three times gives 0.30000000000000004, which would pass the bound before the
    // third step.
    int64_t stepped = 0;
    QElapsedTimer idle;
    idle.start();
    while (!done()) {
        if (clock.pendingCount() > 0) {
            // Post-increment lets exactly `steps` advances happen; with steps 3, the fourth needed
            // step returns false.
            if (stepped++ == steps) return false;
            clock.advance(step);
            idle.restart();
        } else if (idle.elapsed() > kHangMs) {
            return false;
        }
        turnEventLoop();
    }
    return true;
}

// Starts this same binary with a filter naming only the current test and brief output.
pid_t spawnChild(const std::string& role)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TARNBY_TEST_CHILD_")) env.emplace_back(*e);
    env.push_back(std::string(kChildRoleVariable) + "=" + role);
    env.push_back(std::string(kChildRootVariable) + "=" + g_root.toStdString());
    std::vector<char*> envp;
    // The pointers point into the strings in env, which outlive the posix_spawn call.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filterArgument = filter;
    std::string quiet = "--gtest_brief=1";
    // posix_spawn takes mutable char pointers, hence the local string copies.
    char* argv[] = {self.data(), filterArgument.data(), quiet.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) {
        ADD_FAILURE() << "cannot start the child process";
        return -1;
    }
    return pid;
}

std::string childRole()
{
    const char* role = std::getenv(kChildRoleVariable);
    return role ? role : std::string();
}

std::string buildDir()
{
    // Only an absolute path is taken. Otherwise /b/tests/x/tests_x with /../../.. appended cleans
    // to /b.
    if (const char* dir = std::getenv("TARNBY_BUILD_DIR"); dir && dir[0] == '/') return dir;
    // <build>/tests/<area>/tests_<area>
    return QDir::cleanPath(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget() + QStringLiteral("/../../.."))
        .toStdString();
}

std::string sourceDir()
{
    // Computed once per process: a missing key is reported once, and every later call returns the
    // empty string.
    static const std::string dir = [] {
        QFile cache(QString::fromStdString(buildDir() + "/CMakeCache.txt"));
        if (cache.open(QIODevice::ReadOnly)) {
            // Cache lines read NAME:TYPE=value; trimmed() also drops a trailing carriage return.
            const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
            for (const QByteArray& line : cache.readAll().split('\n'))
                if (line.startsWith(key)) return line.mid(key.size()).trimmed().toStdString();
        }
        ADD_FAILURE() << "no CMakeCache.txt names the checkout in " << buildDir();
        return std::string();
    }();
    return dir;
}

std::string adminHelper() { return buildDir() + "/tarnby_admin_helper"; }

int runUnprivileged(const std::function<bool()>& body)
{
    // The child ends with _exit, so neither exit handlers nor the copied test state's destructors
    // run there.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        // Groups go first and setuid last, because once the user id is dropped the group ids can
        // no longer be changed. Exit status 99 marks a failed drop, which is distinct from 1 for a
        // body that returned false.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 98 when the child did not exit normally, for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

int runWithPrivateMounts(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The new namespace's mounts are made private recursively so that mounts made in it do not
        // propagate back. Either failure is reported as kMountsNotAllowed.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kMountsNotAllowed);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Same mapping as runUnprivileged: 98 for a child that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

}  // namespace TestEnvironment
