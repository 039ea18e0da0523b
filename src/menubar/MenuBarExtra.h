// The menu-bar extra as the Linux desktop offers it: a tray icon that shows the icon label's symbol
// and, when clicked, opens the panel beside it (beside the pointer when the tray does not say where
// the icon is), except during a Clean Mode session; its context menu opens the main window or quits.
// Made by TarnbyApp while "showMenuBarWidget" is on; owns the icon, its label (and so the 30-s loop,
// which samples only while a tray is there to show the icon) and the panel. Main thread.
#pragma once

#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>

class MenuBarIconLabel;
class MenuBarWidgetView;
class ProcessMonitorService;
class QMenu;
class QSystemTrayIcon;

class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    static inline const QString kQuitTitle = QStringLiteral("Quit");

    // `trayAvailable` tells whether the desktop has a tray to show the icon in.
    MenuBarExtra(ProcessMonitorService& monitor, std::function<void()> openMainWindow, QObject* parent = nullptr,
                 std::function<bool()> trayAvailable = {});
    ~MenuBarExtra() override;

    QSystemTrayIcon& trayIcon() const { return *tray_; }
    MenuBarIconLabel& label() const { return *label_; }
    MenuBarWidgetView& panel() const { return *panel_; }
    QMenu& contextMenu() const { return *menu_; }

    // The tray's picture of `symbol`: a light glyph in a dark outline, since no tray tells an icon
    // the colour of the panel behind it.
    static QIcon iconFor(const QString& symbol);

    // Opens the panel beside the icon; nothing while a Clean Mode session runs.
    void openPanel();

private:
    void showSymbol();

    MenuBarIconLabel* label_;
    QSystemTrayIcon* tray_;
    std::unique_ptr<MenuBarWidgetView> panel_;
    std::unique_ptr<QMenu> menu_;
};
