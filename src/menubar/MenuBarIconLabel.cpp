/*
 * Picks the tray symbol from the monitor's disk-low state, recomputing it whenever the monitor or
 * the settings change. It emits symbolChanged only on a real change. The owned refresh loop is a
 * child of this object and starts in the constructor.
 */
#include "menubar/MenuBarIconLabel.h"

#include "foundation/AppSettings.h"
#include "menubar/MonitorRefreshLoop.h"
#include "startup/ProcessMonitorService.h"

MenuBarIconLabel::MenuBarIconLabel(ProcessMonitorService& monitor, QObject* parent, std::function<bool()> sampleWhile)
    : QObject(parent), monitor_(monitor), loop_(new MonitorRefreshLoop(monitor, kRefreshInterval, this))
{
    loop_->setSampleWhile(std::move(sampleWhile));
    symbol_ = monitor_.isDiskLow() ? kLowDiskSymbol : kSymbol;
    connect(&monitor_, &ProcessMonitorService::changed, this, &MenuBarIconLabel::update);
    // The threshold is a setting: moving it can make the disk low without a new figure.
    connect(&AppSettings::shared(), &AppSettings::changed, this, &MenuBarIconLabel::update);
    loop_->start();
}

void MenuBarIconLabel::update()
{
    const QString symbol = monitor_.isDiskLow() ? kLowDiskSymbol : kSymbol;
    // No signal when unchanged, so the tray icon is not rebuilt after every sample.
    if (symbol == symbol_) return;
    symbol_ = symbol;
    emit symbolChanged(symbol_);
}
