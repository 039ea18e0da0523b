// A thread of its own that runs jobs one after another, for the Smart Clean walks and removals.
// Nobody ever waits for it: when its owner goes (the process quits, a test ends), the jobs not yet
// started are dropped and the thread ends after the job in hand. Jobs therefore hold everything
// they use by value. Owned by CleanerService; post() from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CleanerWorker {
public:
    CleanerWorker() = default;
    ~CleanerWorker();
    CleanerWorker(const CleanerWorker&) = delete;
    CleanerWorker& operator=(const CleanerWorker&) = delete;

    void post(std::function<void()> job);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
        bool started = false;
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};
