// The application: probes Full Disk Access once at launch, shows the onboarding screen or the main
// view in the one main window, and keeps the tray icon present while "showMenuBarWidget" is on.
// While the tray shows the icon, closing the main window only hides it (the panel brings it back);
// without one, closing it quits. It also points the toolkit's own user settings (the folder
// dialog's history) at the program's settings folder. At its start it names the stores an earlier
// run as root left as root's, and how to give them back: in the log, and over the window.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class MainWindow;
class MenuBarExtra;
class RunningInstance;

class TarnbyApp : public QObject {
    Q_OBJECT
public:
    static inline const QString kOnboardingCompletedKey = QStringLiteral("onboardingCompleted");

    TarnbyApp();
    ~TarnbyApp() override;

    // What the start sets for the whole process once the QApplication exists and before any
    // window: C number texts, the program's names, its style and fonts.
    static void prepareProcess();

    // True when any of the four protected locations is readable; where none of them exists, whether
    // the home folder can be read (FullDiskAccess).
    static bool checkFullDiskAccess();
    // Where the toolkit keeps its user settings: beside the program's own ($XDG_CONFIG_HOME/tarnby).
    static void placeToolkitSettings();

    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    bool onboardingCompleted() const;
    // The onboarding screen's binding: true when either flag is; setting true completes onboarding.
    bool onboardingBinding() const { return hasFullDiskAccess_ || onboardingCompleted(); }
    void setOnboardingBinding(bool value);

    // The tray icon's presence follows the setting; a change through it stores the setting only when
    // it differs.
    bool menuBarInserted() const;
    void setMenuBarInserted(bool inserted);

    MainWindow& window() const { return *window_; }
    MenuBarExtra* menuBarExtra() const { return extra_.get(); }
    // Whether the desktop has a tray to show the icon in (tests replace the question).
    void setTrayAvailable(std::function<bool()> available) { trayAvailable_ = std::move(available); }
    // Shows, raises and activates the main window (the panel's "Open" button).
    void openMainWindow();
    // A second start over this home, handed over to `instance`, brings the main window forward.
    void follow(RunningInstance& instance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContent();
    void showLeftByRoot(const QString& text);
    void updateTray();

    bool hasFullDiskAccess_ = false;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<MenuBarExtra> extra_;
    std::function<bool()> trayAvailable_;
};
