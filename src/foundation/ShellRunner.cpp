#include "foundation/ShellRunner.h"

#include "foundation/MainThread.h"
#include "foundation/SharedInstances.h"
#include "foundation/Utf8.h"
#include "platform/AdminRunner.h"
#include "platform/SystemTools.h"

#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// %1 takes the command and %2 its trimmed output.
const QString commandFailedText = QStringLiteral("'%1' failed: %2");
const QString launchFailedText = QStringLiteral("Could not start '%1': %2.");

// Guards g_fake, which tests write through setFake() while worker threads read it in run().
std::mutex g_fakeMutex;
ShellRunner::Fake g_fake;

// Returns a copy, so the fake is called outside the lock and a concurrent setFake() cannot swap it
// mid-call.
ShellRunner::Fake currentFake()
{
    std::lock_guard lock(g_fakeMutex);
    return g_fake;
}

// Commands may wait for a long time (a password prompt has no time limit); they get threads of
// their own so they never starve the shared pool.
QThreadPool& commandPool()
{
    // A function-local static is initialised once even when threads race, and the pool is never
    // deleted here.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // A 33rd concurrent command waits in the queue until one of the 32 ends.
        p->setMaxThreadCount(32);
        return p;
    }();
    return *pool;
}

// Resets fd to -1, which the poll loop reads as closed and which makes a second call do nothing.
void closeFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what is available; false at end of file or on an error.
bool drain(int fd, std::string& into)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Only EAGAIN returns true: the pipe is empty but still open, so poll waits again. This
        // relies on the read ends being made non-blocking after the spawn, while a read of 0 (all
        // writers closed) or any other error makes the caller close the pipe.
        return n < 0 && errno == EAGAIN;
    }
}

// Example: exit(3) gives 3 and death by SIGTERM (15) gives 143, while a waitpid failure other than
// EINTR gives 255.
int waitForChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 255;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

bool holdsNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Decodes as UTF-8 for QString's whitespace rules; callers pass text that has already been through
// utf8OrEmpty().
std::string trimmed(const std::string& text) { return QString::fromUtf8(text).trimmed().toStdString(); }
}  // namespace

// what_ is rebuilt on each call, so the pointer stays valid only until the next what() on the same
// object.
const char* ShellRunner::Error::what() const noexcept
{
    what_ = description().toStdString();
    return what_.c_str();
}

QString ShellRunner::CommandError::description() const
{
    return commandFailedText.arg(QString::fromStdString(command), QString::fromStdString(output));
}

QString ShellRunner::LaunchError::description() const
{
    // strerrordesc_np gives the untranslated description, or null for an unknown code, which
    // becomes "Unknown error".
    const char* reason = ::strerrordesc_np(errorCode);
    return launchFailedText.arg(QString::fromStdString(executable),
                                QString::fromUtf8(reason ? reason : "Unknown error"));
}

ShellRunner::Result ShellRunner::Result::success(std::string output)
{
    Result r;
    r.output_ = std::move(output);
    return r;
}

ShellRunner::Result ShellRunner::Result::failure(std::shared_ptr<const Error> error)
{
    Result r;
    r.error_ = std::move(error);
    return r;
}

// Only the two runner errors are turned into a failure; any other exception leaves capture()
// unchanged.
ShellRunner::Result ShellRunner::Result::capture(const std::function<std::string()>& body)
{
    try {
        return success(body());
    } catch (const CommandError& e) {
        return failure(std::make_shared<CommandError>(e));
    } catch (const LaunchError& e) {
        return failure(std::make_shared<LaunchError>(e));
    }
}

// Throws a copy with its concrete type, so a callback's catch (const CommandError&) behaves as it
// would around run().
std::string ShellRunner::Result::value() const
{
    if (const auto* e = commandError()) throw *e;
    if (const auto* e = dynamic_cast<const LaunchError*>(error_.get())) throw *e;
    return output_;
}

// The counter starts at 0. Non-blocking means stop() never waits, and close-on-exec keeps it out
// of children; if eventfd fails, fd_ is -1 and stop() only sets the flag.
ShellRunner::Stopper::Stopper() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ShellRunner::Stopper::~Stopper()
{
    if (fd_ >= 0) ::close(fd_);
}

void ShellRunner::Stopper::stop()
{
    stopped_.store(true);
    const uint64_t one = 1;
    if (fd_ >= 0 && ::write(fd_, &one, sizeof one) < 0) {
        // Only a counter already at its limit refuses; it wakes the run all the same.
    }
}

std::string ShellRunner::utf8OrEmpty(std::string bytes)
{
    if (!Utf8::isValid(bytes)) return {};
    return bytes;
}

ShellRunner::Exit ShellRunner::execute(const std::string& executable, const std::vector<std::string>& arguments,
                                       Stopper* stopper)
{
    return execute(executable, arguments, stopper, ExecuteOptions{});
}

ShellRunner::Exit ShellRunner::execute(const std::string& executable, const std::vector<std::string>& arguments,
                                       Stopper* stopper, const ExecuteOptions& options)
{
    // A NUL would silently cut an argument short; such a command is not the one asked for.
    if (holdsNul(executable) || std::any_of(arguments.begin(), arguments.end(), holdsNul))
        throw LaunchError(executable, EINVAL);

    // Both pipes are close-on-exec, so the child keeps only the copies that dup2 places on
    // descriptors 1 and 2.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw LaunchError(executable, errno);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        // Saved first because the close() calls below may overwrite errno.
        const int e = errno;
        ::close(out[0]);
        ::close(out[1]);
        throw LaunchError(executable, e);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // When merged, nothing in the child holds err's write end, so once the parent closes it the
    // err reader sees end of file on its first read.
    posix_spawn_file_actions_adddup2(&actions, options.mergeStreams ? out[1] : err[1], STDERR_FILENO);
    // The child starts with default signal handling and no blocked signals, whatever ours are
    // (an ignored SIGPIPE would otherwise be inherited).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // posix_spawn takes char*; the strings outlive the call, and argv[0] is the executable exactly
    // as given.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<char*> envp;
    // An inherited entry is dropped when its "NAME=" prefix equals an option's. For example,
    // "LANG=C" has its '=' at 4, so "LANG=en_US.UTF-8" is dropped but "LANGUAGE=de" is kept. An
    // option with no '=' replaces nothing, since no entry is longer than npos.
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const bool replaced = std::any_of(options.environment.begin(), options.environment.end(), [&](const std::string& o) {
            const size_t eq = o.find('=');
            return entry.size() > eq && entry.substr(0, eq + 1) == std::string_view(o).substr(0, eq + 1);
        });
        if (!replaced) envp.push_back(*e);
    }
    for (const std::string& o : options.environment) envp.push_back(const_cast<char*>(o.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    // The failure comes back as the return value, not in errno.
    const int spawnError = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write ends; otherwise the pipes could never report end of file.
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (spawnError != 0) {
        ::close(out[0]);
        ::close(err[0]);
        throw LaunchError(executable, spawnError);
    }

    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    // Knowing when the child itself ends lets a grandchild that keeps our pipes open not hold the
    // run forever; without pidfds the run waits for both pipes to close.
    int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

    Exit result;
    // Index 0 is stdout and 1 is stderr; sinks is parallel to readers.
    int readers[2] = {out[0], err[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    bool childEnded = false;
    bool stopHandled = false;
    // The loop ends once both pipes are closed, whether by end of file, a stop, or the drain after
    // the child ended.
    while (readers[0] >= 0 || readers[1] >= 0) {
        // Up to four descriptors; sources maps each poll slot to 0 or 1 for a pipe, 2 for the
        // pidfd, or 3 for the stop event.
        pollfd fds[4];
        int sources[4];
        nfds_t count = 0;
        for (int i = 0; i < 2; ++i)
            if (readers[i] >= 0) {
                fds[count] = {readers[i], POLLIN, 0};
                sources[count++] = i;
            }
        // exited is negative when pidfd_open failed; only the pipes can then end the loop.
        if (exited >= 0 && !childEnded) {
            fds[count] = {exited, POLLIN, 0};
            sources[count++] = 2;
        }
        // The eventfd is never read and stays readable once signalled, so it is polled only until
        // handled; otherwise poll would return at once forever.
        if (stopper && !stopHandled) {
            fds[count] = {stopper->eventDescriptor(), POLLIN, 0};
            sources[count++] = 3;
        }
        // On any other poll failure the loop gives up, and the code below still closes the pipes
        // and waits for the child.
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t k = 0; k < count; ++k) {
            // revents also carries POLLHUP and POLLERR; drain() then sees end of file or an error
            // and the pipe is closed.
            if (!fds[k].revents) continue;
            const int slot = sources[k];
            if (slot < 2) {
                if (!drain(readers[slot], *sinks[slot])) closeFd(readers[slot]);
            } else if (slot == 2) {
                childEnded = true;
            } else {
                stopHandled = true;
                // With both pipes closed the loop ends in this pass, and waitForChild then blocks
                // until the child has actually exited.
                closeFd(readers[0]);
                closeFd(readers[1]);
                ::kill(pid, SIGTERM);  // refused for a child that now runs as another user; the closed pipes stop it
            }
        }
        // A grandchild that still holds the pipes open loses anything it writes after this final
        // drain.
        if (childEnded) {
            // Everything the child wrote before it ended is in the pipes now.
            for (int i = 0; i < 2; ++i)
                if (readers[i] >= 0) {
                    drain(readers[i], *sinks[i]);
                    closeFd(readers[i]);
                }
        }
    }
    // Needed after the break above; on the normal path both are already -1.
    closeFd(readers[0]);
    closeFd(readers[1]);
    closeFd(exited);
    result.status = waitForChild(pid);
    return result;
}

// Example: status 1 with stderr "  No such file\n" throws CommandError(command, "No such file").
// Empty or non-UTF-8 stderr falls back to stdout, and a status-0 run with non-UTF-8 stdout returns
// "".
std::string ShellRunner::outputOrThrow(const std::string& command, const Exit& exit)
{
    std::string output = utf8OrEmpty(exit.out);
    if (exit.status == 0) return output;
    const std::string error = utf8OrEmpty(exit.err);
    throw CommandError(command, trimmed(error.empty() ? output : error));
}

std::string ShellRunner::run(const std::string& executable, const std::vector<std::string>& arguments,
                             Stopper* stopper)
{
    // The fake sees the executable as the caller named it, and value() rethrows the error it
    // returned.
    if (const Fake fake = currentFake()) return fake(executable, arguments).value();
    if (const SystemTools::StandIn standIn = SystemTools::standIn(executable)) return standIn(arguments);
    const std::string program = SystemTools::resolve(executable);
    // An empty resolution means the tool is not on this system.
    if (program.empty()) throw LaunchError(executable, ENOENT);
    return outputOrThrow(executable, execute(program, arguments, stopper));
}

void ShellRunner::dispatch(std::function<Result()> work, QObject* context, Callback done)
{
    MainThread::offMain(commandPool(), context, std::move(work), std::move(done));
}

void ShellRunner::runAsync(const std::string& executable, const std::vector<std::string>& arguments,
                           QObject* context, Callback done, std::shared_ptr<Stopper> stopper)
{
    // Copies executable, arguments and the Stopper pointer into the task, so they outlive the
    // caller's frame; the inner [&] runs synchronously inside it.
    dispatch([executable, arguments, stopper] {
        return Result::capture([&] { return run(executable, arguments, stopper.get()); });
    }, context, std::move(done));
}

std::string ShellRunner::runAsAdmin(const std::string& command) { return AdminRunner::held()->runShellLine(command); }

void ShellRunner::runAsAdminAsync(const std::string& command, QObject* context, Callback done)
{
    // The shared runner is picked on the calling thread; the worker only uses it.
    std::shared_ptr<AdminRunner> runner = AdminRunner::held();
    // The shared_ptr keeps this AdminRunner alive for the worker even if held() later returns
    // another.
    dispatch([runner, command] { return Result::capture([&] { return runner->runShellLine(command); }); },
             context, std::move(done));
}

std::string ShellRunner::shellQuote(std::string_view value)
{
    // Example: it's becomes 'it'\''s', where the quote closes, an escaped quote follows, and the
    // quote reopens.
    std::string quoted = "'";
    for (const char c : value) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string ShellRunner::adminScript(std::string_view command)
{
    std::string escaped;
    // Each character gains at most one backslash. Example: say "a\b" becomes say \"a\\b\".
    for (const char c : command) {
        if (c == '\\') escaped += '\\';
        if (c == '"') escaped += '\\';
        escaped += c;
    }
    return "do shell script \"" + escaped + "\" with administrator privileges";
}

void ShellRunner::setFake(Fake fake)
{
    std::lock_guard lock(g_fakeMutex);
    // A reset is registered only when a fake arrives where none was, so replacing a fake adds no
    // second reset; the reset itself runs later, outside this lock.
    const bool installing = static_cast<bool>(fake) && !g_fake;
    g_fake = std::move(fake);
    if (installing) SharedInstances::registerReset([] { setFake({}); });
}
