#include "cleanmode/CleaningSessionState.h"
#include "foundation/ActivityTracker.h"
#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "kit/PulsingDot.h"
#include "kit/SystemColors.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "kit/PaintedButton.h"
#include "foundation/ShellRunner.h"
#include "onboarding/OnboardingView.h"
#include "platform/FullDiskAccess.h"
#include "platform/RunningInstance.h"
#include "platform/UserDefaults.h"
#include "quarantine/QuarantineView.h"
#include "shell/KeyboardShortcutHandler.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "shell/SidebarVolumes.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/MenuBarIconLabel.h"
#include "menubar/MonitorRefreshLoop.h"
#include "shell/TarnbyApp.h"
#include "shell/WindowConfigurator.h"
#include "startup/StartupItemsService.h"
#include "startup/StartupItemsView.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(KeyboardShortcuts, KeyTable)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;  // nullptr: passes through
        std::optional<AppMode::Case> mode;
    } cases[] = {
        {Qt::Key_0, Qt::ControlModifier, "0", AppMode::dashboard},
        {Qt::Key_1, Qt::ControlModifier, "1", AppMode::scanner},
        {Qt::Key_2, Qt::ControlModifier, "2", AppMode::cleaner},
        {Qt::Key_3, Qt::ControlModifier, "3", AppMode::uninstaller},
        {Qt::Key_4, Qt::ControlModifier, "4", AppMode::duplicates},
        {Qt::Key_5, Qt::ControlModifier, "5", AppMode::quarantine},
        {Qt::Key_Comma, Qt::ControlModifier, ",", AppMode::settings},
        {Qt::Key_R, Qt::ControlModifier, "r", std::nullopt},
        {Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, "1", AppMode::scanner},  // only Control counts
        {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, nullptr, std::nullopt},
        {Qt::Key_6, Qt::ControlModifier, nullptr, std::nullopt},
        {Qt::Key_S, Qt::ControlModifier, nullptr, std::nullopt},
        {Qt::Key_1, Qt::NoModifier, nullptr, std::nullopt},
        {Qt::Key_R, Qt::NoModifier, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.mods);
        const auto key = KeyboardShortcutHandler::shortcutKey(event);
        if (!c.text) {
            EXPECT_FALSE(key) << c.key;
            continue;
        }
        ASSERT_TRUE(key) << c.key;
        EXPECT_EQ(*key, QString::fromLatin1(c.text));
        const auto mode = KeyboardShortcutHandler::modeForKey(*key);
        EXPECT_EQ(mode.has_value(), c.mode.has_value());
        if (mode && c.mode) {
            EXPECT_EQ(mode->value(), *c.mode);
        }
    }
}

TEST(KeyboardShortcuts, ControlRRescansOnceAndNeverReachesTheMenuItem)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    int rescans = 0, menuFired = 0;
    std::vector<AppMode> modes;
    KeyboardShortcutHandler handler([&](AppMode m) { modes.push_back(m); }, [&] { ++rescans; });
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    action->setShortcutContext(Qt::ApplicationShortcut);
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++menuFired; });
    window.show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(rescans, 1);
    EXPECT_EQ(menuFired, 0);

    QTest::keyClick(field, Qt::Key_3, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0], AppMode(AppMode::uninstaller));

    // Keys that are not shortcuts go on to the focused field and the menu.
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_1);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    EXPECT_EQ(rescans, 1);
}

TEST(MainView, SwitchingModulesBuildsAFreshScreen)
{
    MainView view;
    EXPECT_EQ(view.appMode(), AppMode(AppMode::dashboard));
    QPointer<QWidget> first = view.currentScreen();
    ASSERT_TRUE(first);
    view.setAppMode(AppMode::dashboard);  // the same mode changes nothing
    EXPECT_EQ(view.currentScreen(), first.data());

    view.setAppMode(AppMode::largeFiles);
    QPointer<QWidget> large = view.currentScreen();
    view.setAppMode(AppMode::dashboard);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(large.isNull());
    EXPECT_NE(view.currentScreen(), nullptr);
}

TEST(MainView, AButtonThatSwitchesModulesOutlivesItsClick)
{
    // A quick action or a tip inside a screen switches modules from its own click handler.
    MainView view;
    view.show();
    QPointer<QWidget> dashboard = view.currentScreen();
    QPointer<QPushButton> button = new QPushButton(QStringLiteral("Open Space Scanner"), dashboard);
    button->show();
    bool aliveAfterSwitch = false;
    QObject::connect(button, &QPushButton::clicked, [&] {
        view.setAppMode(AppMode::scanner);
        aliveAfterSwitch = !button.isNull() && button->text() == QStringLiteral("Open Space Scanner");
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(aliveAfterSwitch);
    EXPECT_EQ(view.appMode(), AppMode(AppMode::scanner));
    EXPECT_NE(view.currentScreen(), dashboard.data());
    EXPECT_FALSE(dashboard->isVisible());
    // Gone once the click has returned to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dashboard.isNull());
    EXPECT_TRUE(button.isNull());
}

TEST(MainWindow, TheContentFillAndScreenBackgroundsReachUnderTheTitleStrip)
{
    MainWindow window;
    window.setContent(new QWidget);  // draws nothing: the fill shows
    window.show();
    auto pixel = [&window](int x, int y) { return window.grab().toImage().pixelColor(x, y).rgb(); };
    EXPECT_EQ(pixel(window.width() / 2, window.height() / 2), MainWindow::contentBackground().rgb());

    auto* view = new MainView;
    window.setContent(view);
    view->setAppMode(AppMode::quarantine);
    QCoreApplication::processEvents();
    QWidget* screen = view->currentScreen();
    EXPECT_EQ(screen->geometry().top(), 0);
    EXPECT_EQ(screen->contentsMargins().top(), WindowConfigurator::kTitleStripHeight);
    const QPoint band = screen->mapTo(&window, QPoint(screen->width() / 2, WindowConfigurator::kTitleStripHeight / 2));
    EXPECT_EQ(pixel(band.x(), band.y()), QuarantineView::background().rgb());
}

TEST(MainView, ACleanModeSessionRemovesTheSidebar)
{
    MainView view;
    view.show();
    EXPECT_TRUE(view.sidebar()->isVisible());
    CleaningSessionState::shared().setSessionActive(true);
    EXPECT_FALSE(view.sidebar()->isVisible());
    CleaningSessionState::shared().setSessionActive(false);
    EXPECT_TRUE(view.sidebar()->isVisible());
}

// A protected folder decides where one exists; where none does, the home folder's readability.
TEST(TarnbyApp, FullDiskAccessProbe)
{
    const std::string home = TestEnvironment::home();
    EXPECT_TRUE(TarnbyApp::checkFullDiskAccess());  // none exists: the home folder is readable
    TestEnvironment::writeFile(home + "/Library/Cookies/Cookies.binarycookies", "x");
    ::chmod(Paths::parentPath(home).c_str(), 0711);
    ::chmod(home.c_str(), 0755);
    ::chmod((home + "/Library").c_str(), 0755);
    ::chmod((home + "/Library/Cookies").c_str(), 0700);
    EXPECT_TRUE(TarnbyApp::checkFullDiskAccess());
    EXPECT_EQ(TestEnvironment::runUnprivileged([] { return !TarnbyApp::checkFullDiskAccess(); }), 0);
}

TEST(TarnbyApp, TheFolderDialogsHistoryLandsInTheProgramsSettingsFolder)
{
    const std::string config = TestEnvironment::home() + "/.config";
    ASSERT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), config);
    TarnbyApp app;
    {
        QFileDialog dialog(&app.window());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    }  // the dialog writes its history when it goes
    EXPECT_TRUE(Paths::exists(config + "/tarnby/QtProject.conf"));
    EXPECT_FALSE(Paths::exists(config + "/QtProject.conf"));
}

TEST(TarnbyApp, OnboardingBindingSwitchesToTheMainViewAndStoresCompletion)
{
    FullDiskAccess::setProbe([](const std::vector<std::string>&) { return false; });
    TarnbyApp app;
    ASSERT_FALSE(app.hasFullDiskAccess());
    auto* onboarding = qobject_cast<OnboardingView*>(app.window().content());
    ASSERT_NE(onboarding, nullptr);
    app.setOnboardingBinding(false);
    EXPECT_EQ(app.window().content(), onboarding);
    EXPECT_FALSE(UserDefaults::standard().contains("onboardingCompleted"));

    onboarding->continueButton()->click();
    EXPECT_NE(app.window().mainView(), nullptr);
    EXPECT_EQ(UserDefaults::standard().boolean("onboardingCompleted"), true);
    EXPECT_TRUE(app.onboardingBinding());
}

TEST(TarnbyApp, CompletedOnboardingOpensTheMainViewDirectly)
{
    UserDefaults::standard().set("onboardingCompleted", QVariant(true));
    TarnbyApp app;
    EXPECT_NE(app.window().mainView(), nullptr);
    EXPECT_EQ(app.window().size(), MainWindow::kDefaultSize);
    EXPECT_EQ(app.window().minimumSize(), MainWindow::kMinimumSize);
}

TEST(TarnbyApp, MenusPostTheirNotifications)
{
    TarnbyApp app;
    QStringList posted;
    QObject context;
    for (const QString& name : {Notifications::scanStartupDisk, Notifications::rescan, Notifications::navigateUp,
                                Notifications::navigateRoot})
        NotificationCenter::shared().observe(name, &context, [&posted, name] { posted << name; });
    QStringList texts;
    for (QMenu* menu : {app.window().scanMenu(), app.window().navigateMenu()})
        for (QAction* a : menu->actions()) {
            texts << a->text() + " " + a->shortcut().toString();
            a->trigger();
        }
    EXPECT_EQ(texts, (QStringList{"Scan Startup Disk Ctrl+Shift+S", "Rescan Ctrl+R", "Go Up Ctrl+Up",
                                  "Go to Root Ctrl+Shift+Up"}));
    EXPECT_EQ(posted, (QStringList{"scanStartupDisk", "rescan", "navigateUp", "navigateRoot"}));
}

TEST(MainWindow, FileMenuComesFirstAndItsKeysCloseAndQuitFromAnywhere)
{
    MainWindow window;
    window.setContent(new MainView);
    QStringList titles;
    for (QAction* menu : window.titleStrip()->menuBar()->actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"File", "Scan", "Navigate"}));
    QStringList items;
    for (QAction* a : window.fileMenu()->actions()) items << a->text() + " " + a->shortcut().toString();
    EXPECT_EQ(items, (QStringList{"Close Window Ctrl+W", "Quit Ctrl+Q"}));

    // Typed while a field deep inside the content has the focus.
    auto* field = new QLineEdit(window.content());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());

    // Quit ends the application's loop (not running in tests): the key reaches the item.
    int quits = 0;
    QObject::connect(window.fileMenu()->actions()[1], &QAction::triggered, [&quits] { ++quits; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

TEST(TarnbyApp, TrayFollowsTheSettingAndWritesOnlyChanges)
{
    TarnbyApp app;
    ASSERT_NE(app.menuBarExtra(), nullptr);
    EXPECT_TRUE(app.menuBarExtra()->label().loop().isRunning());
    app.setMenuBarInserted(true);  // equal: nothing written
    EXPECT_FALSE(UserDefaults::standard().contains("showMenuBarWidget"));
    app.setMenuBarInserted(false);
    EXPECT_EQ(UserDefaults::standard().boolean("showMenuBarWidget"), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(app.menuBarExtra(), nullptr);
}

// With the icon in a tray, closing the window hides it and the panel can bring it back; without
// a tray (none on the desktop, or the setting off) closing it quits.
TEST(TarnbyApp, ClosingTheWindowQuitsOnlyWithoutATrayIcon)
{
    UserDefaults::standard().set("onboardingCompleted", QVariant(true));
    const bool quitsBefore = QApplication::quitOnLastWindowClosed();
    struct Case {
        bool setting, trayAvailable, quits;
    };
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.setting << c.trayAvailable);
        AppSettings::shared().setShowMenuBarWidget(c.setting);
        TarnbyApp app;
        app.setTrayAvailable([&] { return c.trayAvailable; });
        app.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
        app.window().close();
        EXPECT_EQ(QApplication::quitOnLastWindowClosed(), c.quits);
        EXPECT_FALSE(app.window().isVisible());
        app.openMainWindow();
        EXPECT_TRUE(app.window().isVisible());
    }
    QApplication::setQuitOnLastWindowClosed(quitsBefore);
}

// A second start over this home, handed over to the running app, brings its main window forward:
// shown again when only the tray icon was left, no longer minimised, in front and active.
TEST(TarnbyApp, ASecondStartBringsTheMainWindowForward)
{
    using namespace std::chrono_literals;
    UserDefaults::standard().set("onboardingCompleted", QVariant(true));
    const bool quitsBefore = QApplication::quitOnLastWindowClosed();
    RunningInstance::Config config;
    config.home = TestEnvironment::home();
    config.dataFolder = TestEnvironment::home() + "/.local/share/MirelsCleaner";
    config.answerWithin = std::chrono::milliseconds(TestEnvironment::kHangMs);
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "closed to the tray icon");
        TarnbyApp app;
        app.setTrayAvailable([] { return true; });
        RunningInstance instance(config);
        ASSERT_EQ(instance.start(), RunningInstance::Start::running);
        app.follow(instance);
        app.window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
        // Another window in front of it.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        if (minimised) app.window().showMinimized();
        else app.window().close();
        ASSERT_TRUE(minimised ? app.window().isMinimized() : !app.window().isVisible());

        std::future<RunningInstance::Start> second =
            std::async(std::launch::async, [config] { return RunningInstance(config).start(); });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return second.wait_for(0s) == std::future_status::ready; }));
        EXPECT_EQ(second.get(), RunningInstance::Start::handedOver);
        EXPECT_TRUE(app.window().isVisible());
        EXPECT_FALSE(app.window().isMinimized());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&app.window()));
        EXPECT_EQ(QApplication::activeWindow(), &app.window());
    }
    QApplication::setQuitOnLastWindowClosed(quitsBefore);
}

TEST(WindowConfigurator, ConfiguresOnceAndFindsResizeEdges)
{
    QWidget a, b;
    WindowConfigurator c;
    c.configure(&a);
    c.configure(&b);
    EXPECT_TRUE(a.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(b.windowFlags() & Qt::FramelessWindowHint);
    const QSize size(100, 80);
    EXPECT_EQ(WindowConfigurator::edgesAt(size, {50, 40}), Qt::Edges());
    EXPECT_EQ(WindowConfigurator::edgesAt(size, {0, 0}), Qt::LeftEdge | Qt::TopEdge);
    EXPECT_EQ(WindowConfigurator::edgesAt(size, {99, 40}), Qt::RightEdge);
    EXPECT_EQ(WindowConfigurator::edgesAt(size, {50, 79}), Qt::BottomEdge);
}

TEST(Sidebar, ActivityDotsFollowTheRegistryAndNeverShowOnTheSelectedRow)
{
    bool scanning = false;
    Sidebar sidebar([&] { return scanning; });
    SidebarModeButton* clean = sidebar.modeButton(AppMode::cleaner);
    SidebarModeButton* dupes = sidebar.modeButton(AppMode::duplicates);
    SidebarModeButton* photos = sidebar.modeButton(AppMode::similarPhotos);
    EXPECT_FALSE(clean->showsActivityDot());

    ActivityTracker::shared().setActive("Smart Clean");
    ActivityTracker::shared().setActive("Similar Photos");
    EXPECT_TRUE(clean->showsActivityDot());
    EXPECT_FALSE(dupes->showsActivityDot());
    EXPECT_FALSE(photos->showsActivityDot());

    sidebar.setAppMode(AppMode::cleaner);
    EXPECT_FALSE(clean->showsActivityDot());
    EXPECT_TRUE(clean->showsSelectionDot());
    sidebar.setAppMode(AppMode::dashboard);
    EXPECT_TRUE(clean->showsActivityDot());

    ActivityTracker::shared().setInactive("Smart Clean");
    ActivityTracker::shared().setActive("Duplicates");
    EXPECT_FALSE(clean->showsActivityDot());
    EXPECT_TRUE(dupes->showsActivityDot());

    scanning = true;
    sidebar.refreshActivity();
    EXPECT_TRUE(sidebar.modeButton(AppMode::scanner)->showsActivityDot());
}

TEST(Sidebar, AccentsHeadersAndOrder)
{
    EXPECT_EQ(Sidebar::modeAccentColor(AppMode::scanner), ColorPalette::accent());
    EXPECT_EQ(Sidebar::modeAccentColor(AppMode::healthCheck), SystemColors::mint());
    const QColor grey = Sidebar::modeAccentColor(AppMode::settings);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_EQ(Sidebar::sectionHeaderText("Privacy & Care"), QStringLiteral("PRIVACY & CARE"));

    Sidebar sidebar([] { return false; });
    sidebar.resize(Sidebar::kWidth, 2000);
    sidebar.show();
    QCoreApplication::processEvents();
    // Rows are laid out in sidebar order, top to bottom.
    int lastY = -1;
    for (AppMode::NavSection s : AppMode::NavSection::allCases())
        for (AppMode m : s.modes()) {
            const int y = sidebar.modeButton(m)->mapTo(&sidebar, QPoint(0, 0)).y();
            EXPECT_GT(y, lastY) << m.rawValue().toStdString();
            lastY = y;
        }
}

TEST(Sidebar, ClickingARowSelectsItsModule)
{
    MainView view;
    view.resize(1200, 750);
    view.show();
    SidebarModeButton* quarantine = view.sidebar()->modeButton(AppMode::quarantine);
    QTest::mouseClick(quarantine, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(view.appMode(), AppMode(AppMode::quarantine));
    EXPECT_TRUE(quarantine->isSelected());
    EXPECT_FALSE(view.sidebar()->modeButton(AppMode::dashboard)->isSelected());
}

TEST(Sidebar, StartupOpensTheStartupManager)
{
    // No system command runs for the screen's appearance scan.
    ShellRunner::setFake([](const std::string&, const std::vector<std::string>&) { return ShellRunner::Result::success(""); });
    MainView view;
    view.resize(1200, 750);
    view.show();
    QTest::mouseClick(view.sidebar()->modeButton(AppMode::startupItems), Qt::LeftButton, {}, QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_NE(qobject_cast<StartupItemsView*>(view.currentScreen()), nullptr);
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return !StartupItemsService::shared().isScanning(); }));
}

namespace {
DiskInfo volume(const char* name, const char* mount, uint64_t total, uint64_t free)
{
    DiskInfo d;
    d.name = QString::fromLatin1(name);
    d.mountPoint = mount;
    d.totalSize = total;
    d.freeSize = free;
    return d;
}
}  // namespace

TEST(SidebarVolumes, UsageBarsAndSymbols)
{
    const struct {
        uint64_t total, free;
        double fraction;
        QColor color;
    } cases[] = {
        {1000, 100, 0.9, ColorPalette::warning()},   // exactly 90 % is still warning
        {1000, 99, 0.901, ColorPalette::danger()},
        {1000, 250, 0.75, ColorPalette::accent()},   // exactly 75 % is still accent
        {1000, 249, 0.751, ColorPalette::warning()},
        {0, 0, 0, ColorPalette::accent()},
        {100, 500, 0, ColorPalette::accent()},        // more free than total counts as unused
    };
    for (const auto& c : cases) {
        const double f = SidebarVolumeRow::usedFraction(volume("v", "/mnt/v", c.total, c.free));
        EXPECT_DOUBLE_EQ(f, c.fraction);
        EXPECT_EQ(SidebarVolumeRow::usageColor(f), c.color) << c.total << " " << c.free;
    }
    DiskInfo root = volume("Root", "/", 1, 1);
    root.isRemovable = true;
    root.isInternal = false;
    EXPECT_EQ(SidebarVolumeRow::driveSymbol(root), QStringLiteral("internaldrive.fill"));
    DiskInfo stick = volume("Stick", "/media/stick", 1, 1);
    stick.isRemovable = true;
    EXPECT_EQ(SidebarVolumeRow::driveSymbol(stick), QStringLiteral("externaldrive.fill"));
    stick.isRemovable = false;
    EXPECT_EQ(SidebarVolumeRow::driveSymbol(stick), QStringLiteral("internaldrive.fill"));
    stick.isInternal = false;
    EXPECT_EQ(SidebarVolumeRow::driveSymbol(stick), QStringLiteral("externaldrive.fill"));
}

TEST(SidebarVolumes, CardsFollowTheResult)
{
    SidebarVolumesBlock block;
    EXPECT_TRUE(block.rows().isEmpty());
    EXPECT_EQ(block.infoCard(), nullptr);

    const DiskInfo a = volume("A", "/", 100, 50), b = volume("B", "/mnt/b", 100, 50);
    ScanResult result;
    result.totalFilesScanned = 1234567;
    result.scanDuration = 2.5;
    block.update({a, b}, b, result);
    ASSERT_EQ(block.rows().size(), 2);
    int selected = 0;
    for (SidebarVolumeRow* row : block.rows()) selected += row->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    ASSERT_NE(block.infoCard(), nullptr);
    EXPECT_EQ(block.infoCard()->filesText(), QStringLiteral("1234567"));  // no grouping
    EXPECT_EQ(block.hiddenCard(), nullptr);

    // A selection whose id matches no row (an older reading) highlights nothing.
    result.hiddenSpaceBytes = 5;
    block.update({a, b}, volume("B", "/mnt/b", 100, 50), result);
    for (SidebarVolumeRow* row : block.rows()) EXPECT_FALSE(row->isSelected());
    EXPECT_NE(block.hiddenCard(), nullptr);

    std::optional<DiskInfo> clicked;
    QObject::connect(&block, &SidebarVolumesBlock::volumeClicked, [&](const DiskInfo& v) { clicked = v; });
    block.resize(196, 400);
    block.show();
    QTest::mouseClick(block.rows().at(0), Qt::LeftButton);
    ASSERT_TRUE(clicked);
}

TEST(Sidebar, TheActivityLightGrowsInAndShrinksAway)
{
    Sidebar sidebar([] { return false; });
    sidebar.show();
    SidebarModeButton* clean = sidebar.modeButton(AppMode::cleaner);
    auto dot = [&] { return clean->findChild<PulsingDot*>(); };
    ActivityTracker::shared().setActive("Smart Clean");
    ASSERT_NE(dot(), nullptr);
    EXPECT_LT(dot()->presence(), 0.5);  // starts small
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dot()->presence() > 0.99; }));

    ActivityTracker::shared().setInactive("Smart Clean");
    EXPECT_NE(dot(), nullptr);  // still shrinking
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return dot() == nullptr; }));
}
