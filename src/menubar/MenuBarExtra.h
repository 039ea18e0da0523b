// The menu-bar extra as the Linux desktop offers it: a tray icon that shows the icon label's symbol
// and, when clicked, opens the panel beside it (beside the pointer when the tray does not say where
// the icon is), except during a Clean Mode session. Made by TarnbyApp while "showMenuBarWidget" is on; owns the icon, its label (and so
// the 30-s loop) and the panel. Main thread.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class MenuBarIconLabel;
class MenuBarWidgetView;
class ProcessMonitorService;
class QSystemTrayIcon;

class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    MenuBarExtra(ProcessMonitorService& monitor, std::function<void()> openMainWindow, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    QSystemTrayIcon& trayIcon() const { return *tray_; }
    MenuBarIconLabel& label() const { return *label_; }
    MenuBarWidgetView& panel() const { return *panel_; }

    // Opens the panel beside the icon; nothing while a Clean Mode session runs.
    void openPanel();

private:
    void showSymbol();

    MenuBarIconLabel* label_;
    QSystemTrayIcon* tray_;
    std::unique_ptr<MenuBarWidgetView> panel_;
};
