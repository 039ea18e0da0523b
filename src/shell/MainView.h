// The main window's content once onboarding is over: the sidebar at the left and the screen of the
// selected module. Owns the navigation state and the window's keyboard shortcuts; a module's screen
// lives only while its module is selected, so leaving a module discards its view state.
//
// A screen gets the whole height of the content area, with the band the window's title strip lies
// over as its top contents margin: a screen's layout starts below the strip, while the background
// it paints over its whole rect (and any full-screen overlay) reaches under it.
#pragma once

#include "foundation/AppMode.h"
#include "kit/Motion.h"

#include <QPointer>
#include <memory>
#include <QWidget>

class AnimatedValue;
class KeyboardShortcutHandler;
class QGraphicsOpacityEffect;
#include "scan/ScanViewModel.h"
class SidebarScanButtons;
class SidebarVolumesBlock;
class Sidebar;
class QVBoxLayout;

class MainView : public QWidget {
    Q_OBJECT
public:
    static QColor contentBackground();

    // The view model can be given (tests); by default MainView makes its own and keeps it for
    // its life, so a scan goes on while other modules are shown.
    explicit MainView(std::unique_ptr<ScanViewModel> viewModel = nullptr, QWidget* parent = nullptr);
    ~MainView() override;

    ScanViewModel& viewModel() const { return *viewModel_; }

    AppMode appMode() const { return appMode_; }
    // Builds the new module's screen and discards the old one on the next turn of the event loop;
    // the same mode changes nothing. `animated`: the old screen fades into the new one along
    // moduleSwitchMotion(), as a click in the sidebar asks.
    void setAppMode(AppMode mode, bool animated = false);
    static Motion moduleSwitchMotion();
    QWidget* currentScreen() const { return screen_; }
    Sidebar* sidebar() const { return sidebar_; }
    // How far the sidebar and its divider are in: 1 in place, 0 gone out past the leading edge
    // (while a Clean Mode session runs), along the session change's motion.
    AnimatedValue* sidebarPresence() const { return sidebarPresence_; }

    // Scans the selected volume's mount point; nothing when no volume is selected.
    void scanSelectedVolume(bool asAdmin);

signals:
    void appModeChanged(AppMode mode);

private:
    void showScreen();
    void updateSidebarVisibility();
    void placeSidebar();
    void updateVolumes();
    void updateScanButtons();
    void observeMenuCommands();

    std::unique_ptr<ScanViewModel> viewModel_;
    SidebarVolumesBlock* volumesBlock_ = nullptr;
    SidebarScanButtons* scanButtons_ = nullptr;

    AppMode appMode_ = AppMode::dashboard;
    Sidebar* sidebar_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* sidebarSlot_ = nullptr;
    AnimatedValue* sidebarPresence_ = nullptr;
    QGraphicsOpacityEffect* sidebarFade_ = nullptr;
    QWidget* contentArea_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QPointer<QWidget> screen_;
    KeyboardShortcutHandler* shortcuts_ = nullptr;
};
