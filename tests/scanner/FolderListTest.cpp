// The folder list on the real view model: header, order, hover, clicks, reveal and staging.
#include "ScannerTestSupport.h"
#include "support/ScanFixtures.h"

#include "foundation/Paths.h"
#include "kit/ResultToastModifier.h"
#include "scan/ScanViewModel.h"
#include "scanner/CompletedPhaseView.h"
#include "scanner/FolderRowList.h"
#include "scanner/LiveFolderTree.h"
#include "scanner/ScannerContentView.h"
#include "support/ManualClock.h"
#include "support/RecordingRevealer.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace {
// Collects the visible rows' node names in display order, so a whole ordering can be compared in
// one assertion.
std::vector<std::string> rowNames(const FolderRowList& list)
{
    std::vector<std::string> names;
    for (const FolderTreeRow& row : list.rows()) names.emplace_back(row.node().name());
    return names;
}

QPointF rowCenter(const FolderRowList& list, size_t index) { return list.rowRect(index).center(); }
}  // namespace

TEST(FolderList, HeaderFollowsTheFocus)
{
    ScanViewModel vm;
    LiveFolderTree panel(vm);
    panel.resize(280, 400);
    panel.show();
    // Before any scan there is no focused node, so the header shows "/", no size and no rows.
    EXPECT_EQ(panel.title(), QStringLiteral("/"));
    EXPECT_EQ(panel.sizeText(), QString());
    EXPECT_FALSE(panel.upButton()->isVisible());
    EXPECT_TRUE(panel.list()->rows().empty());

    const std::string root = makeTree(TestEnvironment::scratch("disk"), {{"big/a", 3000}, {"small/b", 20}});
    vm.startScan(root);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == ScanViewModel::ScanState::completed; }));
    // The title is the display form of the scanned folder's last path component.
    EXPECT_EQ(panel.title(), Paths::display(Paths::lastComponent(root)));
    // 3000 + 20 = 3020 bytes, and 3020 / 1024 ≈ 2.949, shown as "2.95 KB".
    EXPECT_EQ(panel.sizeText(), QStringLiteral("2.95 KB"));
    EXPECT_FALSE(panel.upButton()->isVisible());

    // Focusing a child brings up the up button; focusing the root again hides it.
    vm.drillDown(childNamed(*vm.rootNode(), "big"));
    EXPECT_EQ(panel.title(), QStringLiteral("big"));
    EXPECT_TRUE(panel.upButton()->isVisible());
    EXPECT_EQ(panel.upButton()->toolTip(), QStringLiteral("Go to parent folder"));
    QTest::mouseClick(panel.upButton(), Qt::LeftButton);
    EXPECT_EQ(vm.focusedNode(), vm.rootNode());
    EXPECT_FALSE(panel.upButton()->isVisible());
}

TEST(FolderList, RowsAreTheNonEmptyChildrenLargestFirst)
{
    ScanViewModel vm;
    LiveFolderTree panel(vm);
    // The folder's 28 bytes are the sum 5 + 9 + 0 + 5 + 9 of the children added below.
    FileNode folder = FileNode::create("f", "/data/f", true, 28);
    for (const auto& [name, size] : std::vector<std::pair<std::string, uint64_t>>{{"a", 5}, {"b", 9}, {"z", 0}, {"c", 5}, {"d", 9}})
        folder.addChild(name, false, size);
    vm.drillDown(folder);
    // The two 9s come before the two 5s, with b ahead of d and a ahead of c; z, at 0 bytes, gets
    // no row.
    EXPECT_EQ(rowNames(*panel.list()), (std::vector<std::string>{"b", "d", "a", "c"}));

    // All empty: no rows. A child that grows shows up at the next report.
    FileNode empty = FileNode::create("e", "/data/e", true, 0);
    FileNode grows = empty.addChild("grows", false, 0);
    vm.drillDown(empty);
    EXPECT_TRUE(panel.list()->rows().empty());
    grows.setSize(7);
    // A size change alone does not alter the rows; they are read from the children again only on
    // rebuild().
    panel.list()->rebuild();
    EXPECT_EQ(rowNames(*panel.list()), std::vector<std::string>{"grows"});
}

TEST(FolderList, PointerAndClicksReachTheViewModel)
{
    ScanViewModel vm;
    LiveFolderTree panel(vm);
    panel.resize(280, 400);
    panel.show();
    FileNode root = FileNode::create("r", "/data/r", true, 0);
    FileNode docs = addFolder(root, "docs", {300});
    FileNode file = root.addChild("movie.mov", false, 200);
    // The "__group__" path makes this a synthetic folder, which the clicks below show cannot be
    // opened.
    FileNode synthetic = root.addChild("group", "__group__", true, 0);
    synthetic.addChild("inside", false, 100);
    root.recalculateSize();
    vm.drillDown(root);
    FolderRowList* list = panel.list();
    QWidget* rows = list->viewport();
    // By size: docs 300, movie.mov 200, group 100 (its one 100-byte child).
    ASSERT_EQ(rowNames(*list), (std::vector<std::string>{"docs", "movie.mov", "group"}));

    // Hovering a row sets both hovered and selected; leaving clears only hovered, so the last
    // hovered row stays selected.
    pointAt(rows, rowCenter(*list, 0));
    EXPECT_EQ(vm.hoveredNode(), docs);
    EXPECT_EQ(vm.selectedNode(), docs);
    EXPECT_GT(list->rowRect(0).height(), list->rowRect(1).height());  // the hovered row shows its actions
    pointAt(rows, rowCenter(*list, 1));
    EXPECT_EQ(vm.hoveredNode(), file);
    EXPECT_EQ(vm.selectedNode(), file);
    leave(rows);
    EXPECT_FALSE(vm.hoveredNode());
    EXPECT_EQ(vm.selectedNode(), file);

    // A file is selected; a synthetic folder does not open; a folder opens and clears the selection.
    vm.setSelectedNode(std::nullopt);
    clickAt(rows, rowCenter(*list, 1));
    EXPECT_EQ(vm.selectedNode(), file);
    EXPECT_EQ(vm.focusedNode(), root);
    clickAt(rows, rowCenter(*list, 2));
    EXPECT_EQ(vm.focusedNode(), root);
    EXPECT_EQ(vm.selectedNode(), file);
    // Opening a folder moves the focus and clears the selection.
    clickAt(rows, rowCenter(*list, 0));
    EXPECT_EQ(vm.focusedNode(), docs);
    EXPECT_FALSE(vm.selectedNode());
}

TEST(FolderList, RevealAndStageActOnlyThroughTheirIcons)
{
    RecordingRevealer revealer;
    ScanViewModel vm;
    LiveFolderTree panel(vm);
    panel.resize(280, 400);
    panel.show();
    FileNode root = FileNode::create("r", "/data/r", true, 0);
    FileNode big = root.addChild("big.bin", false, 500);
    root.recalculateSize();
    vm.drillDown(root);
    FolderRowList* list = panel.list();
    pointAt(list->viewport(), rowCenter(*list, 0));
    // Action rects are taken after hovering, since the hovered row is taller; the bool matches the
    // row's marked-for-deletion state, as stage() below passes it.
    const auto actions = list->rows()[0].actions(list->rowRect(0), false);

    // Reveal gets the node's full path and leaves the focus where it was.
    clickAt(list->viewport(), actions.reveal.center());
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{"/data/r/big.bin"});
    EXPECT_EQ(vm.focusedNode(), root);

    std::vector<SafetyChecker::SafetyLevel> verdicts;
    QObject::connect(&panel, &LiveFolderTree::staged, [&](const SafetyChecker::SafetyLevel& v) { verdicts.push_back(v); });
    clickAt(list->viewport(), actions.trash.center());
    // After the first click the row is marked, so the second click uses the marked layout; both
    // clicks emit staged, yet the pending list holds the item once.
    clickAt(list->viewport(), list->rows()[0].actions(list->rowRect(0), true).trash.center());
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_EQ(verdicts[0].kind, SafetyChecker::SafetyLevel::Kind::safe);
    ASSERT_EQ(vm.deleteService().pendingItems().size(), 1u);  // twice, one entry
    EXPECT_EQ(vm.deleteService().pendingItems()[0], big);
    EXPECT_TRUE(big.markedForDeletion());
    // Neither trash click added a reveal.
    EXPECT_EQ(revealer.revealed.size(), 1u);
}

// A verdict other than safe shows its sentence as a toast over the screen; a blocked item is not
// staged, a warned one is.
TEST(FolderList, StagingVerdictsShowAsAToast)
{
    ManualClock clock;
    // The shared clock is manual, so the toast's hide delay runs only through clock.advance.
    Clock::setShared(&clock);
    const std::string disk = makeTree(TestEnvironment::scratch("disk"), {{"a", 10}});
    ScanViewModel vm;
    ScannerContentView screen(vm);
    screen.resize(980, 722);
    screen.show();
    vm.startScan(disk);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == ScanViewModel::ScanState::completed; }));
    auto* phase = qobject_cast<CompletedPhaseView*>(screen.presentationView());
    ASSERT_TRUE(phase);

    const std::string home = Paths::homeDirectory();
    FileNode root = FileNode::create("mixed", "/mixed", true, 0);
    FileNode system = root.addChild("Library", "/System/Library", false, 300);
    FileNode mail = root.addChild("x", home + "/Library/Mail/x", false, 200);
    FileNode plain = root.addChild("plain", disk + "/a", false, 100);
    root.recalculateSize();
    vm.drillDown(root);
    FolderRowList* list = phase->folderTree()->list();
    // Rows by size: 0 is the /System item (300), 1 the Mail item (200), 2 the plain file (100).
    ASSERT_EQ(list->rows().size(), 3u);
    ResultToastModifier* toast = screen.toast();
    EXPECT_FALSE(toast->visibleMessage());

    // Hovers the row first so its action icons are laid out, then clicks the trash icon in the
    // layout that fits the row's current marked state.
    auto stage = [&](size_t row) {
        pointAt(list->viewport(), rowCenter(*list, row));
        clickAt(list->viewport(), list->rows()[row].actions(list->rowRect(row), list->rows()[row].node().markedForDeletion()).trash.center());
    };
    stage(2);  // safe: no toast
    EXPECT_FALSE(toast->visibleMessage());
    EXPECT_TRUE(plain.markedForDeletion());

    stage(0);
    const auto blocked = SafetyChecker::check("/System/Library");
    ASSERT_EQ(blocked.kind, SafetyChecker::SafetyLevel::Kind::blocked);
    EXPECT_EQ(toast->visibleMessage(), blocked.message);
    EXPECT_EQ(toast->icon(), QStringLiteral("xmark.circle.fill"));
    // A blocked verdict shows the toast but leaves the item unmarked.
    EXPECT_FALSE(system.markedForDeletion());

    stage(1);
    const auto warned = SafetyChecker::check(home + "/Library/Mail/x");
    ASSERT_EQ(warned.kind, SafetyChecker::SafetyLevel::Kind::warning);
    EXPECT_EQ(toast->visibleMessage(), warned.message);
    EXPECT_EQ(toast->icon(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_TRUE(mail.markedForDeletion());
    // The same sentence twice in a row is shown anew: its hide delay starts over.
    stage(0);
    clock.advance(3.0);
    // Timeline: first showing at t=0, second at t=3; at t=6 the message is still up and at t=7 it
    // is gone, so the delay restarted at t=3 and lasts more than 3 s but at most 4 s.
    stage(0);
    clock.advance(3.0);
    EXPECT_EQ(toast->visibleMessage(), blocked.message);
    clock.advance(1.0);
    EXPECT_FALSE(toast->visibleMessage());
    EXPECT_EQ(vm.deleteService().pendingItems().size(), 2u);
    // Only the safe and warned items were staged, in the order they were staged; the blocked item
    // was clicked three times and never entered the list.
    EXPECT_EQ(vm.deleteService().pendingItems(), (std::vector<FileNode>{plain, mail}));
}
