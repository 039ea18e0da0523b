/*
 * Keeps one process-wide administrator runner behind g_mutex and hands out per-job wrappers around
 * it. On the main thread, held() installs a PkexecAdminRunner when none is set and wraps the
 * shared pointer in a JobRunner, so the job keeps that runner alive even after a reset. Off the
 * main thread it wraps nothing. Each JobRunner step checks for a quit before forwarding to the
 * runner.
 */
#include "platform/AdminRunner.h"

#include "foundation/AppLifetime.h"
#include "foundation/MainThread.h"
#include "foundation/SharedInstances.h"
#include "platform/PkexecAdminRunner.h"
#include "platform/SystemTools.h"

#include <cerrno>
#include <mutex>

namespace {
constexpr std::string_view userCanceledMark = "User canceled";
constexpr std::string_view cancelCodeMark = "-128";

std::mutex g_mutex;
std::shared_ptr<AdminRunner> g_shared;

// The reset callback is registered only while nothing is installed, so repeated setShared calls
// add no extra callbacks. After a reset, the next install registers a callback again.
void install(std::unique_ptr<AdminRunner> runner)
{
    // Called with g_mutex held.
    if (!g_shared) SharedInstances::registerReset([] {
        std::lock_guard lock(g_mutex);
        g_shared.reset();
    });
    g_shared = std::move(runner);
}

// What a job holds: the runner it took, which begins no step once the quit has begun.
class JobRunner final : public AdminRunner {
public:
    explicit JobRunner(std::shared_ptr<AdminRunner> runner) : runner_(std::move(runner)) {}

    std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                    ShellRunner::Stopper* stopper) override
    {
        // A null runner (one taken off the main thread) and a quit in progress both give
        // LaunchError with ECANCELED. The check runs before every step, not once when the job
        // takes the runner.
        if (!runner_ || AppLifetime::isQuitting()) throw ShellRunner::LaunchError(executable, ECANCELED);
        return runner_->run(executable, arguments, stopper);
    }

private:
    std::shared_ptr<AdminRunner> runner_;
};
}  // namespace

std::string AdminRunner::runShellLine(const std::string& line)
{
    return run(SystemTools::resolve(SystemTools::shell), {"-c", line});
}

bool AdminRunner::isCancellation(std::string_view message)
{
    // Either mark alone is enough: cancelledText contains both, but so does any message that
    // merely contains "-128".
    return message.find(userCanceledMark) != std::string_view::npos ||
           message.find(cancelCodeMark) != std::string_view::npos;
}

std::shared_ptr<AdminRunner> AdminRunner::held()
{
    // A worker may run on after the end has reset the shared instances (AppLifetime.h).
    if (!MainThread::isMainThread()) return std::make_shared<JobRunner>(nullptr);
    std::lock_guard lock(g_mutex);
    if (!g_shared) install(std::make_unique<PkexecAdminRunner>());
    return std::make_shared<JobRunner>(g_shared);
}

void AdminRunner::setShared(std::unique_ptr<AdminRunner> runner)
{
    std::lock_guard lock(g_mutex);
    install(std::move(runner));
}
