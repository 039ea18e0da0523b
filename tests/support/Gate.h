// Holds worker threads (a faked command, a slow step) until the test opens it, so a test can keep
// work "running" for as long as it needs without sleeping. Open once; stays open.
#pragma once

#include <condition_variable>
#include <mutex>

class Gate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    // Waits until the gate is open.
    void pass()
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};
