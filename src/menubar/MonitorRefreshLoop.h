// Keeps the system monitor's figures fresh while something shows them: refreshes at once, waits the
// interval on Clock::shared() once the refresh is in, and goes again, until stopped (the tray
// icon's 30-s loop lives with the icon, the panel's 5-s loop only while the panel is shown).
// Stopping drops a wait or a refresh in flight. Owned by the view it serves; main thread.
#pragma once

#include "foundation/Clock.h"

#include <QObject>
#include <cstdint>
#include <functional>

class ProcessMonitorService;

class MonitorRefreshLoop : public QObject {
    Q_OBJECT
public:
    MonitorRefreshLoop(ProcessMonitorService& monitor, double interval, QObject* parent = nullptr);
    ~MonitorRefreshLoop() override;

    // Asked at every tick: while it answers false the tick refreshes nothing and only waits for the
    // next. Unset: every tick refreshes.
    void setSampleWhile(std::function<bool()> sampleWhile) { sampleWhile_ = std::move(sampleWhile); }

    // Starting a running loop changes nothing.
    void start();
    void stop();
    bool isRunning() const { return running_; }
    double interval() const { return interval_; }

private:
    void step(uint64_t run);
    void waitThenStep(uint64_t run);

    ProcessMonitorService& monitor_;
    double interval_;
    std::function<bool()> sampleWhile_;
    bool running_ = false;
    // Each start takes a new number; a refresh or wait of an older run ends there.
    uint64_t run_ = 0;
    ScheduledToken wait_;
};
