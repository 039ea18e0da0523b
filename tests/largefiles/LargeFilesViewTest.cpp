// The Large Files screen over a model whose walk answers files made by the test (or waits for it),
// and the Trash of the test's home: the phases and the header, the chips and the threshold texts,
// select-all, the selection bar and its moves, the row's clicks and bars, the failure toast, and
// walks and moves that end after the screen is gone.
#include "LargeFilesTestSupport.h"

#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/CrossfadeOverlay.h"
#include "kit/HeaderStat.h"
#include "kit/HeldAnimationClock.h"
#include "kit/ModuleHeader.h"
#include "kit/ResultToastModifier.h"
#include "kit/ScanPromptPanel.h"
#include "kit/ScanningPulseView.h"
#include "kit/SearchField.h"
#include "kit/SlideFade.h"
#include "kit/SystemColors.h"
#include "kit/TintedButton.h"
#include "largefiles/LargeFileList.h"
#include "largefiles/LargeFileRow.h"
#include "largefiles/LargeFilesBottomBar.h"
#include "largefiles/LargeFilesNoResultsView.h"
#include "largefiles/LargeFilesThresholdBar.h"
#include "largefiles/LargeFilesToolbar.h"
#include "largefiles/LargeFilesView.h"
#include "support/Gate.h"
#include "support/ManualClock.h"
#include "support/RecordingRevealer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

using TestEnvironment::waitUntil;

namespace {
class LargeFilesScreen : public ::testing::Test {
protected:
    void SetUp() override { AnimatedValue::setAnimationsEnabled(false); }
    void TearDown() override
    {
        view.reset();
        AnimatedValue::setAnimationsEnabled(true);
    }

    // Real files in the test's Downloads, so moves to the Trash really move them.
    std::vector<LargeFileInfo> filesOf(const std::vector<std::pair<std::string, uint64_t>>& named)
    {
        std::vector<LargeFileInfo> out;
        for (const auto& [name, size] : named) {
            LargeFileInfo f;
            f.id = QUuid::createUuid();
            f.path = TestEnvironment::writeFile(TestEnvironment::home() + "/Downloads/" + name, std::string(size, 'x'));
            f.name = QString::fromStdString(name);
            f.parentDir = Paths::display(Paths::parentPath(f.path));
            f.size = size;
            // As the walk would record it, so a move finds the file it listed.
            const std::optional<WalkedItem> walked = WalkedItem::ofPath(f.path);
            f.root = walked->root;
            f.rootDevice = walked->rootDevice;
            f.rootStableId = walked->rootStableId;
            f.rootInode = walked->rootInode;
            f.identity = walked->identity;
            out.push_back(f);
        }
        return out;
    }

    LargeFilesView& showView()
    {
        auto* model = new LargeFilesModel(&trash, [this](const std::vector<std::string>&, uint64_t, const std::atomic<bool>*) {
            ++walks;
            if (hold) hold->pass();
            return found;
        });
        view = std::make_unique<LargeFilesView>(model);
        view->resize(980, 722);
        view->show();
        QApplication::processEvents();
        return *view;
    }
    void scanFinding(std::vector<LargeFileInfo> files)
    {
        found = std::move(files);
        view->scan();
        ASSERT_TRUE(waitUntil([&] { return !view->model().isScanning(); }));
    }
    LargeFilesModel& model() const { return view->model(); }
    LargeFileList* list() const { return view->fileList(); }
    QString selectAllText() const { return view->toolbar()->selectAllButton()->text(); }
    void clickChip(size_t index) { view->thresholdBar()->chips()[index]->click(); }
    static void click(QWidget* w, const QPointF& at) { QTest::mouseClick(w, Qt::LeftButton, {}, at.toPoint()); }
    // The pointer comes onto a row (from outside the list, so the move is seen whatever came before).
    void hoverRow(int index)
    {
        QTest::mouseMove(list()->viewport(), QPoint(0, 0));
        QTest::mouseMove(list()->viewport(), list()->rowRect(index).center().toPoint());
    }
    LargeFileRow rowPainter(int index, bool hovered) const
    {
        return LargeFileRow(list()->row(index), list()->maxFileSize(), false, hovered ? 1.0 : 0.0, Date());
    }

    FakeTrash trash;
    std::unique_ptr<LargeFilesView> view;
    std::vector<LargeFileInfo> found;
    std::atomic<int> walks{0};
    Gate* hold = nullptr;
};
}  // namespace

TEST_F(LargeFilesScreen, PhasesTheHeaderAndTheScanTime)
{
    ManualClock clock;
    Clock::setShared(&clock);
    showView();
    EXPECT_EQ(view->phase(), LargeFilesView::Phase::firstRun);
    EXPECT_TRUE(view->firstRunPanel()->isVisible());
    EXPECT_EQ(view->firstRunPanel()->message(), "Scan your home folders for files above 100 MB\ntaking up valuable disk space.");
    EXPECT_EQ(view->header()->scanButton()->shownText(), "Scan");
    EXPECT_FALSE(view->headerStat());

    Gate gate;
    hold = &gate;
    found = filesOf({{"only.iso", 1500}});
    view->header()->scanButton()->click();
    EXPECT_EQ(view->phase(), LargeFilesView::Phase::scanning);
    EXPECT_TRUE(view->scanningView()->isVisible());
    EXPECT_EQ(view->scanningView()->status(), "Scanning directories...");
    EXPECT_TRUE(view->header()->isScanning());
    for (TintedButton* chip : view->thresholdBar()->chips()) EXPECT_FALSE(chip->isEnabled());
    clock.advance(2.34);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !model().isScanning(); }));
    hold = nullptr;

    EXPECT_EQ(view->phase(), LargeFilesView::Phase::results);
    EXPECT_TRUE(view->resultsView()->isVisible());
    ASSERT_TRUE(view->headerStat());
    EXPECT_EQ(view->headerStat()->value(), "1.46 KB");
    EXPECT_EQ(view->headerStat()->caption(), "1 files found");
    EXPECT_EQ(view->header()->scanButton()->shownText(), "Rescan");
    EXPECT_EQ(view->thresholdBar()->scanTimeText(), "scanned in 2.3s");
    for (TintedButton* chip : view->thresholdBar()->chips()) EXPECT_TRUE(chip->isEnabled());

    scanFinding({});
    EXPECT_EQ(view->phase(), LargeFilesView::Phase::noResults);
    EXPECT_EQ(view->noResultsView()->title(), "No files above 100 MB");
    EXPECT_EQ(view->thresholdBar()->scanTimeText(), "");
    EXPECT_FALSE(view->headerStat());
}

TEST_F(LargeFilesScreen, ChipsOnlyChooseBeforeTheFirstScanAndRescanAfterIt)
{
    showView();
    clickChip(3);  // "1 GB"
    EXPECT_EQ(walks, 0);
    EXPECT_EQ(view->phase(), LargeFilesView::Phase::firstRun);
    EXPECT_EQ(view->thresholdText(), "1.00 GB");
    EXPECT_TRUE(view->firstRunPanel()->message().contains("files above 1.00 GB\n"));

    scanFinding({});
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(view->noResultsView()->title(), "No files above 1.00 GB");
    clickChip(0);  // "50 MB": a new scan at once
    EXPECT_EQ(view->phase(), LargeFilesView::Phase::scanning);
    ASSERT_TRUE(waitUntil([&] { return !model().isScanning(); }));
    EXPECT_EQ(view->noResultsView()->title(), "No files above 50.0 MB");
    clickChip(0);  // the active chip scans again too
    EXPECT_TRUE(model().isScanning());
    ASSERT_TRUE(waitUntil([&] { return !model().isScanning(); }));
    EXPECT_EQ(walks, 3);
}

TEST_F(LargeFilesScreen, SelectAllFollowsWhatTheSearchShows)
{
    showView();
    scanFinding(filesOf({{"a.iso", 3000}, {"b.iso", 2000}, {"c.iso", 1000}}));
    const auto id = [&](const char* name) {
        for (const LargeFileInfo& f : model().files())
            if (f.name == QLatin1String(name)) return f.id;
        return QUuid();
    };
    const auto search = [&](const QString& text) { view->toolbar()->searchField()->setText(text); };
    const auto selectAll = [&] { view->toolbar()->selectAllButton()->click(); };

    // Nothing shown and nothing selected: the counts agree, so the button deselects.
    search("nothing like it");
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_EQ(selectAllText(), "Deselect All");
    selectAll();
    EXPECT_TRUE(model().selectedFiles().isEmpty());

    // Two selected, one shown: the summary counts both; Select All keeps only the shown one.
    search("");
    model().setSelectedFiles({id("a.iso"), id("b.iso")});
    search("c.iso");
    EXPECT_EQ(view->bottomBar()->summary(), "2 selected · 4.88 KB");
    EXPECT_EQ(selectAllText(), "Select All");
    selectAll();
    EXPECT_EQ(model().selectedFiles(), QSet<QUuid>{id("c.iso")});
    EXPECT_EQ(view->bottomBar()->summary(), "1 selected · 1000 B");

    // As many selected as shown, but other ones: Deselect All empties the whole selection.
    model().setSelectedFiles({id("a.iso")});
    search("b.iso");
    EXPECT_EQ(selectAllText(), "Deselect All");
    selectAll();
    EXPECT_TRUE(model().selectedFiles().isEmpty());
    EXPECT_EQ(view->bottomBar()->summary(), "");
    EXPECT_FALSE(view->bottomBar()->moveButton()->isVisible());
}

TEST_F(LargeFilesScreen, AClickOnARowTogglesItOnceAndItsButtonsAnswerOnlyWhileHovered)
{
    RecordingRevealer revealer;
    showView();
    scanFinding(filesOf({{"big.iso", 10000}, {"small.bin", 100}}));
    const LargeFileInfo big = list()->row(0);

    click(list()->viewport(), rowPainter(0, false).selectionBoxRect(list()->rowRect(0)).center());
    EXPECT_EQ(model().selectedFiles(), QSet<QUuid>{big.id});
    click(list()->viewport(), list()->rowRect(0).center());
    EXPECT_TRUE(model().selectedFiles().isEmpty());

    const QPointF reveal = rowPainter(0, true).revealButtonRect(list()->rowRect(0)).center();
    click(list()->viewport(), reveal);  // not hovered: a click on the row
    EXPECT_TRUE(revealer.revealed.empty());
    model().setSelectedFiles({});
    hoverRow(0);
    ASSERT_EQ(model().hoveredFile(), std::optional<QUuid>(big.id));
    click(list()->viewport(), reveal);
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{big.path});
    EXPECT_TRUE(model().selectedFiles().isEmpty());
}

TEST_F(LargeFilesScreen, BarsKeepTheWholeResultsLargestFileAsTheirScale)
{
    showView();
    scanFinding(filesOf({{"big.iso", 10000}, {"half.iso", 5000}, {"tiny.bin", 100}}));
    view->toolbar()->searchField()->setText(".");  // hides nothing of the scale
    model().setSortBy(SortOption::name);          // big, half, tiny
    model().setSearchText("tiny.");
    ASSERT_EQ(list()->rowCount(), 1);
    EXPECT_EQ(list()->maxFileSize(), 10000u);
    EXPECT_DOUBLE_EQ(rowPainter(0, false).barWidth(), LargeFileRow::kMinBarWidth);
    model().setSearchText("half.");
    EXPECT_DOUBLE_EQ(rowPainter(0, false).barWidth(), 30.0);
    model().setSearchText("big.");
    EXPECT_DOUBLE_EQ(rowPainter(0, false).barWidth(), LargeFileRow::kTrackWidth);

    // Empty files only (a threshold of 0): the scale counts as 1 and the bar stays finite.
    LargeFileInfo empty;
    EXPECT_DOUBLE_EQ(LargeFileRow(empty, 0, false, 0, Date()).barWidth(), LargeFileRow::kMinBarWidth);
}

TEST_F(LargeFilesScreen, MovesToTheTrashTheirBusyLookAndTheLastFile)
{
    showView();
    scanFinding(filesOf({{"a.iso", 3000}, {"b.iso", 2000}}));
    QSemaphore gate;
    trash.gate = &gate;
    model().setSelectedFiles({list()->row(0).id});
    view->bottomBar()->moveButton()->click();
    EXPECT_TRUE(view->bottomBar()->moveButton()->isBusy());
    EXPECT_EQ(view->bottomBar()->moveButton()->shownText(), "Moving to Trash...");
    EXPECT_FALSE(view->bottomBar()->moveButton()->isEnabled());

    // A row's trash button while the move runs does nothing.
    hoverRow(1);
    click(list()->viewport(), rowPainter(1, true).trashButtonRect(list()->rowRect(1)).center());
    gate.release(10);
    ASSERT_TRUE(waitUntil([&] { return !model().isDeleting(); }));
    EXPECT_EQ(trash.asked().size(), 1u);
    EXPECT_EQ(view->bottomBar()->moveButton()->shownText(), "Move to Trash");
    ASSERT_EQ(list()->rowCount(), 1);

    // The last file goes: the no-results panel names the threshold.
    trash.gate = nullptr;
    hoverRow(0);
    click(list()->viewport(), rowPainter(0, true).trashButtonRect(list()->rowRect(0)).center());
    ASSERT_TRUE(waitUntil([&] { return model().files().empty() && !model().isDeleting(); }));
    EXPECT_EQ(view->phase(), LargeFilesView::Phase::noResults);
    EXPECT_EQ(view->noResultsView()->title(), "No files above 100 MB");
}

TEST_F(LargeFilesScreen, AFailedMoveShowsTheWarningToast)
{
    showView();
    scanFinding(filesOf({{"locked.iso", 3000}}));
    trash.failing = {list()->row(0).path};
    hoverRow(0);
    click(list()->viewport(), rowPainter(0, true).trashButtonRect(list()->rowRect(0)).center());
    ASSERT_TRUE(waitUntil([&] { return !model().isDeleting(); }));
    ResultToastModifier* toast = view->toast();
    EXPECT_EQ(toast->visibleMessage(), std::optional<QString>("Couldn't move \"locked.iso\" to Trash — Permission denied"));
    EXPECT_EQ(toast->icon(), "exclamationmark.triangle.fill");
    EXPECT_EQ(toast->tint(), SystemColors::orange());
    // A search that hides the remaining file keeps the results phase, with an empty list.
    view->toolbar()->searchField()->setText("nothing like it");
    EXPECT_EQ(view->phase(), LargeFilesView::Phase::results);
    EXPECT_EQ(list()->rowCount(), 0);
}

TEST_F(LargeFilesScreen, AScanChangeSwapsThePhaseWithAFade)
{
    showView();
    AnimatedValue::setAnimationsEnabled(true);
    Gate gate;
    hold = &gate;
    view->scan();
    QWidget* area = view->scanningView()->parentWidget();
    EXPECT_TRUE(CrossfadeOverlay::over(area));  // the first-run panel fades out over the pulse
    EXPECT_TRUE(view->scanningView()->graphicsEffect());  // which fades in
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !model().isScanning(); }));
    ASSERT_TRUE(waitUntil([&] { return !CrossfadeOverlay::over(area) && !view->noResultsView()->graphicsEffect(); }));
    EXPECT_EQ(view->phase(), LargeFilesView::Phase::noResults);
}

// The results leave as a picture that fades as it sinks to the bottom edge, above the pulse that
// fades in. When the scan ends quickly, the new results come in under that picture while it
// finishes its own motion, whether or not a frame of it was shown before the walk ended: the
// cross-fade from the pulse neither ends it nor keeps a copy of it in its own picture.
TEST_F(LargeFilesScreen, TheResultsLeaveFadingAsTheySinkToTheBottomEdge)
{
    const struct {
        const char* name;
        bool endsBeforeFirstFrame;
    } cases[] = {
        {"the walk outlasts the picture's first frame", false},
        {"the walk ends before the picture's first frame", true},
    };
    // A row that fails ends its own run alone, its walk let go.
    const auto run = [this](bool endsBeforeFirstFrame) {
        showView();
        scanFinding(filesOf({{"a.iso", 3000}, {"b.iso", 2000}}));
        QWidget* area = view->resultsView()->parentWidget();
        const QRect place = view->resultsView()->geometry();
        HeldAnimationClock held;
        AnimatedValue::setAnimationsEnabled(true);
        Gate gate;
        const auto release = qScopeGuard([&] {
            gate.open();
            hold = nullptr;
            AnimatedValue::setAnimationsEnabled(false);
        });
        hold = endsBeforeFirstFrame ? nullptr : &gate;
        view->scan();
        EXPECT_FALSE(CrossfadeOverlay::over(area));
        const auto pictures = area->findChildren<LeavingPicture*>();
        ASSERT_EQ(pictures.size(), 1);
        QPointer<LeavingPicture> leaving = pictures[0];
        // Over the results' place, reaching the bottom edge, above the pulse that fades in.
        EXPECT_EQ(leaving->geometry().topLeft(), place.topLeft());
        EXPECT_GE(leaving->geometry().bottom(), area->rect().bottom());
        EXPECT_TRUE(view->scanningView()->graphicsEffect());
        EXPECT_GT(area->children().indexOf(leaving), area->children().indexOf(view->scanningView()));
        EXPECT_FALSE(view->resultsView()->isVisible());
        // Compared unpremultiplied: a grab leaves any colour in its fully transparent pixels.
        const auto image = [](QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); };
        leaving->hide();
        const QImage under = image(area);  // what the area shows beneath the picture
        leaving->show();
        if (endsBeforeFirstFrame) {
            // The walk's result comes back with no frame drawn in between.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        } else {
            leaving->repaint();  // its first frame
            gate.open();
            ASSERT_TRUE(waitUntil([&] { return !model().isScanning(); }));
        }
        ASSERT_FALSE(model().isScanning());
        ASSERT_EQ(view->phase(), LargeFilesView::Phase::results);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(leaving.isNull());
        EXPECT_TRUE(leaving->isVisible());
        EXPECT_DOUBLE_EQ(leaving->progress(), 0.0);
        CrossfadeOverlay* fade = CrossfadeOverlay::over(area);
        ASSERT_TRUE(fade);
        EXPECT_EQ(image(fade), under);
        const QList<QWidget*> stack = area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        EXPECT_GT(stack.indexOf(leaving), stack.indexOf(fade));
        EXPECT_TRUE(view->resultsView()->isVisible());

        leaving->seek(0.12);
        EXPECT_GT(leaving->progress(), 0.2);
        EXPECT_LT(leaving->progress(), 1.0);
        leaving->seek(2.0);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(leaving.isNull());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.endsBeforeFirstFrame);
    }
}

// What sinks away on a rescan is the results as they were shown (rows, toolbar, selection bar),
// not the emptied list the scan leaves. The results come back while that picture still sinks, and
// a quick second rescan sinks them again beside it.
TEST_F(LargeFilesScreen, TheLeavingPictureIsTheResultsAsTheyWereShown)
{
    showView();
    scanFinding(filesOf({{"a.iso", 3000}, {"b.iso", 2000}, {"c.iso", 1000}}));
    model().toggleSelection(model().files()[1]);
    QApplication::processEvents();
    ASSERT_EQ(selectAllText(), "Select All");
    const auto image = [](QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    const QImage shown = image(view->resultsView());
    QWidget* area = view->resultsView()->parentWidget();
    HeldAnimationClock held;
    AnimatedValue::setAnimationsEnabled(true);
    Gate gate, second;
    const auto release = qScopeGuard([&] {
        gate.open();
        second.open();
    });
    hold = &gate;
    view->scan();
    const auto pictures = area->findChildren<LeavingPicture*>();
    ASSERT_EQ(pictures.size(), 1);
    // At its first moment the picture lies where the results were, at full strength.
    const QImage leaving = image(pictures[0]);
    ASSERT_GE(leaving.height(), shown.height());
    EXPECT_EQ(leaving.copy(QRect(QPoint(0, 0), shown.size())), shown);

    // The results come back while that picture still sinks, and leave again at once.
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !model().isScanning(); }));
    ASSERT_EQ(view->phase(), LargeFilesView::Phase::results);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(area->findChildren<LeavingPicture*>(), pictures);  // still sinking
    hold = &second;
    view->scan();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto both = area->findChildren<LeavingPicture*>();
    ASSERT_EQ(both.size(), 2);
    ASSERT_TRUE(both.contains(pictures[0]));
    EXPECT_EQ(image(pictures[0]).copy(QRect(QPoint(0, 0), shown.size())), shown);
    second.open();
    ASSERT_TRUE(waitUntil([&] { return !model().isScanning(); }));
}

TEST_F(LargeFilesScreen, AWalkOrMoveEndingAfterTheScreenIsGoneAppliesNothing)
{
    showView();
    scanFinding(filesOf({{"a.iso", 3000}}));
    const std::string path = list()->row(0).path;
    QSemaphore moveGate;
    trash.gate = &moveGate;
    model().trashFile(list()->row(0));
    Gate walkGate;
    hold = &walkGate;
    view->scan();
    view.reset();
    walkGate.open();
    moveGate.release(10);
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    // The move itself was already handed to the Trash; only its result had nowhere to go.
    EXPECT_EQ(trash.asked(), std::vector<std::string>{path});
    EXPECT_FALSE(Paths::exists(path));
}
