#include "menubar/MonitorRefreshLoop.h"

#include "startup/ProcessMonitorService.h"

MonitorRefreshLoop::MonitorRefreshLoop(ProcessMonitorService& monitor, double interval, QObject* parent)
    : QObject(parent), monitor_(monitor), interval_(interval)
{
}

MonitorRefreshLoop::~MonitorRefreshLoop() { wait_.cancel(); }

void MonitorRefreshLoop::start()
{
    if (running_) return;
    running_ = true;
    step(++run_);
}

void MonitorRefreshLoop::stop()
{
    if (!running_) return;
    running_ = false;
    ++run_;
    wait_.cancel();
}

void MonitorRefreshLoop::step(uint64_t run)
{
    if (sampleWhile_ && !sampleWhile_()) {
        waitThenStep(run);
        return;
    }
    // Another refresh in flight (the other loop, the refresh button) answers when it ends: the
    // wait starts then, as it would after a refresh of our own.
    monitor_.refresh(this, [this, run] {
        if (run == run_) waitThenStep(run);
    });
}

void MonitorRefreshLoop::waitThenStep(uint64_t run)
{
    wait_ = Clock::shared().schedule(interval_, this, [this, run] {
        if (run == run_) step(run);
    });
}
