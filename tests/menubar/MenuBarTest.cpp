// The tray icon's label and the panel on a monitor with fake sources; the quit rule on a fixture
// /proc with fake running applications and windows.
#include "startup/ProcFixture.h"

#include "cleanmode/CleaningSessionState.h"
#include "foundation/AppSettings.h"
#include "foundation/ByteFormatter.h"
#include "kit/AnimatedValue.h"
#include "kit/SystemColors.h"
#include "menubar/AppQuitter.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/MenuBarIconLabel.h"
#include "menubar/MenuBarWidgetView.h"
#include "menubar/MonitorRefreshLoop.h"
#include "platform/AppWindows.h"
#include "platform/RunningApps.h"
#include "startup/ProcessMonitorService.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

// Decimal gigabyte in bytes; the space figures below are multiples of it, so percentages come out
// exact (40 GB of 500 GB is 8 %).
constexpr uint64_t GB = 1000ull * 1000 * 1000;

// The monitor's platform as a test sets it; work runs at once, its results arrive with the events.
struct FakeMonitor {
    ProcessMonitorService::SpaceFigures space{500 * GB, 200 * GB};
    // 500 of 1000 kB available gives the "50% used" figure checked later.
    std::string meminfo = "MemTotal: 1000 kB\nMemAvailable: 500 kB\n";
    // A header with no process rows; tests append rows to it.
    std::string listing = "  PID  %CPU %MEM COMM\n";
    // Each call to the listing source is one sample, so the loop tests count refreshes through
    // this field.
    int listings = 0;
    // The sources read the struct's fields at call time, so changing a field affects the next
    // refresh; the last source runs work inline, which is why results still need settle() to
    // arrive through events.
    ProcessMonitorService monitor{ProcessMonitorService::Sources{
        [this] { return std::optional(space); }, [this] { return std::optional(meminfo); },
        [this] {
            ++listings;
            return listing;
        },
        [](std::function<void()> task) { task(); }}};

    void settle()
    {
        // Several passes let results that hop through more than one queued event reach the panel.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

class FakeApps : public RunningApps {
public:
    std::map<pid_t, Entry> byPid;
    // Mutable so that the const entries() can count calls; the quit-button test expects one
    // listing to serve all rows.
    mutable std::atomic<int> listings = 0;
    std::vector<Entry> entries() const override
    {
        ++listings;
        std::vector<Entry> all;
        for (const auto& [pid, e] : byPid) all.push_back(e);
        return all;
    }
    std::optional<Entry> entry(pid_t pid) const override
    {
        const auto it = byPid.find(pid);
        return it == byPid.end() ? std::nullopt : std::optional(it->second);
    }
    // Every app gets the same id and name; only the regular flag differs between entries.
    void add(pid_t pid, bool regular) { byPid[pid] = Entry{pid, QStringLiteral("org.example.App"), QStringLiteral("App"), regular}; }
};

class FakeWindows : public AppWindows {
public:
    // When false, windowsOf reports no window list at all, which is distinct from an empty one.
    bool readable = true;
    std::map<pid_t, std::vector<Window>> byPid;
    std::vector<Window> closed;
    std::mutex mutex;

    std::optional<std::vector<Window>> windowsOf(pid_t pid) override
    {
        std::lock_guard lock(mutex);
        if (!readable) return std::nullopt;
        const auto it = byPid.find(pid);
        // An unknown pid has no windows, which is different from an unreadable list.
        return it == byPid.end() ? std::vector<Window>{} : it->second;
    }
    // Records each close request in order and always reports it as sent.
    bool requestClose(Window w) override
    {
        std::lock_guard lock(mutex);
        closed.push_back(w);
        return true;
    }
    size_t closedCount()
    {
        std::lock_guard lock(mutex);
        return closed.size();
    }
};

// A fixture /proc with processes of ours and of another user, their apps and windows.
struct QuitWorld {
    ProcFixture proc;
    FakeApps apps;
    FakeWindows windows;
    // The quitter sees the fixture /proc, this user's uid and this program's pid, so it can tell
    // our processes, other users' processes and itself apart.
    AppQuitter quitter{AppQuitter::Config{proc.root, ::getuid(), ::getpid()}, &apps, &windows};

    // A process of ours (or of `uid`) named `comm`, a regular app with `windowCount` windows.
    void process(pid_t pid, const std::string& comm, int windowCount, bool regular = true, uid_t uid = ::getuid())
    {
        proc.process(pid, comm, 0, 0, 100, 10);
        // The owner of the pid directory sets which user the fixture process belongs to.
        EXPECT_EQ(::chown((proc.root + "/" + std::to_string(pid)).c_str(), uid, uid), 0);
        apps.add(pid, regular);
        // Window ids are pid*10+i, so pid 2005 with two windows gets 20050 and 20051, as checked
        // below.
        for (int i = 0; i < windowCount; ++i) windows.byPid[pid].push_back(AppWindows::Window(pid * 10 + i));
    }
};

}  // namespace

TEST(MenuBarPanel, FigureRules)
{
    // Memory colour bands: the limits themselves fall to the lower band.
    struct Band {
        double percent;
        QColor color;
    };
    // 70 stays green and 70.1 turns orange; 85 stays orange and 85.1 turns red.
    for (const Band& b : {Band{70, SystemColors::green()}, Band{70.1, SystemColors::orange()},
                          Band{85, SystemColors::orange()}, Band{85.1, SystemColors::red()}})
        EXPECT_EQ(MenuBarWidgetView::memoryColor(b.percent), b.color) << b.percent;

    EXPECT_EQ(MenuBarWidgetView::cpuText(149.6), "150%");  // rounded, not truncated
    EXPECT_EQ(MenuBarWidgetView::cpuText(0.4), "0%");
    // Orange starts only above 50 %.
    EXPECT_NE(MenuBarWidgetView::cpuColor(50), SystemColors::orange());
    EXPECT_EQ(MenuBarWidgetView::cpuColor(50.1), SystemColors::orange());
    EXPECT_EQ(MenuBarWidgetView::memoryText(49.99), "49% used");  // truncated
    EXPECT_EQ(MenuBarWidgetView::memoryText(std::nullopt), "— used");

    // The disk bar: used over total in floating point, clamped; never under 2 wide.
    struct Disk {
        uint64_t free, total;
        double fraction;
    };
    // 0 of 0 gives 0 with no division by zero; free above total clamps to 0; 0 free of UINT64_MAX
    // gives 1; 125 free of 500 is 375/500 = 0.75.
    for (const Disk& d : {Disk{0, 0, 0.0}, Disk{600, 500, 0.0}, Disk{UINT64_MAX, 1, 0.0}, Disk{0, UINT64_MAX, 1.0},
                          Disk{125, 500, 0.75}})
        EXPECT_DOUBLE_EQ(MenuBarWidgetView::diskFraction(d.free, d.total), d.fraction) << d.free << "/" << d.total;
    // Width 236 at fraction 0 still fills the minimum 2; 1.5 clamps to the full 236; 0.5 gives
    // 118.
    EXPECT_EQ(MenuBarWidgetView::gaugeFillWidth(236, 0), 2.0);
    EXPECT_EQ(MenuBarWidgetView::gaugeFillWidth(236, 1.5), 236.0);
    EXPECT_EQ(MenuBarWidgetView::gaugeFillWidth(236, 0.5), 118.0);
}

TEST(MenuBarPanel, PlacedBesideTheIconInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(260, 300);
    struct Case {
        const char* what;
        QRect anchor;
        QPoint at;
    };
    // The anchor centre 1012 minus half of 260 gives x 882; below a top bar y is 24 + 4 = 28,
    // above a bottom bar it is 1056 - 4 - 300; at the right, x clamps to 1920 - 260 = 1660, and at
    // the left it clamps to 0.
    const Case cases[] = {
        {"top bar: below, centred", QRect(1000, 0, 24, 24), QPoint(882, 28)},
        {"bottom bar: above", QRect(1000, 1056, 24, 24), QPoint(882, 1052 - 300)},
        {"at the right edge: pulled in", QRect(1900, 0, 20, 24), QPoint(1660, 28)},
        {"at the left edge: pulled in", QRect(0, 0, 20, 24), QPoint(0, 28)},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuBarWidgetView::placement(c.anchor, size, screen), c.at) << c.what;
}

TEST(MenuBarPanel, BeforeTheFirstRefreshAndWithFigures)
{
    AppSettings::shared().setLowDiskThresholdPercent(10);
    FakeMonitor fake;
    MenuBarWidgetView panel(fake.monitor, {});
    EXPECT_TRUE(panel.showsLoading());
    // With no figures yet, the free text formats zero bytes, the bar draws its minimum width and
    // no low-disk note shows.
    EXPECT_EQ(panel.freeText(), ByteFormatter::format(0) + " free");
    EXPECT_EQ(panel.diskBarFillWidth(), 2.0);
    EXPECT_FALSE(panel.showsLowDiskNote());
    EXPECT_EQ(panel.memoryFigureText(), "— used");  // no figure yet
    const int loadingHeight = panel.sizeHint().height();

    // 8 % free is below the 10 % threshold, so the low-disk note appears and the free text turns
    // red.
    fake.space = {500 * GB, 40 * GB};  // 8 % free
    // 149.6 % shows as "150%" in orange; 50.0 % stays below orange, and the markup in the second
    // name is kept as text.
    fake.listing += "  412  149.6  1.0 Acme Builder\n    7  50.0  0.1 <b>odd</b>\n";
    fake.monitor.refresh();
    fake.settle();
    ASSERT_EQ(panel.rows().size(), 2u);
    EXPECT_EQ(panel.rows()[0], (MenuBarWidgetView::Row{412, "Acme Builder", "150%", SystemColors::orange()}));
    EXPECT_EQ(panel.rows()[1].name, "<b>odd</b>");
    EXPECT_NE(panel.rows()[1].cpuColor, SystemColors::orange());
    EXPECT_TRUE(panel.showsLowDiskNote());
    EXPECT_EQ(panel.freeColor(), SystemColors::red());
    EXPECT_EQ(panel.width(), MenuBarWidgetView::kWidth);
    // Rows make the panel taller than its loading state.
    EXPECT_GT(panel.sizeHint().height(), loadingHeight);
    EXPECT_EQ(panel.memoryFigureText(), "50% used");

    // A meminfo without MemAvailable gives no figure: a dash, not "0% used".
    fake.meminfo = "MemTotal: 1000 kB\nMemFree: 500 kB\n";
    fake.monitor.refresh();
    fake.settle();
    EXPECT_EQ(panel.memoryFigureText(), "— used");
}

TEST(MenuBarPanel, RepaintsOnlyWhenAShownValueChanges)
{
    FakeMonitor fake;
    fake.listing += "  412  12.0  1.0 Acme Builder\n";
    MenuBarWidgetView panel(fake.monitor, {});
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    fake.settle();
    int paints = 0;
    // Counts the paint events reaching the panel; returning false lets painting go on as usual.
    struct Counter : QObject {
        int& n;
        explicit Counter(int& count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } counter(paints);
    panel.installEventFilter(&counter);

    // Identical figures must cause no repaint; CPU moving from 12 to 13 must cause at least one.
    fake.monitor.refresh();  // the same figures again
    fake.settle();
    EXPECT_EQ(paints, 0);
    fake.listing = "  PID  %CPU %MEM COMM\n  412  13.0  1.0 Acme Builder\n";
    fake.monitor.refresh();
    fake.settle();
    EXPECT_GE(paints, 1);
}

TEST(MenuBarLoops, PanelLoopRunsOnlyWhileShownIconLoopForItsLife)
{
    ManualClock clock;
    // Timers are scheduled against the shared clock, so advance() alone decides when the loops
    // tick.
    Clock::setShared(&clock);
    FakeMonitor fake;
    {
        MenuBarWidgetView panel(fake.monitor, {});
        EXPECT_FALSE(panel.loop().isRunning());
        panel.show();
        fake.settle();
        EXPECT_TRUE(panel.loop().isRunning());
        EXPECT_EQ(fake.listings, 1);  // at once
        // 4.9 s is short of the 5 s interval; the next 0.1 s brings the second sample.
        clock.advance(4.9);
        fake.settle();
        EXPECT_EQ(fake.listings, 1);
        clock.advance(0.1);
        fake.settle();
        EXPECT_EQ(fake.listings, 2);  // every 5 s
        panel.hide();
        // Hiding stops the loop, so 60 s pass with no sample.
        EXPECT_FALSE(panel.loop().isRunning());
        clock.advance(60);
        fake.settle();
        EXPECT_EQ(fake.listings, 2);
        panel.show();
        fake.settle();
        EXPECT_EQ(fake.listings, 3);  // opening again refreshes at once
    }
    // A destroyed panel leaves no loop behind.
    clock.advance(60);
    fake.settle();
    EXPECT_EQ(fake.listings, 3);

    fake.listings = 0;
    {
        // The icon label starts its own 30 s loop on construction and samples at once.
        MenuBarIconLabel label(fake.monitor);
        fake.settle();
        EXPECT_EQ(fake.listings, 1);
        clock.advance(29);
        fake.settle();
        EXPECT_EQ(fake.listings, 1);
        clock.advance(1);
        fake.settle();
        EXPECT_EQ(fake.listings, 2);
    }
    clock.advance(120);
    fake.settle();
    EXPECT_EQ(fake.listings, 2);  // the loop ended with the icon
}

TEST(MenuBarLoops, LoopsMeetingOnOneMonitorRunOneRefreshAtATime)
{
    ManualClock clock;
    Clock::setShared(&clock);
    std::vector<std::function<void()>> held;
    int listings = 0;
    ProcessMonitorService monitor(ProcessMonitorService::Sources{
        [] { return std::optional(ProcessMonitorService::SpaceFigures{1, 1}); }, [] { return std::optional<std::string>(); },
        [&] {
            ++listings;
            return std::string("h\n");
        },
        [&](std::function<void()> task) { held.push_back(std::move(task)); }});
    MonitorRefreshLoop icon(monitor, 30), panel(monitor, 5);
    icon.start();
    panel.start();  // meets the icon's refresh in flight: waits its interval from now
    // Drains held tasks in order and pumps events after each, so a result arrives before the next
    // task runs.
    while (!held.empty()) {
        auto task = std::move(held.front());
        held.erase(held.begin());
        task();
        QCoreApplication::processEvents();
    }
    // One listing only: the panel's start found the icon's refresh in flight and did not start
    // another.
    EXPECT_EQ(listings, 1);
    clock.advance(5);
    // After the panel's 5 s interval, draining at most four tasks must give exactly one more
    // listing; the cap stops the loop from running on if tasks keep being re-queued.
    for (int i = 0; i < 4 && !held.empty(); ++i) {
        auto task = std::move(held.front());
        held.erase(held.begin());
        task();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(listings, 2);
}

TEST(MenuBarIcon, SymbolFollowsLowDiskAndTheThreshold)
{
    AppSettings::shared().setLowDiskThresholdPercent(10);
    FakeMonitor fake;
    // 12 % free is above the 10 % threshold, so the plain symbol shows.
    fake.space = {500 * GB, 60 * GB};  // 12 % free
    MenuBarIconLabel label(fake.monitor);
    EXPECT_EQ(label.symbolName(), MenuBarIconLabel::kSymbol);  // before the first refresh
    fake.settle();
    EXPECT_EQ(label.symbolName(), MenuBarIconLabel::kSymbol);
    // Raising the threshold to 15 % switches the symbol at once, with no new refresh.
    AppSettings::shared().setLowDiskThresholdPercent(15);
    EXPECT_EQ(label.symbolName(), MenuBarIconLabel::kLowDiskSymbol);
}

// Only a regular application of this user, still the row's process, with windows, is asked to
// close: one polite request per window.
TEST(AppQuitter, AsksEachWindowOfAStillMatchingAppToClose)
{
    QuitWorld w;
    w.process(::getpid(), "tests_menubar", 1);           // this program
    w.process(2001, "Other", 1, true, 4242);             // another user's
    w.process(2002, "Editor", 1);                        // renamed below
    w.process(2003, "Daemon", 0);                        // no window
    w.process(2004, "Helper", 1, /*regular*/ false);     // no desktop entry shown in menus
    w.process(2005, "Writer", 2);                        // a match
    struct Case {
        pid_t pid;
        const char* name;
        bool canQuit;
        int requests;
    };
    const Case cases[] = {
        {::getpid(), "tests_menubar", false, 0},
        {2001, "Other", false, 0},
        {2002, "Editor2", true, 0},  // the pid names another program now
        {2003, "Daemon", false, 0},
        {2004, "Helper", false, 0},
        {2006, "Gone", false, 0},
        {2005, "Writer", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        // canQuit takes only the pid; quit also compares the given name with the process, so pid
        // 2002 under the name "Editor2" qualifies yet gets no request.
        EXPECT_EQ(w.quitter.canQuit(c.pid), c.canQuit);
        const size_t before = w.windows.closedCount();
        EXPECT_EQ(w.quitter.quit(c.pid, QString::fromUtf8(c.name)), c.requests);
        EXPECT_EQ(w.windows.closedCount() - before, size_t(c.requests));
    }
    // Requests follow the app's window order.
    EXPECT_EQ(w.windows.closed, (std::vector<AppWindows::Window>{20050, 20051}));

    // Without a window list (Wayland, no window manager) nothing qualifies.
    w.windows.readable = false;
    // With no readable window list, even the matching app with two windows is refused.
    EXPECT_FALSE(w.quitter.canQuit(2005));
    EXPECT_EQ(w.quitter.quit(2005, "Writer"), 0);
}

TEST(MenuBarPanel, QuitButtonOnlyForQuittableRowsWithAPlainTooltip)
{
    QuitWorld w;
    w.process(2005, "<i>Writer</i>", 1);
    w.process(2003, "Daemon", 0);
    FakeMonitor fake;
    fake.listing += "  2005  20.0  1.0 <i>Writer</i>\n  2003  10.0  1.0 Daemon\n";
    // This panel gets the fixture's quitter, so its quit buttons follow the rules above.
    MenuBarWidgetView panel(fake.monitor, {}, w.quitter);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    fake.monitor.refresh();
    fake.settle();
    ASSERT_EQ(panel.rows().size(), 2u);
    // The quit button may appear only after a later check, hence the wait.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return panel.hasQuitButton(0); }));
    EXPECT_FALSE(panel.hasQuitButton(1));
    EXPECT_EQ(w.apps.listings, 1);  // the installed applications read once for both rows

    // The event is sent at the button's centre, in both local and global coordinates.
    QHelpEvent help(QEvent::ToolTip, panel.quitButtonRect(0).center(), panel.mapToGlobal(panel.quitButtonRect(0).center()));
    QCoreApplication::sendEvent(&panel, &help);
    // The name's markup shows literally: the tooltip is plain text converted for display.
    EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText("Quit <i>Writer</i>"));
    QToolTip::hideText();

    // Row 1 has no button, so this click closes nothing; the wait below for exactly one closed
    // window confirms it.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.quitButtonRect(1).center());  // placeholder: nothing
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.quitButtonRect(0).center());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return w.windows.closedCount() == 1; }));
    EXPECT_EQ(w.windows.closed, (std::vector<AppWindows::Window>{20050}));
}

TEST(MenuBarPanel, OpenClosesThePanelFirstAndRefreshAsksTheMonitor)
{
    ManualClock clock;
    Clock::setShared(&clock);
    FakeMonitor fake;
    int opened = 0;
    MenuBarWidgetView panel(fake.monitor, [&] { ++opened; });
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    fake.settle();
    const int before = fake.listings;
    // The refresh button asks the monitor for exactly one more sample.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.refreshButtonRect().center());
    fake.settle();
    EXPECT_EQ(fake.listings, before + 1);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.openButtonRect().center());
    // The open button calls the callback once and hides the panel.
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(panel.isVisible());
}

TEST(MenuBarExtra, ATrayClickDuringACleanModeSessionOpensNothing)
{
    ManualClock clock;
    Clock::setShared(&clock);
    FakeMonitor fake;
    MenuBarExtra extra(fake.monitor, {});
    // The panel grabs input, and the session's lock would not let it close.
    CleaningSessionState::shared().setSessionActive(true);
    // Emitting the tray's activation signal directly stands in for a user click, and it must be
    // refused while the session is active.
    emit extra.trayIcon().activated(QSystemTrayIcon::Trigger);
    const bool openedDuringSession = extra.panel().isVisible();
    CleaningSessionState::shared().setSessionActive(false);
    EXPECT_FALSE(openedDuringSession);

    // Once the session ends, the same activation opens the panel.
    emit extra.trayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(extra.panel().isVisible());
    extra.panel().hide();
}

// With no tray to show it the icon stays, and its 30-s ticks sample nothing until a tray appears.
TEST(MenuBarExtra, SamplesOnlyWhileATrayIsThere)
{
    ManualClock clock;
    Clock::setShared(&clock);
    FakeMonitor fake;
    bool tray = false;
    int asked = 0;
    // The fourth argument reports whether a tray is present; counting calls shows when it is
    // asked.
    MenuBarExtra extra(fake.monitor, {}, nullptr, [&] {
        ++asked;
        return tray;
    });
    fake.settle();
    // The icon is shown and its loop runs even with no tray, but no sample is taken; the tray was
    // asked once at start.
    EXPECT_TRUE(extra.trayIcon().isVisible());
    EXPECT_TRUE(extra.label().loop().isRunning());
    EXPECT_EQ(fake.listings, 0);
    EXPECT_EQ(asked, 1);
    clock.advance(30);
    fake.settle();
    EXPECT_EQ(fake.listings, 0);
    EXPECT_EQ(asked, 2);  // asked again at each tick

    tray = true;
    // A tray appearing mid-interval starts no sample by itself; the next 30 s tick samples.
    clock.advance(29);
    fake.settle();
    EXPECT_EQ(fake.listings, 0);
    clock.advance(1);
    fake.settle();
    EXPECT_EQ(fake.listings, 1);  // the next tick samples by itself
    clock.advance(30);
    fake.settle();
    EXPECT_EQ(fake.listings, 2);

    // Once the tray is gone again, the ticks stop sampling while the icon stays visible.
    tray = false;
    clock.advance(60);
    fake.settle();
    EXPECT_EQ(fake.listings, 2);
    EXPECT_TRUE(extra.trayIcon().isVisible());
}

TEST(MenuBarExtra, ContextMenuOpensTheWindowOrQuits)
{
    FakeMonitor fake;
    int opened = 0;
    MenuBarExtra extra(fake.monitor, [&] { ++opened; }, nullptr, [] { return true; });
    // The tray uses the extra's own menu, so its actions can be triggered here.
    ASSERT_EQ(extra.trayIcon().contextMenu(), &extra.contextMenu());
    const QList<QAction*> actions = extra.contextMenu().actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Open Mirel's Reradaz"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Quit"));
    actions[0]->trigger();
    EXPECT_EQ(opened, 1);

    // Quit ends the application's event loop; a timer fails the test should it not.
    QTimer::singleShot(0, actions[1], &QAction::trigger);
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    fallback.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// The icon's glyph is light inside a dark rim, so it stands out on a light and a dark panel alike.
TEST(MenuBarExtra, TheIconReadsOnLightAndDarkPanels)
{
    for (const QString& symbol : {MenuBarIconLabel::kSymbol, MenuBarIconLabel::kLowDiskSymbol}) {
        for (const int side : {16, 22, 24, 32}) {
            SCOPED_TRACE(symbol.toStdString() + " " + std::to_string(side));
            const QImage icon = MenuBarExtra::iconFor(symbol).pixmap(QSize(side, side), 1.0).toImage();
            ASSERT_EQ(icon.size(), QSize(side, side));
            int light = 0, dark = 0;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const QColor c = icon.pixelColor(x, y);
                    // Mostly transparent pixels are ignored; only near-opaque ones count as light
                    // (lightness above 200) or dark (below 60).
                    if (c.alpha() < 200) continue;
                    if (c.lightness() > 200) ++light;
                    if (c.lightness() < 60) ++dark;
                }
            }
            // At least side/2 light pixels and side dark pixels, for example 8 and 16 at 16 px.
            EXPECT_GE(light, side / 2);  // seen on a dark panel
            EXPECT_GE(dark, side);       // seen on a light one
        }
    }
}
