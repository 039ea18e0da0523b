/*
 * Runs posted jobs in order on a single detached thread, which the first post starts. The worker
 * and the thread share State through a shared_ptr, so the thread can outlive the worker; the
 * destructor only sets stopping, drops the queue and wakes the thread.
 */
#include "smartclean/CleanerWorker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {
// The walks run a little nicer than the window, so that painting keeps its turns on few cores.
constexpr int kWorkerNiceness = 5;
}

CleanerWorker::~CleanerWorker()
{
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->jobs.clear();
    state_->changed.notify_all();
}

void CleanerWorker::post(std::function<void()> job)
{
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    if (!state_->started) {
        state_->started = true;
        std::thread([state = state_] { run(state); }).detach();
    }
    state_->changed.notify_all();
}

void CleanerWorker::run(const std::shared_ptr<State>& state)
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kWorkerNiceness);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
            // Stopping is checked before the queue, so no queued job runs once the worker is gone.
            if (state->stopping) return;
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        // Run outside the lock so post() can queue more in the meantime.
        job();
    }
}
