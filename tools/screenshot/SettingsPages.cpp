// Pages of the Settings module (each tab in the main window) and of the first-run screen. The
// Permissions pages answer the access probe themselves; nothing here writes a setting.
#include "ScreenshotPages.h"

#include "kit/PaintedButton.h"
#include "onboarding/OnboardingView.h"
#include "platform/FullDiskAccess.h"
#include "settings/CleanModeSettingsSection.h"
#include "settings/GeneralSettingsSection.h"
#include "settings/SettingsView.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
using Section = SettingsView::SettingsSection;

// Builds the main window on the Settings mode with the given tab selected, shows it, and processes
// events. For the General tab only, it waits until the tab stops reading its cache, or for at most
// 10,000 ms. It then runs the optional then hook on the shown view, so the hook can stage the tab,
// for example by clicking a button.
QWidget* settingsWindow(Section section, std::function<void(SettingsView&)> then = {})
{
    auto* window = new MainWindow;
    auto* main = new MainView;
    window->setContent(main);
    main->setAppMode(AppMode::settings);
    auto* view = qobject_cast<SettingsView*>(main->currentScreen());
    // The tab is chosen before the window is shown, so the page never shows the default tab first.
    view->selectSection(section);
    window->resize(MainWindow::kDefaultSize);
    window->show();
    QCoreApplication::processEvents();
    // This cast is null for every tab but General, so other tabs skip the wait. If the read hangs,
    // the timeout still returns a page with the cache read unfinished.
    if (auto* general = qobject_cast<GeneralSettingsSection*>(view->currentTab())) {
        QElapsedTimer timer;
        timer.start();
        while (general->isReadingCache() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The hook runs last, after showing and any cache wait, so it acts on a tab that is already
    // built.
    if (then) then(*view);
    return window;
}

// Replaces the Full Disk Access probe with one that ignores the paths it is given and always
// answers granted. Nothing in this file restores the real probe, so later pages in the same run
// get the same answer.
void answerProbe(bool granted)
{
    FullDiskAccess::setProbe([granted](const std::vector<std::string>&) { return granted; });
}

QWidget* onboardingAt(double seconds, bool checking)
{
    auto* window = new MainWindow;
    auto* view = new OnboardingView([](bool) {});
    window->setContent(view);
    window->resize(MainWindow::kDefaultSize);
    window->show();
    QCoreApplication::processEvents();
    view->freezeAt(seconds);
    if (checking) view->grantedButton()->click();
    return window;
}
}  // namespace

SCREENSHOT_PAGE("settings-general", "Settings: the General tab", MainWindow::kDefaultSize,
                [] { return settingsWindow(Section::general); });
SCREENSHOT_PAGE("settings-menubar", "Settings: the Menu Bar tab", MainWindow::kDefaultSize,
                [] { return settingsWindow(Section::menuBar); });
SCREENSHOT_PAGE("settings-quarantine", "Settings: the Quarantine tab", MainWindow::kDefaultSize,
                [] { return settingsWindow(Section::quarantine); });
SCREENSHOT_PAGE("settings-cleanmode", "Settings: the Clean Mode tab", MainWindow::kDefaultSize,
                [] { return settingsWindow(Section::cleanMode); });
SCREENSHOT_PAGE("settings-cleanmode-recording", "Settings: the Clean Mode tab waiting for a key", MainWindow::kDefaultSize, [] {
    return settingsWindow(Section::cleanMode, [](SettingsView& view) {
        // The cast relies on settingsWindow having selected the Clean Mode tab. Clicking its key
        // button leaves the tab waiting for a key.
        qobject_cast<CleanModeSettingsSection*>(view.currentTab())->keyButton()->click();
    });
});
SCREENSHOT_PAGE("settings-permissions", "Settings: the Permissions tab without Full Disk Access", MainWindow::kDefaultSize, [] {
    // The probe is set before settingsWindow builds the Permissions tab, so any access check the
    // tab makes while it is built or shown gets this answer.
    answerProbe(false);
    return settingsWindow(Section::permissions);
});
SCREENSHOT_PAGE("settings-permissions-granted", "Settings: the Permissions tab with Full Disk Access",
                MainWindow::kDefaultSize, [] {
                    answerProbe(true);
                    return settingsWindow(Section::permissions);
                });
SCREENSHOT_PAGE("settings-about", "Settings: the About tab", MainWindow::kDefaultSize,
                [] { return settingsWindow(Section::about); });

SCREENSHOT_PAGE("onboarding-start", "First run: the moment the screen appears", MainWindow::kDefaultSize,
                [] { return onboardingAt(0, false); });
SCREENSHOT_PAGE("onboarding", "First run: 1.5 s after it appeared", MainWindow::kDefaultSize,
                [] { return onboardingAt(1.5, false); });
SCREENSHOT_PAGE("onboarding-checking", "First run: checking access after \"I've Granted Access\"", MainWindow::kDefaultSize,
                [] { return onboardingAt(1.5, true); });
