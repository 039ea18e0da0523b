// The Startup Manager screen over a real service on a fixture home: what it shows in each state,
// the busy rules, hover actions, the toast, and its switches asking the service.
#include "../startup/StartupFixture.h"

#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/CapsuleActionButton.h"
#include "kit/ResultToastModifier.h"
#include "kit/SystemColors.h"
#include "kit/ToggleSwitch.h"
#include "platform/FileRevealer.h"
#include "scanner/PlainSymbolButton.h"
#include "startup/StartupItemRow.h"
#include "startup/StartupItemsView.h"
#include "support/HeldElsewhere.h"
#include "support/ManualClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Stands in for the shared revealer and records each path instead of showing it.
struct RecordingRevealer : FileRevealer {
    std::vector<std::string> revealed;
    void reveal(const std::string& path) override { revealed.push_back(path); }
};

class StartupScreen : public ::testing::Test {
protected:
    // With animations off, each look change takes effect at once, so the checks can read it right
    // away. TearDown turns them back on and clears any shared clock a test set.
    void SetUp() override { AnimatedValue::setAnimationsEnabled(false); }
    void TearDown() override
    {
        AnimatedValue::setAnimationsEnabled(true);
        Clock::setShared(nullptr);
    }

    // Shows the screen (which scans) and waits for the scan.
    std::unique_ptr<StartupItemsView> show(StartupItemsService& service)
    {
        // Showing the view starts a scan. The wait then lets the scan finish, and processEvents
        // lets its update reach the view.
        auto view = std::make_unique<StartupItemsView>(service);
        view->resize(900, 700);
        view->show();
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !service.isScanning(); }));
        QApplication::processEvents();
        return view;
    }
    void hover(StartupItemRow* row)
    {
        // The enter event is sent straight to the row at (5,5), so no real pointer is needed.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(row, &enter);
    }
    void leave(StartupItemRow* row)
    {
        QEvent leaveEvent(QEvent::Leave);
        QApplication::sendEvent(row, &leaveEvent);
    }

    // A fresh fixture for every test, built before each test body runs.
    StartupFixture f;
};

}  // namespace

TEST_F(StartupScreen, FirstScanThenEmpty)
{
    StartupItemsService service(f.roots(), f.sources());
    StartupItemsView view(service);
    // Called by hand because the view is never shown, so nothing else starts a scan.
    service.scan();  // as the screen's appearance does
    EXPECT_TRUE(view.showsFirstScanIndicator());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isScanning(); }));
    EXPECT_FALSE(view.showsFirstScanIndicator());
    EXPECT_EQ(view.countText(), QStringLiteral("0 startup items"));
    // Login apps were never loaded, so their placeholder shows even though the list is empty.
    EXPECT_TRUE(view.showsLoginAppsPlaceholder());
    EXPECT_TRUE(view.sectionTitles().isEmpty());
    EXPECT_FALSE(view.orphanBanner().has_value());
    EXPECT_FALSE(view.errorLine().has_value());
}

TEST_F(StartupScreen, SectionsRowsAndBadges)
{
    // Jobs that are orphaned and on, off with an existing program, and both orphaned and off, all
    // in one domain.
    f.job(f.systemDaemons, "a.plist", StartupFixture::program(QStringLiteral("/nowhere/a")));           // orphaned, on
    f.job(f.systemDaemons, "b.plist.disabled", StartupFixture::program(QStringLiteral("true")));         // off
    f.job(f.systemDaemons, "c.plist.disabled", StartupFixture::program(QStringLiteral("/nowhere/c")));  // both
    StartupItemsService service(f.roots(), f.sources());
    const auto view = show(service);

    // Every item is a system daemon, so the view has a single section.
    EXPECT_EQ(view->sectionTitles(), QStringList{QStringLiteral("SYSTEM DAEMONS")});
    EXPECT_EQ(view->countText(), QStringLiteral("3 startup items"));
    // The banner counts a and c, the two jobs whose programs are missing.
    EXPECT_EQ(view->orphanBanner(), QStringLiteral("2 orphaned — leftovers from uninstalled apps"));
    const auto rows = view->rows();
    ASSERT_EQ(rows.size(), 3u);
    struct Expect {
        bool orphaned, disabled, dimmed;
        QString icon;
        QColor titleColor;
    };
    // Only a disabled job that is not orphaned is dimmed, and orphans take the link icon. Both
    // disabled rows use the subtle title color.
    const Expect expected[] = {
        {true, false, false, QStringLiteral("link.badge.plus"), ColorPalette::primaryText()},
        {false, true, true, QStringLiteral("gearshape.2.fill"), ColorPalette::subtleText()},
        {true, true, false, QStringLiteral("link.badge.plus"), ColorPalette::subtleText()},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->showsBadge(StartupItemRow::kOrphanedBadge), expected[i].orphaned) << i;
        EXPECT_EQ(rows[i]->showsBadge(StartupItemRow::kDisabledBadge), expected[i].disabled) << i;
        EXPECT_EQ(rows[i]->currentLook().dimmed, expected[i].dimmed) << i;
        EXPECT_EQ(rows[i]->currentLook().icon, expected[i].icon) << i;
        EXPECT_EQ(rows[i]->titleColor(), expected[i].titleColor) << i;
        // Orphans get an orange border at 0.25 opacity; every other row gets white at 0.06.
        EXPECT_EQ(rows[i]->borderColor(), expected[i].orphaned ? SystemColors::opacity(SystemColors::orange(), 0.25)
                                                               : SystemColors::opacity(Qt::white, 0.06));
    }
    // The detail line shows the job's program.
    EXPECT_EQ(rows[1]->detailText(), QStringLiteral("true"));
    EXPECT_TRUE(rows[0]->toggle()->isOn());
    EXPECT_FALSE(rows[1]->toggle()->isOn());
}

TEST_F(StartupScreen, HoverOffersRemoveForTheUsersOwnAndRevealForLoginApps)
{
    RecordingRevealer revealer;
    // The revealer is a local, so the test clears the shared pointer again before returning.
    FileRevealer::setShared(&revealer);
    const std::string mine = f.job(f.userAgents, "mine.plist", StartupFixture::program(QStringLiteral("true")));
    f.job(f.systemAgents, "sys.plist", StartupFixture::program(QStringLiteral("true")));
    // Each line is "name||path". The second line has an empty path, so that app has nothing to
    // reveal.
    f.scriptOutput = "With Path||/opt/app/run\nNo Path||\n";
    StartupItemsService service(f.roots(), f.sources());
    const auto view = show(service);
    ASSERT_TRUE(await([&](auto done) { service.refreshLoginApps(done); }));
    EXPECT_EQ(view->sectionTitles(), (QStringList{QStringLiteral("LOGIN APPS"), QStringLiteral("YOUR LOGIN ITEMS"),
                                                  QStringLiteral("SYSTEM-WIDE AGENTS")}));
    // The login apps come first, sorted by name, then the user's agent, then the system agent.
    const auto rows = view->rows();  // No Path, With Path, mine, sys
    ASSERT_EQ(rows.size(), 4u);

    // The button appears only for the login app that has a path (to reveal it) and for the user's
    // own agent (to remove it).
    const bool shows[] = {false, true, true, false};
    for (size_t i = 0; i < rows.size(); ++i) {
        hover(rows[i]);
        EXPECT_EQ(view->hoveredItem(), rows[i]->currentLook().id);
        EXPECT_EQ(rows[i]->actionButton()->isVisible(), shows[i]) << i;
        leave(rows[i]);
        EXPECT_FALSE(view->hoveredItem().has_value());
        EXPECT_FALSE(rows[i]->actionButton()->isVisible());
    }

    hover(rows[1]);
    QTest::mouseClick(rows[1]->actionButton(), Qt::LeftButton);
    EXPECT_EQ(revealer.revealed, (std::vector<std::string>{"/opt/app/run"}));
    // Removing the user's job moves its file into the store: it is gone from disk and the store
    // holds one item.
    hover(rows[2]);
    QTest::mouseClick(rows[2]->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isWorking(); }));
    EXPECT_FALSE(Paths::exists(mine));
    EXPECT_EQ(f.quarantine->items().size(), 1u);
    FileRevealer::setShared(nullptr);
}

TEST_F(StartupScreen, ARemovalThatWaitsForTheStoreKeepsTheScreenBusyUntilItIsDone)
{
    // Another run (one that is quitting) still owns the store.
    const std::string folder = f.quarantine->quarantineDir();
    // The store is closed first so that another run can take hold of its folder. The new store on
    // the same folder then cannot load until that run lets go.
    f.quarantine.reset();
    HeldElsewhere otherRun(folder);
    ASSERT_TRUE(otherRun.held());
    f.quarantine = std::make_unique<QuarantineService>(folder);
    const std::string mine = f.job(f.userAgents, "mine.plist", StartupFixture::program(QStringLiteral("true")));
    StartupItemsService service(f.roots(), f.sources());
    const auto view = show(service);
    ASSERT_EQ(view->rows().size(), 1u);
    StartupItemRow* row = view->rows().at(0);
    hover(row);
    QTest::mouseClick(row->actionButton(), Qt::LeftButton);
    QApplication::processEvents();

    // From the click until the store has moved the file: busy, its switches off limits.
    EXPECT_FALSE(f.quarantine->isLoaded());
    // While the store stays unloaded, the removal waits: the service stays busy, the switches are
    // locked and the file is still in place.
    EXPECT_TRUE(service.isWorking());
    EXPECT_TRUE(view->showsBusyIndicator());
    EXPECT_TRUE(view->disableOrphansButton()->isBusy());
    EXPECT_FALSE(view->rows().at(0)->toggle()->isEnabled());
    EXPECT_TRUE(Paths::exists(mine));

    otherRun.letGo();
    // Once the other run has let go, the removal completes and the view's only row disappears.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isWorking(); }));
    QApplication::processEvents();
    EXPECT_FALSE(view->showsBusyIndicator());
    EXPECT_FALSE(Paths::exists(mine));
    EXPECT_EQ(f.quarantine->items().size(), 1u);
    EXPECT_TRUE(view->rows().empty());
}

TEST_F(StartupScreen, BusyRulesWhileAnOperationRuns)
{
    f.job(f.userAgents, "o.plist", StartupFixture::program(QStringLiteral("/nowhere/o")));
    StartupItemsService::Sources sources = f.sources();
    std::atomic<bool> release{false};
    // Holds the login-apps read open until `release` is set, so the busy state can be examined.
    sources.runAppleScript = [&](const std::string&) {
        while (!release) std::this_thread::yield();
        return std::string("App||\n");
    };
    StartupItemsService service(f.roots(), sources);
    const auto view = show(service);
    StartupItemRow* row = view->rows().at(0);
    EXPECT_TRUE(row->toggle()->isEnabled());
    EXPECT_FALSE(view->showsBusyIndicator());

    // Loading login apps makes the service busy, which locks the row switches. The settings and
    // refresh buttons stay usable.
    QTest::mouseClick(view->loadLoginAppsButton(), Qt::LeftButton);
    EXPECT_TRUE(service.isWorking());
    EXPECT_TRUE(view->showsBusyIndicator());
    EXPECT_TRUE(view->disableOrphansButton()->isBusy());
    EXPECT_EQ(view->loadLoginAppsButton()->shownText(), StartupItemsView::kLoadingLoginApps);
    EXPECT_FALSE(row->toggle()->isEnabled());
    EXPECT_TRUE(view->settingsButton()->isEnabled());
    EXPECT_TRUE(view->refreshButton()->isEnabled());

    release = true;
    // Once the read returns, "App" is shown first, so the agent has moved to row 1 and its switch
    // is usable again.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isWorking(); }));
    QApplication::processEvents();
    EXPECT_FALSE(view->showsLoginAppsPlaceholder());
    EXPECT_TRUE(view->updateButton()->isEnabled());
    EXPECT_TRUE(view->refreshBarText().startsWith(StartupItemsView::kAsOfPrefix));
    EXPECT_TRUE(view->rows().at(1)->toggle()->isEnabled());
}

TEST_F(StartupScreen, TheSwitchAsksAndFollowsWhatTheServicePublishes)
{
    const std::string path = f.job(f.userAgents, "sync.plist", StartupFixture::program(QStringLiteral("true")));
    StartupItemsService service(f.roots(), f.sources());
    const auto view = show(service);
    StartupItemRow* row = view->rows().at(0);
    ASSERT_TRUE(row->toggle()->isOn());
    // The click only asks the service. The switch keeps its old state until the service publishes
    // the change.
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    EXPECT_TRUE(row->toggle()->isOn());  // not until the service says so
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isWorking(); }));
    // Disabling a launchd job renames its file to end in ".disabled".
    EXPECT_TRUE(Paths::exists(path + ".disabled"));
    EXPECT_FALSE(view->rows().at(0)->toggle()->isOn());

    // A failed change is read again: every switch shows its item as it is on disk, with the sentence
    // in both places.
    TestEnvironment::writeFile(path, "taken");
    // A file now sits at the enabled name, so turning the job back on fails. The .disabled file
    // stays, and the error appears both in the line and in the toast.
    QTest::mouseClick(view->rows().at(0)->toggle(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isWorking(); }));
    EXPECT_TRUE(Paths::exists(path + ".disabled"));
    const auto rows = view->rows();
    ASSERT_EQ(rows.size(), service.items().size());
    // After the failed change, each switch matches what the service has read back from disk.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->toggle()->isOn(), service.items()[i].isEnabled);
    EXPECT_TRUE(service.lastError().has_value());
    EXPECT_EQ(view->errorLine(), service.lastError());
    EXPECT_EQ(view->toast()->visibleMessage(), service.lastError());
}

TEST_F(StartupScreen, ToastOnlyForANewSentence)
{
    ManualClock clock;
    // A manual shared clock lets the test move time forward by exactly the toast's hide delay.
    Clock::setShared(&clock);
    // Makes every AppleScript call throw, so reading login apps fails with kReadLoginAppsFailed.
    f.scriptFailure = "no";
    StartupItemsService service(f.roots(), f.sources());
    ASSERT_TRUE(await([&](auto done) { service.refreshLoginApps(done); }));

    // The failure happened before this view existed, so it shows the line but no toast.
    StartupItemsView view(service);  // opens with a sentence present: the line, no toast
    view.resize(900, 700);
    EXPECT_EQ(view.errorLine(), StartupItemsService::kReadLoginAppsFailed);
    EXPECT_FALSE(view.toast()->visibleMessage().has_value());

    // A failure that happens while the view exists brings up the toast.
    QTest::mouseClick(view.loadLoginAppsButton(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isWorking(); }));
    EXPECT_EQ(view.toast()->visibleMessage(), StartupItemsService::kReadLoginAppsFailed);
    // After the hide delay, the toast goes away but the error line stays.
    clock.advance(ResultToastModifier::kHideDelay);
    EXPECT_FALSE(view.toast()->visibleMessage().has_value());
    EXPECT_EQ(view.errorLine(), StartupItemsService::kReadLoginAppsFailed);  // the line stays

    view.show();  // showing it scans, which clears the sentence
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service.isScanning(); }));
    EXPECT_FALSE(view.errorLine().has_value());
}
