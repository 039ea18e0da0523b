// The application: probes Full Disk Access once at launch, shows the onboarding screen or the main
// view in the one main window, and keeps the tray icon present while "showMenuBarWidget" is on.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class MainWindow;
#include <QSystemTrayIcon>

class TarnbyApp : public QObject {
    Q_OBJECT
public:
    static inline const QString kOnboardingCompletedKey = QStringLiteral("onboardingCompleted");

    TarnbyApp();
    ~TarnbyApp() override;

    // True when any of the four protected locations is readable.
    static bool checkFullDiskAccess();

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
    QSystemTrayIcon* trayIcon() const { return tray_; }

private:
    void showContent();
    void updateTray();

    bool hasFullDiskAccess_ = false;
    std::unique_ptr<MainWindow> window_;
    QPointer<QSystemTrayIcon> tray_;
};
