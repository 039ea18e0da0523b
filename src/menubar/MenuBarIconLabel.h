// The tray icon's picture: a drive, or a drive with a warning badge while the boot volume is low on
// space. Keeps the monitor fresh every 30 s for as long as it exists (the tray icon that shows it
// owns it), so the warning appears without the panel ever being opened; a tick at which
// `sampleWhile` says no (no tray shows the icon) samples nothing. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class MonitorRefreshLoop;
class ProcessMonitorService;

class MenuBarIconLabel : public QObject {
    Q_OBJECT
public:
    static constexpr double kRefreshInterval = 30.0;
    static inline const QString kSymbol = QStringLiteral("internaldrive");
    static inline const QString kLowDiskSymbol = QStringLiteral("externaldrive.fill.badge.exclamationmark");

    explicit MenuBarIconLabel(ProcessMonitorService& monitor, QObject* parent = nullptr,
                              std::function<bool()> sampleWhile = {});

    ProcessMonitorService& monitor() const { return monitor_; }
    const QString& symbolName() const { return symbol_; }
    const MonitorRefreshLoop& loop() const { return *loop_; }

signals:
    void symbolChanged(const QString& symbol);

private:
    void update();

    ProcessMonitorService& monitor_;
    MonitorRefreshLoop* loop_;
    QString symbol_;
};
