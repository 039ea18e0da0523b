// Pages of Clean Mode: the intro with its reminder, the question before a session, the running
// session (frozen mid-hold) and the black screen idle and holding. Settings come from a temporary
// folder; no page locks the tool's input.
#include "ScreenshotPages.h"

#include "cleanmode/CleaningActiveView.h"
#include "cleanmode/CleaningIntroView.h"
#include "cleanmode/CleaningModeView.h"
#include "cleanmode/ScreenCleanActiveView.h"
#include "foundation/AppSettings.h"
#include "kit/SegmentedPills.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/WindowConfigurator.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace {
// Settings of a machine cleaned nine days ago with a weekly reminder.
AppSettings& settings()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", dir->filePath(QStringLiteral("config")).toUtf8());
        AppSettings& s = AppSettings::shared();
        s.setCleaningReminderDays(7);
        s.setLastPhysicalCleanDate(Clock::shared().now().addingSeconds(-9 * 86400.0 - 3600));
    }
    return AppSettings::shared();
}

// The main window on Clean Mode; `then` acts on its screen.
QWidget* window(const std::function<void(CleaningModeView&)>& then)
{
    settings();
    auto* window = new MainWindow;
    auto* view = new MainView;
    window->setContent(view);
    view->setAppMode(AppMode::cleaningMode);
    then(*qobject_cast<CleaningModeView*>(view->currentScreen()));
    return window;
}

// Bubbles of a session some seconds old, the same every time.
const std::vector<CleanBubble>& bubbles(int count)
{
    static std::vector<CleanBubble> list;
    QRandomGenerator random(24);
    const double now = Clock::shared().now().secondsSinceReferenceDate();
    list.clear();
    for (int i = 0; i < count; ++i) {
        CleanBubble b = CleanBubble::random(CleaningModeView::kBubbleScreenWidth, now, random);
        b.startTime = now - random.generateDouble() * b.riseDuration;
        list.push_back(b);
    }
    return list;
}
}  // namespace

SCREENSHOT_PAGE("cleanmode-intro", "Clean Mode's intro with the cleaning reminder and Screen Cleaning chosen",
                MainWindow::kDefaultSize, [] {
                    return window([](CleaningModeView& screen) { screen.setScreenCleanStyle(true); });
                });

SCREENSHOT_PAGE("cleanmode-confirm", "The question before a Clean Mode session", MainWindow::kDefaultSize, [] {
    return window([](CleaningModeView& screen) { screen.askToActivate(); });
});

SCREENSHOT_PAGE("cleanmode-active", "A keyboard cleaning session 40 % into the hold, bubbles frozen",
                MainWindow::kDefaultSize, [] {
                    settings();
                    // The window as a session shows it: no sidebar, the title strip over the view.
                    auto* window = new MainWindow;
                    auto* view = new CleaningActiveView;
                    view->setContentsMargins(0, WindowConfigurator::kTitleStripHeight, 0, 0);
                    view->setUnlock(CleaningUnlock::from(AppSettings::shared()));
                    view->setBubbles(&bubbles(40));
                    view->setHoldProgress(0.4, Motion::linear(0));
                    view->freezeAt(3.4);
                    window->setContent(view);
                    return window;
                });

SCREENSHOT_PAGE("cleanmode-black", "The black screen of a screen cleaning session, idle", MainWindow::kDefaultSize, [] {
    settings();
    auto* view = new ScreenCleanActiveView;
    view->setUnlock(CleaningUnlock::from(AppSettings::shared()));
    return view;
});

SCREENSHOT_PAGE("cleanmode-black-holding", "The black screen 40 % into the hold", MainWindow::kDefaultSize, [] {
    settings();
    auto* view = new ScreenCleanActiveView;
    view->setUnlock(CleaningUnlock::from(AppSettings::shared()));
    view->setHoldProgress(0.4);
    return view;
});
