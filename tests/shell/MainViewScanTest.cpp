/*
 * These tests drive a MainView over a generated one-volume machine, and once the whole TarnbyApp
 * window, to check how scans start and what the sidebar shows. Each test builds a Machine before
 * its view, so VolumeSource hands the view the fixture volumes. It then sends keys, clicks or
 * notifications and reads the view model's scan state, selection and focus. Real scans run over
 * the small tree, and waitUntil polls until they reach the state a test needs.
 */
#include "foundation/NotificationCenter.h"
#include "scan/ScanViewModel.h"
#include "platform/UserDefaults.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "shell/SidebarVolumes.h"
#include "support/FakeAdminRunner.h"
#include "support/TestEnvironment.h"
#include "support/ScanFixtures.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using State = ScanViewModel::ScanState;

namespace {
// A machine whose one volume "/" is a small generated folder, so real scans end quickly.
struct Machine {
    // The Machine keeps the volumes alive for the raw pointer given to VolumeSource::setShared.
    // Each test declares the Machine before its view, so the view is destroyed first.
    std::shared_ptr<FixtureVolumes> volumes = std::make_shared<FixtureVolumes>();
    std::string root;
    explicit Machine(bool withVolume = true)
    {
        // The tree holds 3000 + 10 bytes, which is the 3010 that the first test expects as the
        // root node's size.
        root = makeTree(TestEnvironment::scratch("disk"), {{"a/big.bin", 3000}, {"b.txt", 10}});
        // Without the volume the source stays empty, so the view starts with no selected volume.
        if (withVolume) volumes->put(root, "Disk", 100 * kGB, 40 * kGB);
        VolumeSource::setShared(volumes.get());
    }
};

// The default modifier makes press(view, Qt::Key_R) a Ctrl+R. processEvents then runs the events
// the key left pending before the caller reads any state.
void press(QWidget& w, int key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
{
    QTest::keyClick(&w, key, mods);
    QCoreApplication::processEvents();
}
}  // namespace

TEST(MainViewScan, ControlRScansTheSelectedVolumeFromAnyModule)
{
    Machine machine;
    MainView view;
    view.show();
    ASSERT_TRUE(view.viewModel().selectedVolume());
    // Switching away from the scanner first shows that the shortcut scans from another module; the
    // mode is checked to stay quarantine afterwards.
    view.setAppMode(AppMode::quarantine);
    press(view, Qt::Key_R);
    EXPECT_EQ(view.viewModel().scanState(), State::scanning);
    EXPECT_EQ(view.appMode(), AppMode(AppMode::quarantine));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view.viewModel().scanState() == State::completed; }));
    EXPECT_EQ(view.viewModel().scanResult()->rootNode.size(), 3010u);
}

TEST(MainViewScan, NothingHappensWithoutASelectedVolume)
{
    Machine machine(false);
    MainView view;
    view.show();
    EXPECT_FALSE(view.viewModel().selectedVolume());
    press(view, Qt::Key_R);
    // Both the shortcut and a direct admin-scan call are tried, and neither leaves idle.
    view.scanSelectedVolume(true);
    EXPECT_EQ(view.viewModel().scanState(), State::idle);
}

TEST(MainViewScan, ScannerDotLightsOnlyForANormalScanAndButtonsOnlyWhenCompleted)
{
    Machine machine;
    FakeAdminRunner& admin = FakeAdminRunner::install();  // no real password prompt
    MainView view;
    view.show();
    SidebarModeButton* scanner = view.sidebar()->modeButton(AppMode::scanner);
    auto* buttons = view.sidebar()->findChild<SidebarScanButtons*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_FALSE(buttons->isVisible());

    // false asks for a normal scan: the scanner dot lights at once, while the scan buttons stay
    // hidden until the scan completes.
    view.scanSelectedVolume(false);
    EXPECT_TRUE(scanner->showsActivityDot());
    EXPECT_FALSE(buttons->isVisible());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view.viewModel().scanState() == State::completed; }));
    EXPECT_FALSE(scanner->showsActivityDot());
    EXPECT_TRUE(buttons->isVisible());
    auto* block = view.sidebar()->findChild<SidebarVolumesBlock*>();
    EXPECT_NE(block->infoCard(), nullptr);

    admin.dismiss();
    // An admin scan lights no dot and keeps the buttons hidden, unlike the normal scan above.
    view.scanSelectedVolume(true);
    EXPECT_EQ(view.viewModel().scanState(), State::scanningAdmin);
    EXPECT_FALSE(scanner->showsActivityDot());
    EXPECT_FALSE(buttons->isVisible());
    // Waiting until the scan stops running, whatever its outcome, keeps the test from ending
    // mid-scan.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !view.viewModel().scanState().isRunning(); }));
}

TEST(MainViewScan, VolumeRowsSelectWithoutScanningAndFollowRefreshes)
{
    Machine machine;
    const std::string second = TestEnvironment::scratch("second");
    machine.volumes->put(second, "Second", 10 * kGB, 9 * kGB);
    MainView view;
    view.resize(1200, 900);
    view.show();
    auto* block = view.sidebar()->findChild<SidebarVolumesBlock*>();
    ASSERT_EQ(block->rows().size(), 2);
    SidebarVolumeRow* row = nullptr;
    // The row is found by mount point, so nothing rests on the order of the rows.
    for (SidebarVolumeRow* r : block->rows())
        if (r->volume().mountPoint == second) row = r;
    ASSERT_NE(row, nullptr);
    // A click selects the volume only: the scan state stays idle and the mode stays dashboard.
    QTest::mouseClick(row, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.viewModel().selectedVolume()->mountPoint, second);
    EXPECT_EQ(view.viewModel().scanState(), State::idle);
    EXPECT_EQ(view.appMode(), AppMode(AppMode::dashboard));

    // A refresh rebinds the selection to the fresh record, which stays highlighted.
    machine.volumes->put(second, "Second", 10 * kGB, 5 * kGB);
    NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    QCoreApplication::processEvents();
    // Counting highlighted rows makes both a lost selection and a second highlight fail. The free
    // size must be the new 5 GB.
    int highlighted = 0;
    for (SidebarVolumeRow* r : block->rows())
        if (r->isSelected()) {
            ++highlighted;
            EXPECT_EQ(r->volume().freeSize, 5 * kGB);
        }
    EXPECT_EQ(highlighted, 1);
}

TEST(MainViewScan, MenuCommandsAct)
{
    Machine machine;
    MainView view;
    view.show();
    // The scan state is checked right after the post, so the rescan must start the scan before
    // post returns.
    NotificationCenter::shared().post(Notifications::rescan);
    EXPECT_EQ(view.viewModel().scanState(), State::scanning);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view.viewModel().scanState() == State::completed; }));

    const FileNode root = *view.viewModel().rootNode();
    FileNode folder;
    // The last directory child wins; the tree has one folder, "a".
    for (FileNode c : root.children())
        if (c.isDirectory()) folder = c;
    view.viewModel().drillDown(folder);
    EXPECT_EQ(*view.viewModel().focusedNode(), folder);
    // From "a", going up one level and going to the root both land on the root node.
    NotificationCenter::shared().post(Notifications::navigateUp);
    EXPECT_EQ(*view.viewModel().focusedNode(), root);
    view.viewModel().drillDown(folder);
    NotificationCenter::shared().post(Notifications::navigateRoot);
    EXPECT_EQ(*view.viewModel().focusedNode(), root);
}

TEST(MainViewScan, ControlRInTheRealWindowNeverFiresTheMenuItem)
{
    Machine machine;
    UserDefaults::standard().set("onboardingCompleted", QVariant(true));
    TarnbyApp app;
    MainView* view = app.window().mainView();
    ASSERT_NE(view, nullptr);
    int menuPosts = 0;
    QObject context;
    // Counts every rescan post. Ctrl+R must start the scan with zero posts, while triggering the
    // menu item must post exactly once.
    NotificationCenter::shared().observe(Notifications::rescan, &context, [&] { ++menuPosts; });
    app.window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
    press(app.window(), Qt::Key_R);
    EXPECT_EQ(menuPosts, 0);
    EXPECT_EQ(view->viewModel().scanState(), State::scanning);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view->viewModel().scanState() == State::completed; }));

    // Chosen with the pointer, the item still posts (and the window rescans).
    app.window().scanMenu()->actions().at(1)->trigger();
    EXPECT_EQ(menuPosts, 1);
}
