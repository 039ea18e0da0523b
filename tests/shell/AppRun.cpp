/*
 * Starts the built app as a child process with a controlled environment, an optional switch to
 * another user and its output captured in a log file, and lets a test poll, wait for or stop it.
 * The constructor forks and execs; ended reaps the child without blocking and records its exit
 * status; endsByItself and waitUntilItSays poll ended under a long time limit; stop sends SIGTERM
 * and waits. output rereads the whole log each time, so it reflects everything written so far.
 */
#include "AppRun.h"

#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Only a hang runs into it.
constexpr int kHangMs = 180000;
}  // namespace

AppRun::AppRun(const std::map<std::string, std::string>& environment, uid_t uid, const std::string& log,
               const std::string& folder)
    : log_(log)
{
    // Base environment; the caller's entries override these, and any name left with an empty value
    // is dropped, so a caller can remove a base variable by passing an empty string.
    std::map<std::string, std::string> all = {
        {"PATH", "/usr/bin:/bin"},
        {"LC_ALL", "C.UTF-8"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QT_FORCE_STDERR_LOGGING", "1"},
        {"QT_LOGGING_RULES", "com.tarnby.app.launch.info=true"},
        // No bus: a second start reaches the first over a socket.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
    };
    // Sanitizer options are copied from the test process so they also apply to the app.
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(variable)) all[variable] = value;
    for (const auto& [name, value] : environment) all[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : all)
        if (!value.empty()) entries.push_back(name + "=" + value);
    // envp points into the strings in entries, which stay alive in both processes up to execve.
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string app = TestEnvironment::buildDir() + "/reradaz";
    char* argv[] = {app.data(), nullptr};
    // Opened close-on-exec; dup2 gives the copies on descriptors 1 and 2 no such flag, so only
    // those reach the app.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Runs under any user other than root get the nobody group.
    const gid_t gid = uid == 0 ? 0 : FileTest::nobodyGid();
    // A failed fork leaves pid_ at -1, which ended then treats as already ended.
    pid_ = ::fork();
    if (pid_ == 0) {
        // Distinct exit codes tell the child's setup failures apart: 97 redirecting or changing
        // directory, 96 the core limit, 99 dropping to the user, 98 execve.
        if (::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(folder.empty() ? "/" : folder.c_str()) != 0) ::_exit(97);
        const rlimit cores{RLIM_INFINITY, RLIM_INFINITY};
        // Core dumps are unlimited only for runs given a folder, which is also their working
        // directory.
        if (!folder.empty() && ::setrlimit(RLIMIT_CORE, &cores) != 0) ::_exit(96);
        // Supplementary groups and the gid are changed before the uid, because after setuid the
        // process may no longer change them.
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(99);
        ::execve(app.c_str(), argv, envp.data());
        ::_exit(98);
    }
    ::close(out);
}

std::map<std::string, std::string> AppRun::homeAt(const std::string& home, const std::string& runtime)
{
    return {{"HOME", home},
            {"XDG_CONFIG_HOME", home + "/.config"},
            {"XDG_DATA_HOME", home + "/.local/share"},
            {"XDG_CACHE_HOME", home + "/.cache"},
            {"XDG_STATE_HOME", home + "/.local/state"},
            {"XDG_RUNTIME_DIR", runtime}};
}

bool AppRun::ended()
{
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        // A normal exit keeps its code; a signal gives 128 plus its number, e.g. SIGTERM (15)
        // gives 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    // Counts as ended once the child has been reaped or never started.
    return pid_ <= 0;
}

bool AppRun::endsByItself() { return TestEnvironment::waitUntil([this] { return ended(); }, kHangMs); }

bool AppRun::waitUntilItSays(const std::string& text)
{
    // Stops waiting early if the app exits, and checks the text once more because the app may have
    // written it just before exiting.
    return TestEnvironment::waitUntil([&] { return says(text) || ended(); }, kHangMs) && says(text);
}

void AppRun::stop()
{
    // A child already reaped is left alone; otherwise the blocking wait reaps it, and status_
    // keeps whatever it held before.
    if (ended()) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string AppRun::output() const { return FileTest::readFile(log_); }
