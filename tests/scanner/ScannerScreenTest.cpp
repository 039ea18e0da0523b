// The scanner screen on the real view model: its presentation through every scan state, the
// toolbar's status, Pause/Resume and Stop, retry and rescan, and the staging toast.
#include "ScannerTestSupport.h"
#include "support/ScanFixtures.h"

#include "foundation/ColorPalette.h"
#include "kit/ResultToastModifier.h"
#include "platform/FileRevealer.h"
#include "scan/ScanViewModel.h"
#include "scanner/AdminBadge.h"
#include "scanner/ChartToggleButton.h"
#include "scanner/ChartToolbar.h"
#include "scanner/CompletedPhaseView.h"
#include "scanner/CompletedStatsBar.h"
#include "scanner/FolderRowList.h"
#include "scanner/LiveFolderTree.h"
#include "scanner/LiveStatsBar.h"
#include "scanner/PlainSymbolButton.h"
#include "scanner/ScanErrorView.h"
#include "scanner/ScanInitializingView.h"
#include "scanner/ScanStatusIndicator.h"
#include "scanner/ScannerContentView.h"
#include "scanner/ScanningPhaseView.h"
#include "scanner/SunburstChart.h"
#include "scanner/TreemapView.h"
#include "scanner/VolumeCard.h"
#include "scanner/VolumePickerView.h"
#include "support/FakeAdminRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using State = ScanViewModel::ScanState;
using Presentation = ScannerContentView::Presentation;

namespace {
// Each test gets a fresh scratch tree registered as the only fixture volume, so the picker and the
// view model see just that disk unless a test adds more.
class ScannerScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sizes: big holds 4000 bytes, small 500, plus a 10-byte file at the top.
        tree = makeTree(TestEnvironment::scratch("disk"), {{"big/a", 3000}, {"big/b", 1000}, {"small/c", 500}, {"d.txt", 10}});
        volumes.put(tree, "Disk", 100 * kGB, 40 * kGB);
        // Volume lookups go to the fixture from here on, including the view models the tests
        // create.
        VolumeSource::setShared(&volumes);
    }

    // A privileged scanner whose helper locator always returns one fixed path, for the
    // administrator-scan step.
    static std::unique_ptr<PrivilegedScanner> adminScanner()
    {
        auto scanner = std::make_unique<PrivilegedScanner>();
        scanner->setHelperLocator([] { return std::string("/usr/libexec/tarnby/tarnby_admin_helper"); });
        return scanner;
    }

    // Returns the screen's current presentation view as T, or null when another kind of view is
    // showing, since qobject_cast yields null on a type mismatch.
    template <class T>
    static T* shown(ScannerContentView& screen)
    {
        return qobject_cast<T*>(screen.presentationView());
    }

    FixtureVolumes volumes;
    std::string tree;
};
}  // namespace

TEST_F(ScannerScreen, PresentationFollowsTheScanState)
{
    // The scanner advances only as far as the gate allows, which lets the test stop it before,
    // during and after its first report.
    GateClock gate;
    FakeAdminRunner& runner = FakeAdminRunner::install();
    ScanViewModel vm(std::make_unique<DiskScanner>(&gate), adminScanner());
    // Declared after vm, so it is destroyed before vm.
    OpenGateAtEnd guard{gate};
    ScannerContentView screen(vm);
    screen.resize(980, 722);
    screen.show();

    // Idle: the picker.
    ASSERT_TRUE(shown<VolumePickerView>(screen));
    EXPECT_EQ(screen.presentation(), Presentation::picker);

    // Scanning, before the first report: the live phase with the initializing view, no badge.
    vm.startScan(tree);
    auto* live = shown<ScanningPhaseView>(screen);
    ASSERT_TRUE(live);
    EXPECT_TRUE(qobject_cast<ScanInitializingView*>(live->chart()));
    EXPECT_FALSE(live->adminBadge()->isVisible());
    EXPECT_EQ(live->status()->text(), QStringLiteral("Scanning..."));
    EXPECT_TRUE(live->statsBar()->pauseButton()->isVisible());

    // The first report with a tree: the chart replaces the placeholder, in the same phase.
    gate.allow(3);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.rootNode().has_value(); }));
    EXPECT_EQ(shown<ScanningPhaseView>(screen), live);
    EXPECT_TRUE(qobject_cast<SunburstChart*>(live->chart()));

    // Completed: the results on the sunburst, whatever the live phase showed.
    live->setShowsSunburst(false);
    EXPECT_TRUE(qobject_cast<TreemapView*>(live->chart()));
    gate.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    auto* done = shown<CompletedPhaseView>(screen);
    ASSERT_TRUE(done);
    EXPECT_TRUE(qobject_cast<SunburstChart*>(done->chart()));
    EXPECT_TRUE(done->toolbar()->sunburstButton()->isActive());
    EXPECT_FALSE(done->toolbar()->treemapButton()->isActive());
    EXPECT_EQ(done->completionMark()->text(), QStringLiteral("Completed"));

    // An administrator scan keeps the tree on the chart and shows the badge; it cannot be paused.
    runner.succeed("");
    // The previous results stay on the chart while the administrator scan runs, and only Stop is
    // offered.
    vm.scanAsAdmin(tree);
    auto* admin = shown<ScanningPhaseView>(screen);
    ASSERT_TRUE(admin);
    EXPECT_TRUE(admin->adminBadge()->isVisible());
    EXPECT_TRUE(qobject_cast<SunburstChart*>(admin->chart()));
    EXPECT_FALSE(admin->statsBar()->pauseButton()->isVisible());
    EXPECT_TRUE(admin->statsBar()->stopButton()->isVisible());
    // Waits for the administrator scan to end so the next startScan begins from a state that is
    // not running.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !vm.scanState().isRunning(); }));

    // A failure: the error view with the failure's sentence.
    vm.startScan("");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState().kind == State::error; }));
    auto* error = shown<ScanErrorView>(screen);
    ASSERT_TRUE(error);
    EXPECT_EQ(screen.presentation(), Presentation::error);
    EXPECT_EQ(error->message(), vm.scanState().message);
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("Failed to open ")));
}

TEST_F(ScannerScreen, PauseResumeAndStop)
{
    GateClock gate;
    ScanViewModel vm(std::make_unique<DiskScanner>(&gate));
    OpenGateAtEnd guard{gate};
    ScannerContentView screen(vm);
    screen.show();
    gate.allow(3);
    vm.startScan(tree);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.rootNode().has_value(); }));
    auto* live = shown<ScanningPhaseView>(screen);
    ASSERT_TRUE(live);
    PlainSymbolButton* pause = live->statsBar()->pauseButton();

    // Each click flips the view model's pause and the scanner's pause flag together; the button
    // swaps its label and symbol, and the status dot turns to the warning color at 0.7 scale.
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_TRUE(vm.isPaused());
    EXPECT_TRUE(vm.scanner().pauseFlag().value());
    EXPECT_EQ(pause->text(), QStringLiteral("Resume"));
    EXPECT_EQ(pause->symbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(live->status()->text(), QStringLiteral("Paused"));
    EXPECT_EQ(live->status()->dotColor(), ColorPalette::warning());
    EXPECT_DOUBLE_EQ(live->status()->dotScale(), 0.7);

    QTest::mouseClick(pause, Qt::LeftButton);
    EXPECT_FALSE(vm.isPaused());
    EXPECT_FALSE(vm.scanner().pauseFlag().value());
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    EXPECT_EQ(live->status()->text(), QStringLiteral("Scanning..."));
    EXPECT_EQ(live->status()->dotColor(), ColorPalette::accent());

    // Stop while paused: back to the picker, unpaused.
    QTest::mouseClick(pause, Qt::LeftButton);
    // This Stop comes while paused: the state returns to idle and both pause values are cleared.
    QTest::mouseClick(live->statsBar()->stopButton(), Qt::LeftButton);
    EXPECT_EQ(vm.scanState(), State::idle);
    EXPECT_FALSE(vm.isPaused());
    EXPECT_FALSE(vm.scanner().pauseFlag().value());
    // Pending events are processed before the picker is expected back on screen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown<VolumePickerView>(screen));
}

TEST_F(ScannerScreen, RetryAndRescanScanTheSelectedVolume)
{
    ScanViewModel vm;
    ScannerContentView screen(vm);
    screen.show();
    vm.startScan("");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState().kind == State::error; }));

    // Without a selected volume Try Again changes nothing.
    vm.setSelectedVolume(std::nullopt);
    QTest::mouseClick(shown<ScanErrorView>(screen)->retryButton(), Qt::LeftButton);
    EXPECT_EQ(vm.scanState().kind, State::error);
    EXPECT_TRUE(shown<ScanErrorView>(screen));

    // With one it scans its mount point.
    vm.refreshVolumes();
    QTest::mouseClick(shown<ScanErrorView>(screen)->retryButton(), Qt::LeftButton);
    EXPECT_EQ(vm.scanState(), State::scanning);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    EXPECT_EQ(vm.rootNode()->path(), tree);

    // Rescan does the same from the results, and opens again on the sunburst.
    auto* done = shown<CompletedPhaseView>(screen);
    ASSERT_TRUE(done);
    done->setShowsSunburst(false);
    // A copy of the first root, to show that the rescan built a new tree.
    const FileNode first = *vm.rootNode();
    QTest::mouseClick(done->statsBar()->rescanButton(), Qt::LeftButton);
    EXPECT_EQ(vm.scanState(), State::scanning);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    EXPECT_NE(*vm.rootNode(), first);
    ASSERT_TRUE(shown<CompletedPhaseView>(screen));
    EXPECT_TRUE(qobject_cast<SunburstChart*>(shown<CompletedPhaseView>(screen)->chart()));

    // Without a selected volume, Rescan leaves the completed results as they are.
    vm.setSelectedVolume(std::nullopt);
    QTest::mouseClick(shown<CompletedPhaseView>(screen)->statsBar()->rescanButton(), Qt::LeftButton);
    EXPECT_EQ(vm.scanState(), State::completed);
}

TEST_F(ScannerScreen, ChoosingAVolumeCardScansIt)
{
    // A second fixture volume at "/"; the view model lists it first, so index 1 is the disk.
    volumes.put("/", "System", 500 * kGB, 200 * kGB);
    ScanViewModel vm;
    vm.setSelectedVolume(vm.volumes()[1]);
    ScannerContentView screen(vm);
    screen.show();
    auto cards = shown<VolumePickerView>(screen)->cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_FALSE(cards[0]->isSelected());  // "/" comes first; the selection is the disk
    EXPECT_TRUE(cards[1]->isSelected());
    // A card whose volume is already selected starts a scan all the same.
    QTest::mouseClick(cards[1], Qt::LeftButton);
    EXPECT_EQ(vm.scanState(), State::scanning);
    EXPECT_EQ(vm.selectedVolume()->mountPoint, tree);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    EXPECT_EQ(vm.rootNode()->path(), tree);
}
