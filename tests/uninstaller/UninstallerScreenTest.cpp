// The uninstaller screen over fixture applications: what it shows when, the search, selecting
// rows, the detail pane's controls, the confirmation's lines and the result banner on a manual
// clock. Clicks go through the widgets' own hit testing.
#include "UninstallerTestSupport.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "platform/FileRevealer.h"
#include "platform/InstalledAppSource.h"
#include "quarantine/QuarantineService.h"
#include "support/HeldElsewhere.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "uninstaller/AppDetailPanel.h"
#include "uninstaller/AppListPanel.h"
#include "uninstaller/AppUninstallerView.h"
#include "uninstaller/UninstallConfirmation.h"
#include "uninstaller/UninstallerResultBanner.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace UninstallerTest;

namespace {

// Records each path passed to reveal, in call order, so the menu test can compare them after
// triggering the menu's action; the test installs it through FileRevealer::setShared.
class RecordingRevealer : public FileRevealer {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};

// Each test gets a fresh Fixture with three bundles and their leftovers. The view is built lazily
// by screen(), so a test may change f (its sources or its quarantine store) before the first call
// and the view will see the change.
class UninstallerScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The result banner's four-second timeout is checked against clock.advance in the tests,
        // so the shared clock must point at this ManualClock before the view exists.
        Clock::setShared(&clock);
        // With animations off, the state read right after a click is final rather than partway
        // through an animation; TearDown turns them back on.
        AnimatedValue::setAnimationsEnabled(false);
        const std::string lib = f.home + "/Library";
        // Bundle sizes differ (5000, 3000, 100), so the apps' total and per-app amounts are
        // distinct. "Sketch Pad" carries a blank, which the search test relies on.
        makeBundle(f.applications, "Editor.app", "com.example.editor", 5000);
        makeBundle(f.applications, "Notes.app", "org.sample.jot", 3000);
        makeBundle(f.applications, "Sketch Pad.app", "com.example.sketch", 100);
        // Editor's three leftovers total 300 + 200 + 100 = 600 bytes. This is the "+ 600" in the
        // amount checks and the 3u in the selection checks.
        TestEnvironment::writeFile(lib + "/Caches/com.example.editor/a", std::string(300, 'a'));
        TestEnvironment::writeFile(lib + "/Application Support/Editor/b", std::string(200, 'b'));
        TestEnvironment::writeFile(lib + "/Preferences/com.example.editor.plist", std::string(100, 'c'));
        // Notes has exactly one leftover, so uninstalling it with its bundle reports "2 items
        // removed"; Sketch Pad has none.
        TestEnvironment::writeFile(lib + "/Caches/org.sample.jot/a", std::string(50, 'n'));
    }
    void TearDown() override
    {
        // The view is destroyed here, before animations are re-enabled and before f and clock go,
        // since it holds f's service.
        view.reset();
        AnimatedValue::setAnimationsEnabled(true);
    }

    // Builds the view on first use from f.service(). The 1000x700 size and show() give the panels
    // real geometry, so the rects handed to click are laid out and isVisible checks mean
    // something.
    AppUninstallerView& screen()
    {
        if (!view) {
            view = std::make_unique<AppUninstallerView>(f.service());
            view->resize(1000, 700);
            view->show();
        }
        return *view;
    }

    // Starts the scan and waits until the list is showing. An ASSERT failure here ends only this
    // helper, not the calling test.
    void scanned()
    {
        screen().startScan();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return screen().content() == AppUninstallerView::Content::list; }));
    }

    // An empty rect means the control is hidden or not laid out (the clear button's rect is null
    // once the search is empty), so clicking it would test nothing. The click lands at the center
    // and the widget's own hit testing decides what was pressed.
    static void click(QWidget* widget, const QRectF& rect)
    {
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(widget, Qt::LeftButton, {}, rect.center().toPoint());
    }

    // Presses the row of the app named `name` in the list.
    void pressRow(const QString& name)
    {
        // Row i of the list is filteredApps()[i], so only rows the current search shows can be
        // pressed. The rect is in viewport coordinates, hence the click on the viewport; the first
        // row with the name wins.
        const auto apps = screen().filteredApps();
        for (size_t i = 0; i < apps.size(); ++i) {
            if (apps[i]->name != name) continue;
            AppRowList* list = screen().listPanel()->list();
            return click(list->viewport(), list->rowRect(i));
        }
        FAIL() << "no row " << name.toStdString();
    }

    AppDetailPanel& detail()
    {
        // Checked with EXPECT because the helper must return a reference.
        EXPECT_TRUE(screen().detailPanel() && screen().detailPanel()->isVisible());
        return *screen().detailPanel();
    }

    // Declared before f and view, so it is destroyed after them.
    ManualClock clock;
    Fixture f;
    std::unique_ptr<AppUninstallerView> view;
};

}  // namespace

// Before the button is pressed the screen is empty. The scan's state and progress text are set
// within the click itself, and the detail pane only appears once a row is pressed.
TEST_F(UninstallerScreen, ShowsNothingUntilTheScanButtonAndThenTheList)
{
    AppUninstallerView& s = screen();
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.service().isScanning());
    EXPECT_EQ(s.content(), AppUninstallerView::Content::empty);
    EXPECT_FALSE(s.listPanel()->isVisible());

    // Checked straight after the click with no event processing, so the switch to scanning happens
    // synchronously.
    click(&s, s.scanButtonRect());
    EXPECT_EQ(s.content(), AppUninstallerView::Content::scanning);
    EXPECT_EQ(s.service().scanProgress(), "Scanning /Applications...");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return s.content() == AppUninstallerView::Content::list; }));
    EXPECT_TRUE(s.listPanel()->isVisible());
    EXPECT_EQ(s.listPanel()->summaryText(), "3 apps • " + ByteFormatter::format(s.totalAppsSize()));
    EXPECT_EQ(s.detailPanel(), nullptr);
}

// The total is read once before the loop: the summary's count follows the filter while its size
// stays the whole scan's.
TEST_F(UninstallerScreen, SearchFiltersByNameOrIdentifierAndKeepsTheSelection)
{
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Editor");
    const QString total = ByteFormatter::format(s.totalAppsSize());
    const struct {
        QString text;
        std::vector<QString> shown;
    } cases[] = {
        {"JOT", {"Notes"}},                        // only in the identifier, any case
        {"edit", {"Editor"}},
        {" ", {"Sketch Pad"}},                     // not trimmed
        {"zzz", {}},
        {"", {"Editor", "Notes", "Sketch Pad"}},
    };
    // "JOT" matches Notes only through org.sample.jot. A lone blank matches Sketch Pad only
    // because the text is not trimmed and only that name holds a blank.
    for (const auto& c : cases) {
        s.listPanel()->searchField()->setText(c.text);
        std::vector<QString> shown;
        for (const InstalledApp* app : s.filteredApps()) shown.push_back(app->name);
        EXPECT_EQ(shown, c.shown) << c.text.toStdString();
        EXPECT_EQ(s.listPanel()->summaryText(), QStringLiteral("%1 apps • %2").arg(c.shown.size()).arg(total));
        EXPECT_TRUE(s.listPanel()->isVisible());
        // The selected app stays in the pane even when the search hides it.
        EXPECT_EQ(detail().app().name, "Editor");
    }
    // The clear button only has a rect while the search holds text, so "no" is entered first.
    s.listPanel()->searchField()->setText("no");
    click(s.listPanel(), s.listPanel()->clearRect());
    EXPECT_EQ(s.state().searchText, "");
    EXPECT_TRUE(s.listPanel()->clearRect().isNull());
}

// Pressing a row reselects every leftover, even after the user has unticked some; includeAppBundle
// is one screen-wide flag that switching apps keeps.
TEST_F(UninstallerScreen, PressingARowChoosesAllItsLeftoversAgain)
{
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Editor");
    const InstalledApp editor = detail().app();
    ASSERT_EQ(editor.relatedPaths.size(), 3u);
    EXPECT_EQ(s.state().selectedFiles.size(), 3u);
    EXPECT_TRUE(s.isSelected(editor));

    // Untick the first leftover through its box, then press the row again.
    RelatedFileList* list = detail().list();
    // Unticking one of three leftovers is enough to turn the label back to "Select All".
    click(list->viewport(), list->checkboxRect(0));
    EXPECT_EQ(s.state().selectedFiles.count(editor.relatedPaths[0].path), 0u);
    EXPECT_EQ(detail().selectAllLabel(), "Select All");
    pressRow("Editor");
    EXPECT_EQ(s.state().selectedFiles.size(), 3u);

    // The include choice is kept across selections.
    click(&detail(), detail().includeRect());
    EXPECT_FALSE(s.state().includeAppBundle);
    pressRow("Notes");
    EXPECT_EQ(detail().app().name, "Notes");
    EXPECT_FALSE(s.state().includeAppBundle);
}

// With all three leftovers and the bundle chosen, the amount is appSize + 600. Deselecting leaves
// only the bundle's size.
TEST_F(UninstallerScreen, SelectAllCountsAndTheAmountFollows)
{
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Editor");
    AppDetailPanel& pane = detail();
    const InstalledApp editor = pane.app();
    EXPECT_EQ(pane.selectAllLabel(), "Deselect All");
    EXPECT_EQ(pane.amountText(), "Free " + ByteFormatter::format(editor.appSize + 600));

    click(&pane, pane.selectAllRect());
    EXPECT_TRUE(s.state().selectedFiles.empty());
    EXPECT_EQ(pane.selectAllLabel(), "Select All");
    EXPECT_EQ(pane.amountText(), "Free " + ByteFormatter::format(editor.appSize));

    // All-selected compares counts: three paths, one of them another app's, read as all.
    s.state().selectedFiles = {editor.relatedPaths[0].path, editor.relatedPaths[1].path, "/elsewhere"};
    s.refresh();
    EXPECT_EQ(pane.selectAllLabel(), "Deselect All");
    // With one of three selected the label offers "Select All", and pressing it fills all three
    // paths back in.
    s.state().selectedFiles = {editor.relatedPaths[0].path};
    s.refresh();
    click(&pane, pane.selectAllRect());
    EXPECT_EQ(s.state().selectedFiles.size(), 3u);
    EXPECT_EQ(pane.selectAllLabel(), "Deselect All");
}

// With no leftovers and the bundle excluded there is nothing to free ("Free 0 B"), and the
// Uninstall button neither sets the flag nor builds a confirmation.
TEST_F(UninstallerScreen, NothingToDoDisablesUninstall)
{
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Editor");
    AppDetailPanel& pane = detail();
    click(&pane, pane.selectAllRect());
    click(&pane, pane.includeRect());
    EXPECT_TRUE(pane.nothingToDo());
    EXPECT_EQ(pane.amountText(), "Free " + ByteFormatter::format(0));
    click(&pane, pane.uninstallRect());
    EXPECT_FALSE(s.state().showUninstallConfirm);
    EXPECT_EQ(s.confirmation(), nullptr);

    // Re-including the bundle alone is enough to enable Uninstall; opening the confirmation leaves
    // the empty file set as it was.
    click(&pane, pane.includeRect());
    EXPECT_FALSE(pane.nothingToDo());
    click(&pane, pane.uninstallRect());
    EXPECT_TRUE(s.state().showUninstallConfirm);
    ASSERT_NE(s.confirmation(), nullptr);
    // Pressing Uninstall changes nothing else.
    EXPECT_TRUE(s.state().selectedFiles.empty());
    EXPECT_TRUE(s.state().includeAppBundle);
}

// A desktop entry owned by a dpkg package becomes a debianPackage app. Its bundle is never
// removed, so the include box reads unticked and ignores clicks, and its live settings start
// unselected.
TEST_F(UninstallerScreen, AnAppThatStaysInstalledOffersOnlyItsLeftovers)
{
    InstalledAppSource::Roots roots;
    roots.home = f.home;
    roots.applicationFolders = {TestEnvironment::scratch("share/applications")};
    roots.dpkgInfo = TestEnvironment::scratch("dpkg");
    roots.dpkgStatus = roots.dpkgInfo + "/status";
    // The entry is written first so its path can be listed in the package's file list below.
    const std::string entry = TestEnvironment::writeFile(roots.applicationFolders[0] + "/viewer.desktop",
                                                         "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer\n");
    // This .list file names the entry's path, which ties the entry to package "viewer".
    TestEnvironment::writeFile(roots.dpkgInfo + "/viewer.list", entry + "\n");
    TestEnvironment::writeFile(roots.dpkgStatus, "Package: viewer\nInstalled-Size: 10\n");
    TestEnvironment::writeFile(f.home + "/.config/viewer/settings", std::string(40, 's'));
    // Replaced before scanned(), since the view, and with it the service, is only built on first
    // use.
    f.sources.desktopApps = [roots] { return std::make_unique<InstalledAppSource>(roots); };
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Viewer");
    AppDetailPanel& pane = detail();
    ASSERT_EQ(pane.app().kind, InstalledApp::Kind::debianPackage);
    EXPECT_TRUE(s.state().selectedFiles.empty());  // its live settings are not chosen for the user
    EXPECT_TRUE(s.state().includeAppBundle);
    EXPECT_FALSE(pane.includeShownTicked());
    EXPECT_TRUE(pane.nothingToDo());
    click(&pane, pane.includeRect());
    EXPECT_TRUE(s.state().includeAppBundle);  // ignored
    click(&pane, pane.selectAllRect());
    EXPECT_FALSE(pane.nothingToDo());
    EXPECT_EQ(pane.amountText(), "Free " + ByteFormatter::format(40));
    click(&pane, pane.uninstallRect());
    ASSERT_NE(s.confirmation(), nullptr);
    EXPECT_EQ(s.confirmation()->lines(),
              (QStringList{"The app itself stays installed (managed by its package manager)",
                           "1 related file will be moved to Quarantine"}));
    EXPECT_EQ(s.confirmation()->freeingText(), "Freeing " + ByteFormatter::format(40));
}

// Each card is built directly with its own include flag and file set. For a Kind::other app the
// card says it stays installed and frees 0 bytes, even with include set.
TEST_F(UninstallerScreen, TheCardSaysWhatWillHappen)
{
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Editor");
    const InstalledApp editor = detail().app();
    const auto path = [&](size_t i) { return editor.relatedPaths[i].path; };
    InstalledApp other = editor;
    other.kind = InstalledApp::Kind::other;
    const struct {
        const InstalledApp& app;
        bool include;
        std::set<std::string> files;
        QStringList lines;
        uint64_t freeing;
    } cases[] = {
        {editor, true, {}, {"The app will be moved to Trash"}, editor.appSize},
        {editor, false, {path(2)}, {"1 related file will be moved to Quarantine"}, editor.relatedPaths[2].size},
        {editor, true, {path(0), path(1), path(2)},
         {"The app will be moved to Trash", "3 related files will be moved to Quarantine"}, editor.totalSize()},
        {other, true, {}, {"The app itself stays installed"}, 0},
    };
    for (const auto& c : cases) {
        // Parented to the view and destroyed at the end of each iteration; its completion callback
        // does nothing.
        UninstallConfirmation card(c.app, f.service(), c.include, c.files, s.state(), [] {}, &s);
        EXPECT_EQ(card.lines(), c.lines);
        EXPECT_EQ(card.freeingText(), "Freeing " + ByteFormatter::format(c.freeing));
    }

    // Cancel and a tap on the backdrop change nothing but the flag.
    click(&detail(), detail().uninstallRect());
    const auto before = s.state().selectedFiles;
    click(s.confirmation(), s.confirmation()->cancelButtonRect());
    EXPECT_FALSE(s.state().showUninstallConfirm);
    click(&detail(), detail().uninstallRect());
    // (5, 5) lies on the backdrop outside the card, so this is the tap-to-dismiss path.
    QTest::mouseClick(s.confirmation(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(s.state().showUninstallConfirm);
    EXPECT_EQ(s.state().selectedFiles, before);
    EXPECT_TRUE(s.state().includeAppBundle);
    EXPECT_EQ(s.state().selectedApp->id, editor.id);
}

// Uninstalling Notes moves its bundle and its one leftover (2 items), clears the selection and
// drops the list to two apps. The banner then stays for four seconds on the manual clock.
TEST_F(UninstallerScreen, TheResultShowsForFourSeconds)
{
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Notes");
    const InstalledApp notes = detail().app();
    click(&detail(), detail().uninstallRect());
    click(s.confirmation(), s.confirmation()->uninstallButtonRect());
    EXPECT_FALSE(s.state().showUninstallConfirm);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return s.state().resultMessage.has_value(); }));
    EXPECT_FALSE(s.state().selectedApp);
    EXPECT_EQ(*s.state().resultMessage, "2 items removed • " + ByteFormatter::format(notes.totalSize()) + " freed");
    EXPECT_EQ(s.banner()->shownLines(), QStringList{*s.state().resultMessage});
    EXPECT_EQ(s.banner()->symbol(), "checkmark.circle.fill");
    EXPECT_EQ(s.filteredApps().size(), 2u);

    // 3.9 s is still inside the four-second window; the next advance brings the total to 4.1 s,
    // past it.
    clock.advance(3.9);
    EXPECT_TRUE(s.banner()->isShowing());
    clock.advance(0.2);
    EXPECT_FALSE(s.banner()->isShowing());
    EXPECT_FALSE(s.state().resultMessage);
}

// otherRun takes the folder between dropping the fixture's store and making a new one on it, so
// the new store finds the folder held and cannot load.
TEST_F(UninstallerScreen, AnUninstallThatWaitsForTheStoreKeepsTheAppShownUntilItIsDone)
{
    // Another run (one that is quitting) still owns the store.
    const std::string folder = f.home + "/.Tarnby_Quarantine";
    f.quarantine.reset();
    HeldElsewhere otherRun(folder);
    ASSERT_TRUE(otherRun.held());
    f.quarantine = std::make_unique<QuarantineService>(folder);
    // Captures a raw pointer, so f.quarantine must stay alive as long as the view uses this
    // source.
    f.sources.quarantine = [store = f.quarantine.get()]() -> QuarantineService& { return *store; };
    const std::string leftover = f.home + "/Library/Caches/org.sample.jot/a";
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Notes");
    click(&detail(), detail().uninstallRect());
    click(s.confirmation(), s.confirmation()->uninstallButtonRect());
    // Lets the uninstall begin and reach its wait for the store.
    QCoreApplication::processEvents();

    // From the confirmation until the store has moved the leftover: the pane keeps the app.
    EXPECT_FALSE(f.quarantine->isLoaded());
    EXPECT_FALSE(s.state().showUninstallConfirm);
    ASSERT_TRUE(s.state().selectedApp);
    EXPECT_EQ(s.state().selectedApp->name, "Notes");
    EXPECT_EQ(detail().app().name, "Notes");
    EXPECT_FALSE(s.state().resultMessage);
    EXPECT_TRUE(Paths::exists(leftover));

    // Once the folder is free the store loads, moves the one leftover (the bundle goes to the
    // trash, not the store), and the result clears the selection.
    otherRun.letGo();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return s.state().resultMessage.has_value(); }));
    EXPECT_FALSE(s.state().selectedApp);
    EXPECT_FALSE(Paths::exists(leftover));
    EXPECT_EQ(f.quarantine->items().size(), 1u);
}

// With no leftovers chosen, only the bundle is attempted; the trash error makes it fail, so
// nothing is counted and the bundle is named in a warning line.
TEST_F(UninstallerScreen, AFailedRemovalIsNamedAndALaterResultKeepsItsOwnTime)
{
    scanned();
    AppUninstallerView& s = screen();
    f.trash->error = QStringLiteral("The Trash is full");
    pressRow("Editor");
    click(&detail(), detail().selectAllRect());  // none of its leftovers
    click(&detail(), detail().uninstallRect());
    click(s.confirmation(), s.confirmation()->uninstallButtonRect());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return s.state().resultMessage.has_value(); }));
    EXPECT_EQ(s.banner()->shownLines(),
              (QStringList{"0 items removed • 0 B freed", "Could not remove: Editor.app"}));
    EXPECT_EQ(s.banner()->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(s.banner()->tint(), ColorPalette::warning());

    // A second uninstall 3 s later: the first one's clearing leaves the second summary alone.
    clock.advance(3);
    f.trash->error.reset();
    pressRow("Sketch Pad");
    click(&detail(), detail().uninstallRect());
    click(s.confirmation(), s.confirmation()->uninstallButtonRect());
    // The wait is on failures clearing, because resultMessage is already set from the first run.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return s.state().resultFailures.isEmpty(); }));
    clock.advance(1.5);
    EXPECT_TRUE(s.banner()->isShowing());
    EXPECT_EQ(s.banner()->symbol(), "checkmark.circle.fill");
    clock.advance(3);
    EXPECT_FALSE(s.banner()->isShowing());
}

// A rescan keeps the chosen app, files, include flag and search text. The pane still shows Editor
// even though no row is highlighted, because isSelected compares record identifiers rather than
// names.
TEST_F(UninstallerScreen, ARescanKeepsTheScreensState)
{
    scanned();
    AppUninstallerView& s = screen();
    pressRow("Editor");
    click(&detail(), detail().includeRect());
    s.listPanel()->searchField()->setText("e");
    const UninstallerState before = s.state();

    click(s.listPanel(), s.listPanel()->rescanRect());
    EXPECT_EQ(s.content(), AppUninstallerView::Content::scanning);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return s.content() == AppUninstallerView::Content::list; }));
    EXPECT_EQ(s.state().selectedApp->id, before.selectedApp->id);
    EXPECT_EQ(s.state().selectedFiles, before.selectedFiles);
    EXPECT_EQ(s.state().includeAppBundle, before.includeAppBundle);
    EXPECT_EQ(s.state().searchText, "e");
    EXPECT_EQ(detail().app().name, "Editor");
    // The new records carry new identifiers: no row is highlighted.
    for (const InstalledApp* app : s.filteredApps()) EXPECT_FALSE(s.isSelected(*app)) << app->name.toStdString();
}

// The timer fires once the context menu runs its own event loop. It records the titles, triggers
// the first action and closes the menu, so sendEvent returns. Row 1 was right-clicked, so
// relatedPaths[1] is the one revealed.
TEST_F(UninstallerScreen, ALeftoverIsRevealedFromItsMenu)
{
    RecordingRevealer revealer;
    FileRevealer::setShared(&revealer);
    scanned();
    pressRow("Editor");
    RelatedFileList* list = detail().list();
    const std::string second = detail().app().relatedPaths[1].path;
    QStringList titles;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions()) titles << action->text();
        menu->actions().front()->trigger();
        menu->close();
    });
    const QPoint at = list->rowRect(1).center().toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    EXPECT_EQ(titles, QStringList{"Reveal in Finder"});
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{second});
}
