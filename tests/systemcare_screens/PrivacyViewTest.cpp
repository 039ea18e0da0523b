// The privacy screen over the shared service with a stand-in discovery: labels and counts, row taps
// against the card margin, the confirmation, the toast's look by outcome, rows kept by identity.
#include "foundation/ByteFormatter.h"
#include "kit/AnimatedValue.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/CardScrollArea.h"
#include "kit/HeaderStat.h"
#include "kit/ModuleHeader.h"
#include "kit/ResultToastModifier.h"
#include "kit/SlideFade.h"
#include "kit/SystemColors.h"
#include "privacy/PrivacyBottomBar.h"
#include "privacy/PrivacyConfirmOverlay.h"
#include "privacy/PrivacyPillButton.h"
#include "privacy/PrivacySelectionBar.h"
#include "privacy/PrivacyTraceRow.h"
#include "privacy/PrivacyView.h"
#include "support/Gate.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "support/ToolTipText.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using Item = PrivacyService::PrivacyItem;

namespace {
Item trace(const char* title, uint64_t size, Item::Action::Kind kind = Item::Action::Kind::clearClipboard)
{
    Item item;
    item.id = QUuid::createUuid();
    item.title = QString::fromUtf8(title);
    item.subtitle = QStringLiteral("A trace.");
    item.icon = QStringLiteral("globe");
    item.size = size;
    item.action.kind = kind;
    return item;
}

class PrivacyScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setShared(&clock);
        AnimatedValue::setAnimationsEnabled(false);
        sources = PrivacyService::defaultSources();
        sources.discover = [this](const QSet<QString>&) {
            if (const auto gate = discoverGate) gate->pass();
            return found;
        };
        sources.clearClipboard = [] {};
        sources.runningBundleIds = [] { return QSet<QString>(); };
        service().setSources(sources);
    }
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }

    static PrivacyService& service() { return PrivacyService::shared(); }

    // A shown screen whose scan on showing has ended.
    std::unique_ptr<PrivacyView> screen()
    {
        auto view = std::make_unique<PrivacyView>(service());
        view->resize(980, 720);
        view->show();
        EXPECT_TRUE(TestEnvironment::waitUntil([] { return !service().isScanning(); }));
        return view;
    }

    // What the screen set moving in the turn a published list reached it.
    struct Moment {
        std::vector<bool> rising;  // per row, in order
        qsizetype sinking = 0;     // pictures of rows on their way out
    };

    // Publishes `next` while the list is on screen: a held scan finds `next`, and a scan that
    // overtakes it finds what is listed now, so the list is back before `next` arrives.
    Moment publishWhileListed(PrivacyView& view, const std::vector<Item>& next)
    {
        auto gate = std::make_shared<Gate>();
        findNext([gate, next] {
            gate->pass();
            return next;
        });
        service().scan();
        findNext([now = service().items()] { return now; });
        service().scan();
        EXPECT_TRUE(TestEnvironment::waitUntil([] { return !service().isScanning(); }));
        EXPECT_TRUE(view.list()->isVisible());
        // ... and at rest, as it is by the time a real scan ends: no row can rise inside a rising list.
        for (SlideFadeEffect* entering : view.findChildren<SlideFadeEffect*>()) entering->seek(5.0);
        QCoreApplication::processEvents();
        Moment moment;
        bool seen = false;
        // Connected after the screen's own refresh: sees what that refresh started.
        const auto watch = QObject::connect(&service(), &PrivacyService::changed, &view, [&] {
            if (seen || service().items().size() != next.size()) return;
            seen = true;
            for (PrivacyTraceRow* row : view.rows())
                moment.rising.push_back(qobject_cast<SlideFadeEffect*>(row->graphicsEffect()) != nullptr);
            moment.sinking = view.list()->findChildren<LeavingPicture*>().size();
        });
        gate->open();
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return seen; }));
        QObject::disconnect(watch);
        return moment;
    }

    // The next scan's discovery (each scan takes the sources it starts with).
    void findNext(std::function<std::vector<Item>()> discover)
    {
        PrivacyService::Sources next = sources;
        next.discover = [discover](const QSet<QString>&) { return discover(); };
        service().setSources(next);
    }

    PrivacyService::Sources sources;
    std::vector<Item> found;
    std::shared_ptr<Gate> discoverGate;  // set: scans wait for it
    ManualClock clock;
};
}  // namespace

TEST_F(PrivacyScreen, NothingFound)
{
    auto view = screen();
    EXPECT_EQ(view->header()->scanButton()->shownText(), QStringLiteral("Scan"));
    EXPECT_FALSE(view->totalStat());
    EXPECT_TRUE(view->rows().empty());
    EXPECT_EQ(view->selectionBar()->text(), QStringLiteral("0 of 0 selected"));
    EXPECT_FALSE(view->selectionBar()->noneButton()->isEnabled());
    view->selectionBar()->selectAllButton()->click();
    EXPECT_EQ(view->selectionBar()->text(), QStringLiteral("0 of 0 selected"));
    EXPECT_EQ(view->bottomBar()->status(), QStringLiteral("Select what to remove"));
    EXPECT_FALSE(view->bottomBar()->removeButton()->isEnabled());
    EXPECT_EQ(view->bottomBar()->removeButton()->fill(), SystemColors::opacity(SystemColors::gray(), 0.25));
}

TEST_F(PrivacyScreen, CountsBadgesAndSizes)
{
    found = {trace("Chrome — Cookies", 2048), trace("QuickLook Thumbnails", 0), trace("Clipboard", 0)};
    found[0].runningApp = QStringLiteral("Chrome");
    found[0].warning = QStringLiteral("You will be signed out of most websites");
    auto view = screen();
    EXPECT_EQ(view->header()->scanButton()->shownText(), QStringLiteral("Rescan"));
    ASSERT_TRUE(view->totalStat());
    EXPECT_EQ(view->totalStat()->value(), ByteFormatter::format(2048));
    EXPECT_EQ(view->totalStat()->caption(), QStringLiteral("3 traces found"));
    ASSERT_EQ(view->rows().size(), 3u);

    PrivacyTraceRow* cookies = view->rows()[0];
    ASSERT_TRUE(cookies->runningBadge());
    EXPECT_EQ(PrivacyTraceRow::runningBadgeText(QStringLiteral("Chrome")), QStringLiteral("CHROME RUNNING"));
    EXPECT_EQ(ToolTipText::shown(cookies->runningBadge()->toolTip()),
              QStringLiteral("Quit Chrome first — its files are locked while it runs"));
    EXPECT_TRUE(cookies->warningLine());
    EXPECT_TRUE(cookies->sizeLabel()->isVisible());
    EXPECT_FALSE(view->rows()[1]->runningBadge());
    EXPECT_FALSE(view->rows()[1]->warningLine());
    EXPECT_FALSE(view->rows()[1]->sizeLabel()->isVisible());

    // Select All, then one tap: the count drops by one; None is enabled until nothing is chosen.
    view->selectionBar()->selectAllButton()->click();
    EXPECT_EQ(view->selectionBar()->text(), QStringLiteral("3 of 3 selected"));
    QTest::mouseClick(view->rows()[1]->tapTarget(), Qt::LeftButton);
    EXPECT_EQ(view->selectionBar()->text(), QStringLiteral("2 of 3 selected"));
    EXPECT_EQ(view->bottomBar()->status(), QStringLiteral("2 selected"));
    EXPECT_TRUE(view->rows()[0]->isChecked());
    EXPECT_FALSE(view->rows()[1]->isChecked());
    EXPECT_TRUE(view->selectionBar()->noneButton()->isEnabled());
    view->selectionBar()->noneButton()->click();
    EXPECT_EQ(service().selectedCount(), 0);
    EXPECT_FALSE(view->selectionBar()->noneButton()->isEnabled());
}

TEST_F(PrivacyScreen, OnlyTheRowInsideTheCardMarginTakesTaps)
{
    found = {trace("Recent Items", 10)};
    auto view = screen();
    PrivacyTraceRow* card = view->rows()[0];
    QWidget* row = card->tapTarget();
    // In the card's 14-point margin: nothing changes.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, card->height() / 2));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 4));
    EXPECT_EQ(service().selectedCount(), 0);
    // Anywhere inside the row, the gap between the texts and the size included: toggles.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 60, 2));
    EXPECT_EQ(service().selectedCount(), 1);
    EXPECT_TRUE(view->rows()[0]->isChecked());
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(1, row->height() - 1));
    EXPECT_EQ(service().selectedCount(), 0);
}

TEST_F(PrivacyScreen, ARunningApplicationsNameIsShownAsPlainText)
{
    found = {trace("Writer — Recent Documents", 2048)};
    found[0].runningApp = QStringLiteral("<b>Writer</b> & <i>Co</i>");
    auto view = screen();
    ASSERT_TRUE(view->rows()[0]->runningBadge());
    EXPECT_EQ(ToolTipText::shown(view->rows()[0]->runningBadge()->toolTip()),
              QStringLiteral("Quit <b>Writer</b> & <i>Co</i> first — its files are locked while it runs"));
}

TEST_F(PrivacyScreen, ConfirmationAndToast)
{
    found = {trace("Clipboard", 0)};
    auto view = screen();
    QTest::mouseClick(view->rows()[0]->tapTarget(), Qt::LeftButton);
    view->bottomBar()->removeButton()->click();
    PrivacyConfirmOverlay* overlay = view->confirmOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->titleText(), QStringLiteral("Remove 1 Privacy Traces?"));

    // Inside the card but off its buttons: nothing. On the backdrop: closed, nothing removed.
    const QRectF card = overlay->cardRect();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(card.center().x(), card.top() + 6));
    EXPECT_EQ(view->confirmOverlay(), overlay);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(view->confirmOverlay());
    EXPECT_FALSE(service().lastResult());

    view->bottomBar()->removeButton()->click();
    overlay = view->confirmOverlay();
    ASSERT_TRUE(overlay);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->confirmButtonRect().center().toPoint());
    EXPECT_FALSE(view->confirmOverlay());
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isCleaning(); }));
    EXPECT_EQ(view->toast()->visibleMessage(), QStringLiteral("Cleaned 1 items"));
    EXPECT_EQ(view->toast()->icon(), PrivacyView::kSuccessIcon);
    EXPECT_EQ(service().selectedCount(), 0);
    clock.advance(ResultToastModifier::kHideDelay);
    EXPECT_FALSE(view->toast()->visibleMessage());
}

TEST_F(PrivacyScreen, AFailedRemovalShowsTheWarningToast)
{
    // A Recent Items trace whose file has gone counts as failed.
    Item recent = trace("Recent Items", 10, Item::Action::Kind::deleteFiles);
    recent.action.paths = {TestEnvironment::home() + "/gone.sfl2"};
    found = {recent};
    auto view = screen();
    view->setAll(true);
    EXPECT_TRUE(view->bottomBar()->removeButton()->isEnabled());
    discoverGate = std::make_shared<Gate>();  // the rescan after the removal waits
    service().cleanSelected();
    EXPECT_FALSE(view->bottomBar()->removeButton()->isEnabled());
    EXPECT_EQ(view->bottomBar()->removeButton()->shownText(), QStringLiteral("Cleaning…"));
    discoverGate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isCleaning(); }));
    EXPECT_EQ(view->toast()->visibleMessage(), QStringLiteral("Cleaned 0 items · 1 failed"));
    EXPECT_EQ(view->toast()->icon(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(view->toast()->tint(), SystemColors::orange());

    // A scan within the toast's time clears the outcome; the failure keeps its warning look until it hides.
    clock.advance(1.0);
    discoverGate = std::make_shared<Gate>();
    service().scan();
    ASSERT_TRUE(service().isScanning());
    EXPECT_EQ(view->toast()->visibleMessage(), QStringLiteral("Cleaned 0 items · 1 failed"));
    EXPECT_EQ(view->toast()->icon(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(view->toast()->tint(), SystemColors::orange());
    discoverGate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isScanning(); }));
    EXPECT_EQ(view->toast()->icon(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(view->toast()->tint(), SystemColors::orange());
    clock.advance(ResultToastModifier::kHideDelay);
    EXPECT_FALSE(view->toast()->visibleMessage());
}

TEST_F(PrivacyScreen, RowsAreKeptByIdentityAndOnlyAddedOrRemovedOnesMove)
{
    const Item a = trace("Safari — Browsing History", 10), b = trace("Recent Items", 20), c = trace("Clipboard", 0);
    for (const bool animations : {true, false}) {
        SCOPED_TRACE(animations ? "animations on" : "animations off");
        found = {a, b};
        service().setSources(sources);
        auto view = screen();
        AnimatedValue::setAnimationsEnabled(animations);
        ASSERT_EQ(view->rows().size(), 2u);
        const QPointer<PrivacyTraceRow> keptA = view->rows()[0], keptB = view->rows()[1];

        // One trace added: the two that stay keep their rows and stay put; only the new one rises.
        Moment added = publishWhileListed(*view, {a, b, c});
        ASSERT_EQ(view->rows().size(), 3u);
        EXPECT_EQ(view->rows()[0], keptA);
        EXPECT_EQ(view->rows()[1], keptB);
        EXPECT_EQ(view->rows()[2]->itemId(), c.id);
        EXPECT_EQ(added.rising, (std::vector<bool>{false, false, animations}));
        EXPECT_EQ(added.sinking, 0);

        // One removed (once the new row has come to rest): its picture sinks away, its row is gone,
        // the others keep theirs.
        for (SlideFadeEffect* rising : view->findChildren<SlideFadeEffect*>()) rising->seek(5.0);
        QCoreApplication::processEvents();
        const QPointer<PrivacyTraceRow> keptC = view->rows()[2];
        EXPECT_FALSE(keptC->graphicsEffect());
        Moment removed = publishWhileListed(*view, {a, c});
        EXPECT_EQ(removed.rising, (std::vector<bool>{false, false}));
        EXPECT_EQ(removed.sinking, animations ? 1 : 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(keptB);
        EXPECT_EQ(view->rows(), (std::vector<PrivacyTraceRow*>{keptA, keptC}));

        // A tap eases the row into its tint and lands exactly on the selected look.
        QTest::mouseClick(keptA->tapTarget(), Qt::LeftButton);
        EXPECT_EQ(keptA->emphasis(), animations ? 0.0 : 1.0);
        keptA->seekEmphasis(0.15);
        EXPECT_EQ(keptA->fillColor(), SystemColors::opacity(PrivacyTraceRow::color(a.color), 0.06));
        EXPECT_EQ(keptA->borderColor(), SystemColors::opacity(PrivacyTraceRow::color(a.color), 0.25));
        AnimatedValue::setAnimationsEnabled(false);
    }
}
