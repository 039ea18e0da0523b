// The scan view model on the event loop: volumes and their refresh, normal and administrator
// scans through the real scanner (and a fake administrator runner), stale scans, focus moves.
#include "support/ScanFixtures.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "scan/ScanViewModel.h"
#include "support/FakeAdminRunner.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

using State = ScanViewModel::ScanState;

// Lets gtest print a ScanState in failure messages. names is indexed by kind, so its order has to
// follow the order of the ScanState kinds. Only an error appends its message, in parentheses.
void PrintTo(const State& s, std::ostream* os)
{
    static const char* const names[] = {"error", "idle", "scanning", "scanningAdmin", "completed"};
    *os << names[s.kind];
    if (s.kind == State::error) *os << "(" << s.message.toStdString() << ")";
}

namespace {
// The helper path that every administrator scan in these tests is pointed at.
// AdministratorScanFailuresAreSilent checks that the runner was asked to execute exactly this
// path, with the scanned root as its one argument.
const std::string kHelper = "/usr/libexec/tarnby/tarnby_admin_helper";

class ScanViewModelTest : public ::testing::Test {
protected:
    // Runs before each test. It sets up two volumes with "/" first, leaving 300 GB used on "/"
    // (500 total minus 200 free) and 4 GB used on the stick. They are installed as the shared
    // source before any ScanViewModel is built, which makes the startup list and selection
    // predictable.
    void SetUp() override
    {
        volumes.put("/", "System", 500 * kGB, 200 * kGB);
        volumes.put("/media/usb", "Stick", 64 * kGB, 60 * kGB);
        VolumeSource::setShared(&volumes);
    }

    // Starts a scan and runs the event loop until it has ended.
    static void scanAndWait(ScanViewModel& vm, const std::string& path)
    {
        vm.startScan(path);
        // A fatal assertion inside this helper returns only from the helper, not from the calling
        // test.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !vm.scanState().isRunning(); }));
    }

    // Builds the administrator scanner with a helper locator that returns a fixed path, so the
    // executable handed to the runner is known in advance. The lambda captures helper by value, so
    // the path outlives this call.
    static std::unique_ptr<PrivilegedScanner> adminScanner(std::string helper = kHelper)
    {
        auto scanner = std::make_unique<PrivilegedScanner>();
        scanner->setHelperLocator([helper] { return helper; });
        return scanner;
    }

    // Owned by the fixture and changed by tests through put, remove and list.clear. Here a view
    // model picks up a change either by being built afterwards or by diskSpaceChanged being
    // posted.
    FixtureVolumes volumes;
};
}  // namespace

TEST_F(ScanViewModelTest, StartsIdleWithTheFirstVolumeSelected)
{
    ScanViewModel vm;
    ASSERT_EQ(vm.volumes().size(), 2u);
    EXPECT_EQ(vm.volumes()[0].mountPoint, "/");
    ASSERT_TRUE(vm.selectedVolume());
    EXPECT_EQ(*vm.selectedVolume(), vm.volumes()[0]);
    EXPECT_EQ(vm.scanState(), State::idle);
    EXPECT_FALSE(vm.rootNode() || vm.focusedNode() || vm.scanResult() || vm.errorMessage() || vm.isPaused());
    EXPECT_EQ(vm.scanTick(), 0u);

    // Clearing the list before building a second view model shows that the list is read at
    // construction. With no volumes, there is nothing to select.
    volumes.list.clear();
    ScanViewModel empty;
    EXPECT_TRUE(empty.volumes().empty());
    EXPECT_FALSE(empty.selectedVolume());
}

TEST_F(ScanViewModelTest, DiskSpaceChangedRefreshesTheListAndRebindsTheSelection)
{
    ScanViewModel vm;
    int volumeSignals = 0, selectionSignals = 0;
    QObject::connect(&vm, &ScanViewModel::volumesChanged, [&] { ++volumeSignals; });
    QObject::connect(&vm, &ScanViewModel::selectedVolumeChanged, [&] { ++selectionSignals; });
    // Selecting the stick emits selectedVolumeChanged once. The rebinding after the refresh below
    // brings the expected count to 2.
    vm.setSelectedVolume(vm.volumes()[1]);
    const QUuid oldId = vm.selectedVolume()->id;

    // Posted from another thread, as a deletion would: the refresh runs on the main thread.
    volumes.put("/media/usb", "Stick", 64 * kGB, 10 * kGB);
    // The join makes sure the post has happened before waiting. The refresh itself is observed
    // through volumesChanged, because it is applied on the main thread only once the event loop
    // runs.
    std::thread([] { NotificationCenter::shared().post(Notifications::diskSpaceChanged); }).join();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return volumeSignals == 1; }));
    ASSERT_EQ(vm.volumes().size(), 2u);
    ASSERT_TRUE(vm.selectedVolume());
    // The refresh builds new records, so the id differs even though the mount point is the same.
    // The selection still equals the new entry at index 1 and carries its new free size of 10 GB.
    EXPECT_NE(vm.selectedVolume()->id, oldId);
    EXPECT_EQ(*vm.selectedVolume(), vm.volumes()[1]);  // the fresh record, so its row stays highlighted
    EXPECT_EQ(vm.selectedVolume()->freeSize, 10 * kGB);
    EXPECT_EQ(selectionSignals, 2);

    // The selected mount went away: the first volume, as at start.
    volumes.remove("/media/usb");
    // Posted from the main thread, the refresh is checked straight away without running the event
    // loop, so here it takes effect during the post.
    NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    ASSERT_EQ(vm.volumes().size(), 1u);
    EXPECT_EQ(*vm.selectedVolume(), vm.volumes()[0]);

    // With no volumes left, the selection becomes empty rather than staying on a record that is no
    // longer listed.
    volumes.list.clear();
    NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    EXPECT_TRUE(vm.volumes().empty());
    EXPECT_FALSE(vm.selectedVolume());
}

// hiddenSpace is used space (total minus free) minus the scanned size, floored at zero. In the
// first case 500 - 200 = 300 GB is used and 300 - 250 = 50 GB is hidden. The answer is 0 when the
// tree equals or exceeds the used space, when no sizes are reported, or when free is at least
// total.
TEST_F(ScanViewModelTest, HiddenSpaceIsUsedSpaceTheTreeDoesNotAccountFor)
{
    struct Case {
        uint64_t total, free, scanned, hidden;
    };
    const Case cases[] = {
        {500 * kGB, 200 * kGB, 250 * kGB, 50 * kGB},
        {500 * kGB, 200 * kGB, 300 * kGB, 0},
        {500 * kGB, 200 * kGB, 350 * kGB, 0},  // a tree larger than the used space
        {0, 0, 10, 0},                          // a volume that reports no sizes
        {100, 100, 0, 0},
        {100, 150, 0, 0},
    };
    // The streamed values identify the failing case, since the cases carry no labels.
    for (const Case& c : cases)
        EXPECT_EQ(ScanViewModel::hiddenSpace(c.total, c.free, c.scanned), c.hidden)
            << c.total << " " << c.free << " " << c.scanned;
}

TEST_F(ScanViewModelTest, AScanOfAGeneratedTreeCompletesWithTheBiggestChildFirst)
{
    // The sizes add up to 10 + 3000 + 5000 + 700 + 1 = 8711 bytes. big holds 8000 across two
    // levels, which is why it sorts ahead of mid (700), small (10) and loose (1).
    const std::string root = makeTree(TestEnvironment::scratch("tree"), {{"small/a", 10},
                                                                        {"big/a", 3000},
                                                                        {"big/deeper/b", 5000},
                                                                        {"mid/a", 700},
                                                                        {"loose", 1}});
    ScanViewModel vm;
    std::vector<State> states;
    QObject::connect(&vm, &ScanViewModel::stateChanged, [&] { states.push_back(vm.scanState()); });
    int rootSignals = 0, focusSignals = 0;
    QObject::connect(&vm, &ScanViewModel::rootChanged, [&] { ++rootSignals; });
    QObject::connect(&vm, &ScanViewModel::focusChanged, [&](bool animated) {
        ++focusSignals;
        // Focus moves caused by a scan are reported without animation, unlike the drills in
        // DrillingFollowsItsGuards.
        EXPECT_FALSE(animated);
    });

    // Scanned below the startup volume: reported against the selected volume all the same.
    scanAndWait(vm, root);
    EXPECT_EQ(states, (std::vector<State>{State::scanning, State::completed}));
    ASSERT_TRUE(vm.rootNode());
    const FileNode tree = *vm.rootNode();
    EXPECT_EQ(tree.path(), root);
    EXPECT_EQ(tree.size(), 8711u);
    const auto children = tree.children().toVector();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0].name(), "big");
    EXPECT_EQ(children[1].name(), "mid");
    EXPECT_EQ(children[3].name(), "loose");
    EXPECT_EQ(vm.focusedNode(), tree);
    EXPECT_GE(rootSignals, 1);
    EXPECT_GE(focusSignals, 1);

    ASSERT_TRUE(vm.scanResult());
    const ScanResult& result = *vm.scanResult();
    EXPECT_EQ(result.rootNode, tree);
    EXPECT_EQ(result.diskInfo, *vm.selectedVolume());
    // "/" is the selected volume with 300 GB used, so the hidden space is 300 GB minus the 8711
    // scanned bytes.
    EXPECT_EQ(result.hiddenSpaceBytes, 300 * kGB - 8711);
    // The walk's final report is applied before the completion: its count is the result's.
    EXPECT_TRUE(vm.progress().isComplete);
    EXPECT_EQ(result.totalFilesScanned, vm.progress().filesScanned);
    // There are five folders (the root, small, big, big/deeper and mid), each counted twice, plus
    // five files, which gives 15.
    EXPECT_EQ(vm.progress().filesScanned, 2 * 5 + 5);  // folders on entering and leaving, and files
    EXPECT_GE(result.scanDuration, 0.0);
    EXPECT_GE(vm.scanTick(), 1u);
    EXPECT_FALSE(vm.errorMessage());
}

TEST_F(ScanViewModelTest, ANewScanLetsGoOfStagedAndHoveredNodesSoTheOldTreeIsFreed)
{
    const std::string first = makeTree(TestEnvironment::scratch("first"), {{"big/a", 3000}, {"small/b", 10}});
    const std::string second = makeTree(TestEnvironment::scratch("second"), {{"c", 5}});
    ScanViewModel vm;
    scanAndWait(vm, first);
    // A weak pointer watches the first tree without keeping it alive, so its expiry below shows
    // that nothing in the view model still holds it.
    std::weak_ptr<FileTree> oldTree = vm.rootNode()->sharedTree();
    {
        const FileNode big = vm.rootNode()->children().toVector().front();
        ASSERT_NE(vm.deleteService().stageForDeletion(big).kind, SafetyChecker::SafetyLevel::Kind::blocked);
        ASSERT_EQ(vm.deleteService().pendingItems().size(), 1u);
        // The pointer rests on a segment while the rescan is asked for from the keyboard.
        vm.setHoveredNode(big);
    }

    vm.startScan(second);
    // Staged items are dropped as soon as the new scan starts, before any of the walk has run.
    EXPECT_TRUE(vm.deleteService().pendingItems().empty());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    EXPECT_FALSE(vm.hoveredNode());
    // The expiry check relies on both the hovered node and the staged item having been released.
    EXPECT_TRUE(oldTree.expired());

    // Staging in the new tree holds until that tree is replaced in turn.
    vm.deleteService().stageForDeletion(vm.rootNode()->children().toVector().front());
    scanAndWait(vm, second);
    EXPECT_TRUE(vm.deleteService().pendingItems().empty());
}

TEST_F(ScanViewModelTest, WithoutASelectedVolumeTheScannedPathsVolumeIsUsedOrMadeUp)
{
    // With no volumes at all, the result's DiskInfo is built from the scanned path. It takes the
    // path's last component as the name, an Unknown file system and zero sizes, so no hidden space
    // can be derived.
    volumes.list.clear();
    const std::string root = makeTree(TestEnvironment::scratch("solo"), {{"f", 100}});
    ScanViewModel vm;
    scanAndWait(vm, root);
    ASSERT_TRUE(vm.scanResult());
    const DiskInfo& made = vm.scanResult()->diskInfo;
    EXPECT_EQ(made.mountPoint, root);
    EXPECT_EQ(made.name, QStringLiteral("solo"));
    EXPECT_EQ(made.fileSystem, QStringLiteral("Unknown"));
    EXPECT_EQ(made.totalSize, 0u);
    EXPECT_TRUE(made.isInternal);
    EXPECT_FALSE(made.isRemovable || made.volumeUUID);
    EXPECT_EQ(vm.scanResult()->hiddenSpaceBytes, 0u);

    // Once a volume is mounted exactly at the scanned root, it is used instead. 1000 - 400 = 600
    // bytes are used; minus the 100 scanned, that leaves 500 hidden.
    volumes.put(root, "Mounted", 1000, 400);
    scanAndWait(vm, root);
    EXPECT_EQ(vm.scanResult()->diskInfo.name, QStringLiteral("Mounted"));
    EXPECT_EQ(vm.scanResult()->hiddenSpaceBytes, 500u);
}

TEST_F(ScanViewModelTest, AFailedWalkShowsItsDescription)
{
    ScanViewModel vm;
    // An empty path makes the walk fail. The expected message has two spaces where the path would
    // go.
    scanAndWait(vm, "");
    const QString text = QStringLiteral("Failed to open  for scanning: No such file or directory");
    EXPECT_EQ(vm.scanState(), State::failed(text));
    EXPECT_EQ(vm.errorMessage(), text);

    // The next scan clears the message.
    vm.startScan(TestEnvironment::scratch("next"));
    // startScan clears the message and switches to scanning synchronously, before the event loop
    // runs.
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_EQ(vm.scanState(), State::scanning);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
}

TEST_F(ScanViewModelTest, RestartingDuringAScanPublishesNothingOfTheOldWalk)
{
    const std::string first = makeTree(TestEnvironment::scratch("first"), {{"a/1", 1}, {"a/2", 1}, {"b/1", 1}});
    const std::string second = makeTree(TestEnvironment::scratch("second"), {{"only", 42}});

    GateClock clock;
    // The scanner is driven by a gate clock, so the test decides how far the walk may get before
    // it is held.
    ScanViewModel vm(std::make_unique<DiskScanner>(&clock));
    OpenGateAtEnd guard{clock};
    std::vector<State> states;
    std::vector<std::string> roots;
    QObject::connect(&vm, &ScanViewModel::stateChanged, [&] { states.push_back(vm.scanState()); });
    QObject::connect(&vm, &ScanViewModel::progressChanged, [&] {
        if (vm.rootNode()) roots.push_back(vm.rootNode()->path());
    });

    // Three reports are let through, enough for the first partial tree to reach the view model.
    clock.allow(3);
    vm.startScan(first);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.rootNode().has_value(); }));
    // Two more reports are handed over but not applied before the restart.
    clock.allow(2);
    ASSERT_TRUE(clock.waitHeld());
    // Only what happens from the restart on is recorded.
    states.clear();
    roots.clear();

    vm.startScan(second);
    EXPECT_EQ(states, std::vector<State>{State::scanning});  // one change: no idle in between
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.scanState(), State::scanning);
    // The restart drops the old tree at once. The processEvents call above delivered the held-back
    // reports without bringing the tree back.
    EXPECT_FALSE(vm.rootNode());
    EXPECT_EQ(vm.scanTick(), 1u);

    clock.open();  // the old walk ends cancelled, then the new one runs
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    EXPECT_EQ(states, (std::vector<State>{State::scanning, State::completed}));
    EXPECT_FALSE(roots.empty());
    // Every progress report that came with a tree carried the second root, so no report of the
    // first walk was applied after the restart.
    for (const std::string& r : roots) EXPECT_EQ(r, second);
    EXPECT_EQ(vm.rootNode()->path(), second);
    EXPECT_EQ(vm.scanResult()->rootNode.size(), 42u);
}

TEST_F(ScanViewModelTest, AWalkReplacedBeforeItBeganStopsAtItsFirstReport)
{
    // Captures the scanner's log lines, so the walks started and completed can be counted.
    LogCapture logs;
    const std::string held = makeTree(TestEnvironment::scratch("held"), {{"a/1", 1}});
    const std::string skipped = makeTree(TestEnvironment::scratch("skipped"), {{"b/1", 1}, {"b/2", 1}, {"b/3", 1}});
    const std::string last = makeTree(TestEnvironment::scratch("last"), {{"c", 7}});
    GateClock clock;
    ScanViewModel vm(std::make_unique<DiskScanner>(&clock));
    OpenGateAtEnd guard{clock};
    vm.startScan(held);
    ASSERT_TRUE(clock.waitHeld());
    // The second walk waits behind the first, so the stop that replaces it comes before it starts
    // and its start clears the scanner's cancel flag.
    vm.startScan(skipped);
    vm.startScan(last);
    clock.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    EXPECT_EQ(vm.rootNode()->path(), last);
    const QStringList lines = logs.messages(QStringLiteral("com.tarnby.app.scanner"));
    // Each of the three walks logs its start, but only the last one runs to completion.
    EXPECT_EQ(lines.filter(QStringLiteral("Scan complete")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("Scan started")).size(), 3);
}

TEST_F(ScanViewModelTest, StoppingEndsInIdleAndTheStoppedWalkChangesNothingAfterwards)
{
    const std::string root = makeTree(TestEnvironment::scratch("t"), {{"a/1", 5}, {"a/2", 5}, {"b/1", 5}, {"b/2", 5}});
    GateClock clock;
    ScanViewModel vm(std::make_unique<DiskScanner>(&clock));
    OpenGateAtEnd guard{clock};
    clock.allow(3);
    vm.startScan(root);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.rootNode().has_value(); }));
    clock.allow(2);
    ASSERT_TRUE(clock.waitHeld());
    // Pausing sets both the view model's flag and the scanner's pause flag.
    vm.setPaused(true);
    EXPECT_TRUE(vm.isPaused());
    EXPECT_TRUE(vm.scanner().pauseFlag().value());

    const FileNode partial = *vm.rootNode();
    const uint64_t tick = vm.scanTick();
    // The partial tree and the tick are noted first, to show that the stop freezes them.
    vm.stopScan();
    EXPECT_EQ(vm.scanState(), State::idle);
    EXPECT_FALSE(vm.isPaused());
    EXPECT_FALSE(vm.scanner().pauseFlag().value());
    clock.open();
    // Walks run in order: once a later one has ended, the stopped walk has handed over everything.
    vm.scanner().scanAndWait(TestEnvironment::scratch("empty"));
    // processEvents delivers anything the stopped walk queued. None of it may change the state,
    // tree, tick or result.
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.scanState(), State::idle);
    EXPECT_EQ(vm.rootNode(), partial);  // the tree shown stays
    EXPECT_EQ(vm.scanTick(), tick);
    EXPECT_FALSE(vm.scanResult());
}

TEST_F(ScanViewModelTest, StopInTheCompletedStateOnlyClearsPause)
{
    ScanViewModel vm;
    scanAndWait(vm, makeTree(TestEnvironment::scratch("t"), {{"x", 3}}));
    const auto result = vm.scanResult();
    const auto root = vm.rootNode();
    int stateSignals = 0;
    QObject::connect(&vm, &ScanViewModel::stateChanged, [&] { ++stateSignals; });
    vm.setPaused(true);
    // After a completed scan, stop only clears pause and emits no state change.
    vm.stopScan();
    EXPECT_EQ(vm.scanState(), State::completed);
    EXPECT_FALSE(vm.isPaused());
    EXPECT_EQ(vm.rootNode(), root);
    EXPECT_EQ(vm.scanResult()->rootNode, result->rootNode);
    EXPECT_EQ(stateSignals, 0);
}

TEST_F(ScanViewModelTest, DrillingFollowsItsGuards)
{
    ScanViewModel vm;
    vm.drillUp();  // nothing focused: nothing happens
    EXPECT_FALSE(vm.focusedNode());

    scanAndWait(vm, makeTree(TestEnvironment::scratch("t"), {{"big/inner/f", 50}, {"file", 10}}));
    const FileNode root = *vm.rootNode();
    const FileNode big = childNamed(root, "big");
    const FileNode file = childNamed(root, "file");
    std::vector<bool> focusMoves;
    QObject::connect(&vm, &ScanViewModel::focusChanged, [&](bool animated) { focusMoves.push_back(animated); });

    // Each of these is refused: up at the root, down into a file, and down into a node named
    // __other__. None of them moves focus or emits focusChanged.
    vm.drillUp();  // at the root
    vm.drillDown(file);
    vm.drillDown(FileNode::create("__other__", "__other__", true, 0));
    EXPECT_EQ(vm.focusedNode(), root);
    EXPECT_TRUE(focusMoves.empty());

    vm.setSelectedNode(file);
    // A drill that is accepted clears the node selected in the current view.
    vm.drillDown(big);
    EXPECT_EQ(vm.focusedNode(), big);
    EXPECT_FALSE(vm.selectedNode());
    vm.drillDown(childNamed(big, "inner"));
    vm.drillUp();
    EXPECT_EQ(vm.focusedNode(), big);
    vm.drillUp();
    EXPECT_EQ(vm.focusedNode(), root);

    // A node outside the tree has no parent: up goes to the root.
    vm.drillDown(FileNode::create("elsewhere", "/elsewhere", true, 0));
    vm.drillUp();
    EXPECT_EQ(vm.focusedNode(), root);
    // There are six accepted moves: down to big, down to inner, up, up, down to elsewhere and up
    // again. Every drill is animated.
    EXPECT_EQ(focusMoves, std::vector<bool>(6, true));
}

TEST_F(ScanViewModelTest, AFolderFocusedDuringTheScanStaysFocusedUntilCompletion)
{
    const std::string root = makeTree(TestEnvironment::scratch("t"), {{"d/e/f", 1}, {"d/g", 1}, {"h", 1}});
    GateClock clock;
    ScanViewModel vm(std::make_unique<DiskScanner>(&clock));
    OpenGateAtEnd guard{clock};
    clock.allow(6);  // the first report, and the walk well inside "d"
    vm.startScan(root);
    ASSERT_TRUE(clock.waitHeld());
    // Waiting for the tick makes sure the reports let through have reached the view model before
    // focus is checked.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanTick() == 4; }));
    EXPECT_EQ(vm.focusedNode(), vm.rootNode());
    FileNode d;
    {
        // The walk thread can still be adding to this tree, so its children are read under the
        // tree's read lock.
        auto lock = vm.rootNode()->readLock();
        d = childNamed(*vm.rootNode(), "d");
    }
    ASSERT_TRUE(d.isValid());
    vm.drillDown(d);
    clock.allow(2);
    ASSERT_TRUE(clock.waitHeld());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanTick() == 6; }));
    // Two more reports during the walk leave the user's focus on d.
    EXPECT_EQ(vm.focusedNode(), d);
    clock.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    // Completion puts focus back on the root of the finished tree.
    EXPECT_EQ(vm.focusedNode(), vm.rootNode());
}

TEST_F(ScanViewModelTest, AdministratorScanFailuresAreSilent)
{
    // install() puts a fake runner in place, so each administrator run is recorded and its outcome
    // is scripted by dismiss, fail or succeed.
    FakeAdminRunner& runner = FakeAdminRunner::install();
    ScanViewModel vm(nullptr, adminScanner());

    // No tree: back to idle.
    runner.dismiss();
    vm.scanAsAdmin("/srv");
    EXPECT_EQ(vm.scanState(), State::scanningAdmin);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() != State::scanningAdmin; }));
    EXPECT_EQ(vm.scanState(), State::idle);
    // No error message is set, even though nothing was scanned.
    EXPECT_FALSE(vm.errorMessage());
    runner.fail("helper broke");
    vm.scanAsAdmin("/srv");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() != State::scanningAdmin; }));
    EXPECT_EQ(vm.scanState(), State::idle);

    // With a tree: back to completed, the previous result kept.
    const std::string root = makeTree(TestEnvironment::scratch("t"), {{"f", 9}});
    scanAndWait(vm, root);
    const FileNode before = vm.scanResult()->rootNode;
    runner.fail("helper broke");
    vm.scanAsAdmin(root);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() != State::scanningAdmin; }));
    EXPECT_EQ(vm.scanState(), State::completed);
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_EQ(vm.scanResult()->rootNode, before);
    EXPECT_EQ(vm.rootNode(), before);
    // Three administrator runs were made. The third got the helper path and the scanned root as
    // its only argument.
    EXPECT_EQ(runner.calls().size(), 3u);
    EXPECT_EQ(runner.calls()[2].executable, kHelper);
    EXPECT_EQ(runner.calls()[2].arguments, std::vector<std::string>{root});
}

TEST_F(ScanViewModelTest, AnAdministratorScanMergesIntoTheTreeShownAndCompletes)
{
    FakeAdminRunner& runner = FakeAdminRunner::install();
    ScanViewModel vm(nullptr, adminScanner());
    const std::string root = makeTree(TestEnvironment::scratch("t"), {{"f", 9}});
    scanAndWait(vm, root);
    const FileNode tree = *vm.rootNode();

    // The fake helper reports the root, f (9 bytes), a folder named locked, and locked/secret (100
    // bytes), one line each, with each line naming its parent.
    runner.succeed(helperLine(root, 0, true, Paths::parentPath(root)) + "\n" + helperLine(root + "/f", 9, false, root) +
                   "\n" + helperLine(root + "/locked", 0, true, root) + "\n" +
                   helperLine(root + "/locked/secret", 100, false, root + "/locked") + "\n");
    vm.scanAsAdmin(root);
    EXPECT_EQ(vm.rootNode(), tree);  // the tree stays shown while the administrator scan runs
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == State::completed; }));
    EXPECT_EQ(vm.rootNode(), tree);
    // The merge changes the shown tree in place: 9 + 100 = 109 bytes. locked, which the normal
    // scan never saw, now holds 100.
    EXPECT_EQ(tree.size(), 109u);
    EXPECT_EQ(childNamed(tree, "locked").size(), 100u);
    // Only the two lines not marked as folders, f and secret, are counted.
    EXPECT_EQ(vm.scanResult()->totalFilesScanned, 2);
    EXPECT_EQ(vm.focusedNode(), tree);
}

TEST_F(ScanViewModelTest, AnAdministratorRunnerThatCannotStartIsAnError)
{
    // runForReal makes the fake actually launch the helper. This test writes nothing at the helper
    // path under the scratch folder, so the start fails.
    FakeAdminRunner::install().runForReal();
    ScanViewModel vm(nullptr, adminScanner(TestEnvironment::scratch("no") + "/helper"));
    vm.scanAsAdmin("/srv");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() != State::scanningAdmin; }));
    // Unlike a dismissal or a helper failure, a runner that cannot start is shown as an error, and
    // its text mentions the helper.
    ASSERT_EQ(vm.scanState().kind, State::error);
    EXPECT_TRUE(vm.scanState().message.contains(QStringLiteral("helper")));
    EXPECT_EQ(vm.errorMessage(), vm.scanState().message);
}

TEST_F(ScanViewModelTest, StoppingAnAdministratorScanEndsInIdleAlsoWithATree)
{
    FakeAdminRunner& runner = FakeAdminRunner::install();
    ScanViewModel vm(nullptr, adminScanner());
    const std::string root = makeTree(TestEnvironment::scratch("t"), {{"f", 9}});
    scanAndWait(vm, root);
    runner.succeed("");
    vm.scanAsAdmin(root);
    // Stopped right after starting, the administrator scan ends in idle even though a completed
    // tree was shown before it.
    vm.stopScan();
    EXPECT_EQ(vm.scanState(), State::idle);
    // Once the privileged scanner has finished, processEvents delivers whatever it queued. The
    // state must stay idle.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !vm.privilegedScanner().isRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.scanState(), State::idle);
}
