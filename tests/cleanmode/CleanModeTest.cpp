/*
 * Runs the Clean Mode screen inside the real main window on a manual clock, so timers and holds
 * advance only when a test advances the clock. The CleanModeSession fixture builds the window on
 * cleaning mode. Its helpers activate a session through the confirmation card, send keys as the
 * desktop would, and count hold ticks until the session ends. The tests cover the input lock and
 * what it swallows, hold timing and its clamping, unlocking and early ends, full screen, the
 * sidebar motion and the bubbles. Further tests check the unlock texts, the reminder, bubble
 * ranges and placement, the seconds display, repaint regions, and a later health check painting
 * without warnings.
 */
#include "cleanmode/CleanBubble.h"
#include "cleanmode/CleaningActivateConfirmOverlay.h"
#include "cleanmode/CleaningActiveView.h"
#include "cleanmode/CleaningInputLock.h"
#include "cleanmode/CleaningIntroView.h"
#include "cleanmode/CleaningModeView.h"
#include "cleanmode/CleaningSessionState.h"
#include "cleanmode/CleaningUnlock.h"
#include "cleanmode/ScreenCleanActiveView.h"
#include "foundation/AppSettings.h"
#include "foundation/NotificationCenter.h"
#include "healthcheck/HealthCheckView.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/ModuleHeader.h"
#include "kit/AnimatedValue.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "support/HealthCheckSteps.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/RepaintWatch.h"
#include "support/SteppedAnimationClock.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// The running app's window on Clean Mode, on a clock that moves only when the test says so.
class CleanModeSession : public ::testing::Test {
protected:
    // The manual clock becomes the shared one before the window is built. TearDown destroys the
    // window before removing the clock, so nothing made here reads the clock after it is gone.
    void SetUp() override
    {
        Clock::setShared(&clock);
        window = std::make_unique<MainWindow>();
        view = new MainView;
        window->setContent(view);
        view->setAppMode(AppMode::cleaningMode);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        screen = qobject_cast<CleaningModeView*>(view->currentScreen());
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        Clock::setShared(nullptr);
    }

public:
    AppSettings& settings() { return AppSettings::shared(); }

    // Through the card, as the user does.
    void activate()
    {
        // The session starts only through the card's confirm button, clicked at its centre as a
        // user would click it.
        screen->askToActivate();
        CleaningActivateConfirmOverlay* card = screen->confirmOverlay();
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->confirmButtonRect().center().toPoint());
        ASSERT_TRUE(screen->isActive());
        // A zero advance runs what is due at the current time without moving the clock.
        clock.advance(0);  // the window comes forward once the lock is in place
        QCoreApplication::processEvents();
    }

    // Sent as the desktop delivers keys: to the focused widget of the window.
    bool key(QEvent::Type type, int qtKey, bool autoRepeat = false, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent event(type, qtKey, mods, QString(), autoRepeat);
        // With nothing focused the key goes to the window itself. The return value is whether the
        // event ended accepted, which the auto-repeat test checks for the lock's handling.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    // Ticks of the hold until the session ends (at most `limit`).
    int ticksUntilUnlocked(int limit = 1000)
    {
        // The clock moves in 0.05-s steps, and only steps that raised the progress, or ended the
        // session, are counted. The result is therefore a count of hold ticks, not clock steps,
        // and 4 × limit steps bounds the loop.
        int ticks = 0;
        double last = 0;
        for (int i = 0; i < 4 * limit && screen->isActive(); ++i) {
            clock.advance(0.05);
            if (!screen->isActive() || screen->spaceHoldProgress() > last) ++ticks;
            last = screen->spaceHoldProgress();
        }
        return ticks;
    }

    ManualClock clock;
    std::unique_ptr<MainWindow> window;
    MainView* view = nullptr;
    CleaningModeView* screen = nullptr;
};

TEST_F(CleanModeSession, CompletionTakesTheClampedHoldTimeInTicks)
{
    // Each case pairs a stored hold time with the ticks it takes. The cases expect 10 s to take
    // 100 ticks of 0.1/10 each. Out-of-range values act as 3 or 30 seconds, and NaN or infinity
    // act as 10 seconds.
    const struct {
        double stored;
        int ticks;
    } cases[] = {
        {3, 31},    // thirty steps of 0.1 / 3 fall just short of 1
        {10, 100},
        {30, 301},
        {std::numeric_limits<double>::quiet_NaN(), 100},
        {std::numeric_limits<double>::infinity(), 100},
        {0, 31},
        {-1, 31},
        {1e9, 301},
    };
    // Every case runs a whole session on the same screen, one after another, so each must leave
    // the screen ready for the next activation.
    for (const auto& c : cases) {
        settings().setCleanModeHoldDuration(c.stored);
        activate();
        key(QEvent::KeyPress, Qt::Key_Space);
        EXPECT_EQ(ticksUntilUnlocked(), c.ticks) << c.stored;
        EXPECT_FALSE(screen->isActive());
        // The release comes after the session has ended.
        key(QEvent::KeyRelease, Qt::Key_Space);
        // The stored value stays as the user (or a broken file) left it.
        if (std::isnan(c.stored)) EXPECT_TRUE(std::isnan(settings().cleanModeHoldDuration()));
        else EXPECT_EQ(settings().cleanModeHoldDuration(), c.stored);
    }
}

TEST_F(CleanModeSession, AutoRepeatNeitherDoublesNorRestartsTheHoldAndOtherKeysAreSwallowed)
{
    // A parentless field holds focus, so the key helper sends to it. Any key the lock let through
    // would type into it.
    auto* field = new QLineEdit;
    field->show();
    field->activateWindow();
    field->setFocus();
    activate();
    key(QEvent::KeyPress, Qt::Key_Space);
    // Half a second of hold before the repeats begin.
    clock.advance(0.5);
    for (int i = 0; i < 5; ++i) {
        // X11 and Wayland send a release before every repeated press.
        EXPECT_TRUE(key(QEvent::KeyRelease, Qt::Key_Space, true));
        EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_Space, true));
        key(QEvent::KeyPress, Qt::Key_A);
        key(QEvent::KeyRelease, Qt::Key_A);
        clock.advance(0.1);
    }
    // Ten ticks of one timer: not reset by the repeats, not sped up, not stopped by other keys.
    EXPECT_NEAR(screen->spaceHoldProgress(), 0.10, 1e-9);
    EXPECT_TRUE(field->text().isEmpty());

    // After a server grab or on a busy machine X11 marks a repeat's release as real; its press
    // follows at once, and the hold goes on.
    for (int i = 0; i < 5; ++i) {
        key(QEvent::KeyRelease, Qt::Key_Space);
        key(QEvent::KeyPress, Qt::Key_Space);
        clock.advance(0.1);
    }
    // Another 0.5 s gives 1.5 s, or 0.15: a release immediately followed by a press does not
    // interrupt the hold.
    EXPECT_NEAR(screen->spaceHoldProgress(), 0.15, 1e-9);

    // A release with no press after it starts over; the next press starts from 0.
    key(QEvent::KeyRelease, Qt::Key_Space);
    // With no press inside the grace period after a release, progress drops to 0, and a further
    // second without a press leaves it there.
    clock.advance(CleaningInputLock::kReleaseGraceSeconds);
    EXPECT_EQ(screen->spaceHoldProgress(), 0.0);
    clock.advance(1);
    EXPECT_EQ(screen->spaceHoldProgress(), 0.0);
    EXPECT_TRUE(screen->isActive());
    // The field has no parent, so the test deletes it.
    delete field;
}

TEST_F(CleanModeSession, ShortcutsAndMenuKeysDoNothingDuringASession)
{
    int rescans = 0;
    // The window is the observer's context, so the count stops when the window goes.
    NotificationCenter::shared().observe(Notifications::rescan, window.get(), [&] { ++rescans; });
    activate();
    const struct {
        int key;
    } keys[] = {{Qt::Key_R}, {Qt::Key_1}, {Qt::Key_0}, {Qt::Key_5}, {Qt::Key_Comma}, {Qt::Key_Q}, {Qt::Key_W}};
    for (const auto& k : keys) {
        // Each key is a Ctrl chord sent straight to the window, then the loop runs so any queued
        // action would happen before the checks.
        QTest::keyClick(window.get(), static_cast<Qt::Key>(k.key), Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(view->appMode(), AppMode(AppMode::cleaningMode));
    EXPECT_EQ(view->currentScreen(), screen);
    EXPECT_EQ(rescans, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(screen->isActive());
}

// Records the events that reach it.
class Recorder : public QWidget {
public:
    std::vector<QEvent::Type> seen;

protected:
    // Only events that get past the application-wide lock reach here, so a missing type means the
    // lock swallowed it.
    bool event(QEvent* e) override
    {
        seen.push_back(e->type());
        return QWidget::event(e);
    }
};

TEST_F(CleanModeSession, ClicksMovesAndScrollsAreSwallowedWhileReleasesDragsAndOtherButtonsPass)
{
    Recorder other;  // another window of the app: the lock holds application-wide
    other.resize(200, 200);
    other.show();
    activate();
    const QPointF at(50, 50);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QEvent>()> make;
        bool swallowed;
    };
    // Each case holds a factory rather than an event, so every send uses a fresh event.
    auto mouse = [at](QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons held) {
        return [=] { return std::make_unique<QMouseEvent>(t, at, at, at, b, held, Qt::NoModifier); };
    };
    const Case cases[] = {
        {"left press", mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton), true},
        {"right press", mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton), true},
        {"left double click", mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton), true},
        {"move", mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton), true},
        {"wheel", [at] { return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton,
                                                               Qt::NoModifier, Qt::NoScrollPhase, false); }, true},
        {"left release", mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton), false},
        {"drag", mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton), false},
        {"middle press", mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton), false},
        {"back press", mouse(QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton), false},
        {"modifier alone", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier); }, false},
    };
    for (const Case& c : cases) {
        auto event = c.make();
        other.seen.clear();
        QCoreApplication::sendEvent(&other, event.get());
        // Only the sent event's own type is looked for; other events the send may cause are
        // ignored.
        const bool reached = std::find(other.seen.begin(), other.seen.end(), event->type()) != other.seen.end();
        EXPECT_EQ(reached, !c.swallowed) << c.name;
    }

    // A real button under the pointer stays unclicked.
    auto* button = new QPushButton(QStringLiteral("x"), &other);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
}

TEST_F(CleanModeSession, CompletionUnlocksPutsTheWindowBackAndRecordsTheCleaning)
{
    ASSERT_FALSE(settings().lastPhysicalCleanDate());
    activate();
    EXPECT_TRUE(screen->hasInputLock());
    EXPECT_TRUE(CleaningSessionState::shared().isSessionActive());
    // Stay-on-top is set while the session runs.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Still locked once the flag change has hidden and re-shown the window.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(screen->isActive());

    key(QEvent::KeyPress, Qt::Key_Space);
    // The default 10-s hold takes 100 ticks.
    EXPECT_EQ(ticksUntilUnlocked(), 100);
    const Date ended = clock.now();
    clock.advance(0);
    QCoreApplication::processEvents();

    EXPECT_FALSE(screen->hasInputLock());
    EXPECT_FALSE(CleaningSessionState::shared().isSessionActive());
    ASSERT_TRUE(settings().lastPhysicalCleanDate());
    // The tolerance is just over one 0.05-s clock step, since the recorded end can fall within the
    // last step.
    EXPECT_NEAR(settings().lastPhysicalCleanDate()->secondsSinceReferenceDate(), ended.secondsSinceReferenceDate(), 0.051);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(screen->introView()->isVisible());

    // Input reaches the app again.
    auto* field = new QLineEdit(screen);
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

TEST_F(CleanModeSession, EveryEarlyEndUnlocksAndRecordsNoCleaning)
{
    const struct {
        const char* name;
        std::function<void(CleanModeSession&)> end;
    } cases[] = {
        {"another module", [](CleanModeSession& s) { s.view->setAppMode(AppMode::dashboard); }},
        {"screen destroyed", [](CleanModeSession& s) { delete s.screen; }},
        {"window minimized", [](CleanModeSession& s) { s.window->showMinimized(); }},
        {"window closed", [](CleanModeSession& s) { s.window->close(); }},
        {"window hidden", [](CleanModeSession& s) { s.window->hide(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts from a normal window and a new session. The mode switch away and back
        // re-reads the screen pointer, because the previous case may have deleted the screen.
        window->showNormal();
        view->setAppMode(AppMode::dashboard);
        view->setAppMode(AppMode::cleaningMode);
        screen = qobject_cast<CleaningModeView*>(view->currentScreen());
        ASSERT_NE(screen, nullptr);
        activate();
        key(QEvent::KeyPress, Qt::Key_Space);
        // The session is ended partway through a hold.
        clock.advance(0.5);
        c.end(*this);
        // A further second on the clock lets anything the end scheduled run before the checks.
        clock.advance(1);
        QCoreApplication::processEvents();
        EXPECT_FALSE(CleaningSessionState::shared().isSessionActive());
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_FALSE(settings().lastPhysicalCleanDate());
        // No filter is left holding keys back.
        QLineEdit field;
        field.show();
        field.setFocus();
        QTest::keyClick(&field, Qt::Key_A);
        EXPECT_EQ(field.text(), QStringLiteral("a"));
        // Flushes objects queued for deletion so they do not carry into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CleanModeSession, ScreenCleaningEntersAndLeavesFullScreenOnlyWhenItsOwn)
{
    const struct {
        const char* name;
        bool fullScreenBefore;
        bool userLeavesDuringSession;
        bool entered;
        bool fullScreenAfter;
    } cases[] = {
        {"windowed", false, false, true, false},
        {"already full screen", true, false, false, true},
        {"user left full screen", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window starts windowed or full screen as the case says, and screen-cleaning style is
        // set before activation.
        if (c.fullScreenBefore) window->showFullScreen();
        else window->showNormal();
        screen->setScreenCleanStyle(true);
        activate();
        // Full screen during every session. entered tells whether the screen itself made the
        // window full screen.
        EXPECT_TRUE(window->isFullScreen());
        EXPECT_EQ(screen->didEnterFullScreen(), c.entered);
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(screen->screenCleanView()->isVisible());
        EXPECT_FALSE(screen->activeView()->isVisible());
        // Drops full screen from the window state mid-session; the session must carry on.
        if (c.userLeavesDuringSession) window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
        EXPECT_TRUE(screen->isActive());
        key(QEvent::KeyPress, Qt::Key_Space);
        ticksUntilUnlocked();
        key(QEvent::KeyRelease, Qt::Key_Space);
        clock.advance(0);
        QCoreApplication::processEvents();
        // Full screen is kept afterwards only when it was already set before the session.
        // didEnterFullScreen is cleared either way.
        EXPECT_EQ(window->isFullScreen(), c.fullScreenAfter);
        EXPECT_FALSE(screen->didEnterFullScreen());
    }
}

TEST_F(CleanModeSession, TheSidebarLeavesAlongTheSessionsMotion)
{
    SteppedAnimationClock motions;
    MainView& v = *view;
    activate();
    // The spring is under way, not done at once.
    for (int frame = 0; frame < 6; ++frame) motions.step(16);
    EXPECT_GT(v.sidebarPresence()->value(), 0.0);
    EXPECT_LT(v.sidebarPresence()->value(), 1.0);
    // Target 0: the sidebar is moving away, along the session's spring of response 0.45 and
    // damping 0.85.
    EXPECT_EQ(v.sidebarPresence()->target(), 0.0);
    ASSERT_TRUE(CleaningSessionState::shared().motion());
    EXPECT_EQ(CleaningSessionState::shared().motion()->response(), 0.45);
    EXPECT_EQ(CleaningSessionState::shared().motion()->dampingFraction(), 0.85);
}

TEST_F(CleanModeSession, BubblesStartEightPreAgedAndOneEmitterRuns)
{
    activate();
    const auto& bubbles = screen->bubbles();
    // A session begins with eight bubbles, each already up to 80% through its rise.
    ASSERT_EQ(bubbles.size(), 8u);
    const double now = clock.now().secondsSinceReferenceDate();
    for (const CleanBubble& b : bubbles) {
        EXPECT_GE(b.age(now), 0.0);
        EXPECT_LE(b.age(now), 0.8 * b.riseDuration);
    }
    clock.advance(0.4);
    // After 0.4 s there are one or two more bubbles.
    EXPECT_GE(bubbles.size(), 9u);
    EXPECT_LE(bubbles.size(), 10u);
    // Bounded: over a long session the list holds what rises at once, not everything ever made.
    clock.advance(60);
    // The bound is 24 / 0.4 + 2 = 62 after a minute of emitting.
    EXPECT_LE(bubbles.size(), 2u * 12 / 0.4 + 2);
    EXPECT_TRUE(screen->isBubbleEmitterRunning());
}

TEST(CleaningUnlock, TextsNameTheKeyAndTimeThatReallyUnlock)
{
    const struct {
        uint16_t code;
        const char* name;
        double hold;
        const char* card;
        const char* intro;
        const char* box;
        const char* black;
    } cases[] = {
        {49, "Space", 10, "Keyboard and trackpad will be locked.\nHold SPACEBAR for 10 seconds to deactivate.",
         "Hold SPACEBAR for 10 seconds", "HOLD SPACEBAR TO UNLOCK", "Hold SPACE for 10s to unlock"},
        {96, "F5", 15, "Keyboard and trackpad will be locked.\nHold F5 for 15 seconds to deactivate.",
         "Hold F5 for 15 seconds", "HOLD F5 TO UNLOCK", "Hold F5 for 15s to unlock"},
        // No key produces 500: the space bar stands in, and the texts say so.
        {500, "Mystery", 10, "Keyboard and trackpad will be locked.\nHold SPACEBAR for 10 seconds to deactivate.",
         "Hold SPACEBAR for 10 seconds", "HOLD SPACEBAR TO UNLOCK", "Hold SPACE for 10s to unlock"},
        {0, "a", 12.9, "Keyboard and trackpad will be locked.\nHold A for 12 seconds to deactivate.",
         "Hold A for 12 seconds", "HOLD A TO UNLOCK", "Hold A for 12s to unlock"},
        {49, "Space", 0.5, "Keyboard and trackpad will be locked.\nHold SPACEBAR for 3 seconds to deactivate.",
         "Hold SPACEBAR for 3 seconds", "HOLD SPACEBAR TO UNLOCK", "Hold SPACE for 3s to unlock"},
        // A name with an argument marker is plain text.
        {96, "%2", 20, "Keyboard and trackpad will be locked.\nHold %2 for 20 seconds to deactivate.",
         "Hold %2 for 20 seconds", "HOLD %2 TO UNLOCK", "Hold %2 for 20s to unlock"},
    };
    for (const auto& c : cases) {
        const CleaningUnlock u = CleaningUnlock::from(c.code, QString::fromUtf8(c.name), c.hold);
        EXPECT_EQ(u.confirmMessage(), QString::fromUtf8(c.card)) << c.name;
        EXPECT_EQ(u.introHint(), QString::fromUtf8(c.intro)) << c.name;
        EXPECT_EQ(u.holdBoxHint(), QString::fromUtf8(c.box)) << c.name;
        EXPECT_EQ(u.blackScreenHint(), QString::fromUtf8(c.black)) << c.name;
    }
    // The replacement is in the key code too, not only the texts.
    EXPECT_EQ(CleaningUnlock::from(500, QStringLiteral("Mystery"), 10).keyCode, 49);
}

TEST_F(CleanModeSession, AnUnknownStoredKeyIsReplacedByTheSpaceBar)
{
    settings().setCleanModeKeyCode(500);
    settings().setCleanModeKeyName(QStringLiteral("Mystery"));
    // The settings change after the screen exists, and the hint already follows them.
    EXPECT_EQ(screen->introView()->unlockHint(), QStringLiteral("Hold SPACEBAR for 10 seconds"));
    activate();
    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(ticksUntilUnlocked(), 100);
    // Only the session uses the space bar; the stored code stays 500.
    EXPECT_EQ(settings().cleanModeKeyCode(), 500);
}

TEST(CleaningIntroView, ReminderFollowsTheSettingsAndTheClock)
{
    ManualClock clock;
    Clock::setShared(&clock);
    AppSettings& s = AppSettings::shared();
    const Date now = clock.now();
    const struct {
        const char* name;
        int64_t reminderDays;
        std::optional<double> cleanedSecondsAgo;
        const char* text;  // nullptr: no reminder
    } cases[] = {
        {"off, never cleaned", 0, std::nullopt, nullptr},
        {"never cleaned", 7, std::nullopt, "You haven't cleaned your Mac yet \u2014 give it a first wipe!"},
        {"6 d 23 h", 7, 6 * 86400.0 + 23 * 3600.0, nullptr},
        {"exactly 7 days", 7, 7 * 86400.0, "It's been 7 days since you last cleaned your Mac \u2014 time for a wipe!"},
        {"30 h, daily", 1, 30 * 3600.0, "It's been 1 days since you last cleaned your Mac \u2014 time for a wipe!"},
        {"in the future", 7, -3 * 86400.0, nullptr},
    };
    bool pulse = false;
    bool style = false;
    // The two flags are given to the view as getter and setter pairs; the checks below expect
    // pulse to be on after the view is shown.
    CleaningIntroView intro(s, {[&] { return style; }, [&](bool on) { style = on; }},
                            {[&] { return pulse; }, [&](bool on) { pulse = on; }}, [] {});
    intro.resize(900, 700);
    intro.show();
    EXPECT_TRUE(pulse);
    for (const auto& c : cases) {
        // Whole days are counted: 30 hours with a daily reminder reads "1 days", and a clean date
        // in the future gives no reminder.
        s.setCleaningReminderDays(c.reminderDays);
        s.setLastPhysicalCleanDate(c.cleanedSecondsAgo ? std::optional(now.addingSeconds(-*c.cleanedSecondsAgo))
                                                       : std::nullopt);
        EXPECT_EQ(intro.showsReminder(), c.text != nullptr) << c.name;
        if (c.text) {
            EXPECT_EQ(intro.reminder(), QString::fromUtf8(c.text)) << c.name;
        }
    }
    // Read on each draw: time passing alone brings the reminder due.
    s.setCleaningReminderDays(7);
    // 6.9 days is short of 7; 0.2 days more makes 7.1.
    s.setLastPhysicalCleanDate(now.addingSeconds(-6.9 * 86400));
    EXPECT_FALSE(intro.showsReminder());
    clock.advance(0.2 * 86400);
    EXPECT_TRUE(intro.showsReminder());
    // A plain test with no TearDown, so the shared clock is removed here.
    Clock::setShared(nullptr);
}

TEST(CleanBubble, RandomBubblesStayInTheirRanges)
{
    // A fixed seed makes the 2000 draws the same on every run.
    QRandomGenerator random(7);
    std::array<int, 6> colours{};
    for (int i = 0; i < 2000; ++i) {
        const CleanBubble b = CleanBubble::random(900, 100.0, random);
        EXPECT_GE(b.size, 12);
        EXPECT_LE(b.size, 55);
        EXPECT_GE(b.xPosition, 40);
        // With width 900, x stays 40 from each edge: between 40 and 860.
        EXPECT_LE(b.xPosition, 860);
        EXPECT_GE(b.baseOpacity, 0.3);
        EXPECT_LE(b.baseOpacity, 0.7);
        EXPECT_GE(b.wobbleSpeed, 1.5);
        EXPECT_LE(b.wobbleSpeed, 3.5);
        EXPECT_GE(b.wobbleAmount, 8);
        EXPECT_LE(b.wobbleAmount, 25);
        EXPECT_GE(b.riseDuration, 5);
        EXPECT_LE(b.riseDuration, 12);
        EXPECT_EQ(b.startTime, 100.0);
        const auto it = std::find(CleanBubble::colors().begin(), CleanBubble::colors().end(), b.color);
        ASSERT_NE(it, CleanBubble::colors().end());
        ++colours[it - CleanBubble::colors().begin()];
    }
    // Every one of the six colours must come up more than 200 times out of 2000.
    for (int n : colours) EXPECT_GT(n, 200);
}

TEST(CleanBubble, PlacementAlongTheRise)
{
    CleanBubble b;
    b.xPosition = 400;
    b.baseOpacity = 0.5;
    b.wobbleSpeed = 2;
    b.wobbleAmount = 10;
    b.riseDuration = 10;
    b.startTime = 0;
    const double h = 600;
    const struct {
        double p;
        double y, opacity, scale;
    } cases[] = {
        {0, h + 40, 0.0, 1.0},  // not yet faded in
        {0.85, (h + 40) - 0.85 * (h + 120), 0.5, 1.0},
        {0.9, (h + 40) - 0.9 * (h + 120), 0.5 * (1 - 0.05 / 0.15), 1.0},
        {1, -80, 0.0, 1.3},
    };
    for (const auto& c : cases) {
        const double now = c.p * b.riseDuration;
        const auto placed = b.placement(now, h);
        EXPECT_NEAR(placed.center.y(), c.y, 1e-9) << c.p;
        // The sideways wobble is sin(now × wobbleSpeed) × wobbleAmount around xPosition.
        EXPECT_NEAR(placed.center.x(), 400 + std::sin(now * 2) * 10, 1e-9) << c.p;
        EXPECT_NEAR(placed.opacity, c.opacity, 1e-9) << c.p;
        EXPECT_NEAR(placed.scale, c.scale, 1e-9) << c.p;
    }
    // A bubble whose age equals its rise time is kept; any later time drops it.
    EXPECT_FALSE(b.hasFinished(10.0));  // age == rise: kept for this tick
    EXPECT_TRUE(b.hasFinished(10.001));
}

TEST(CleaningActiveView, SecondsAndTheHoldBar)
{
    ManualClock clock;
    Clock::setShared(&clock);
    CleaningActiveView view;
    view.resize(1200, 750);
    view.setUnlock(CleaningUnlock::from(49, QStringLiteral("Space"), 10));
    EXPECT_EQ(view.secondsText(), QStringLiteral("10"));
    EXPECT_FALSE(view.secondsAreCounting());  // faint
    EXPECT_FALSE(view.glowDotRect());
    view.setHoldProgress(0.01, Motion::linear(0));
    // The seconds read ceil(10 × (1 − p)). Progress 0.01 gives ceil(9.9) = 10, and 0.905 through
    // 0.99 all give 1.
    EXPECT_EQ(view.secondsText(), QStringLiteral("10"));  // ceil(9.9), now counting
    EXPECT_TRUE(view.secondsAreCounting());
    EXPECT_TRUE(view.glowDotRect());
    for (double p : {0.905, 0.95, 0.99}) {
        view.setHoldProgress(p, Motion::linear(0));
        EXPECT_EQ(view.secondsText(), QStringLiteral("1")) << p;
    }
    // Back at 0 the text is 10 again, and the shown bar progress stays non-negative.
    view.setHoldProgress(0, Motion::linear(0));
    EXPECT_EQ(view.secondsText(), QStringLiteral("10"));
    EXPECT_GE(view.shownBarProgress(), 0.0);
    Clock::setShared(nullptr);
}

// A frame repaints where bubbles were and are and the icon, a small part of the screen; the box
// only when the hold moves it. After many frames the window shows what a full repaint draws: no
// bubble leaves a trace. The seconds roll runs on the animation clock, stepped here with the frames.
TEST(CleaningActiveView, AFrameRepaintsWhatMovedAndLeavesNoTrace)
{
    ManualClock clock;
    Clock::setShared(&clock);
    SteppedAnimationClock motions;
    QRandomGenerator random(7);
    std::vector<CleanBubble> bubbles;
    const double now = clock.now().secondsSinceReferenceDate();
    for (int i = 0; i < 40; ++i) {
        CleanBubble b = CleanBubble::random(CleaningModeView::kBubbleScreenWidth, now, random);
        // Each bubble starts at a random point in its rise, so the frames show bubbles across the
        // whole screen.
        b.startTime = now - random.generateDouble() * b.riseDuration;
        bubbles.push_back(b);
    }
    {
        CleaningActiveView view;
        view.resize(1200, 750);
        view.setUnlock(CleaningUnlock::from(49, QStringLiteral("Space"), 10));
        view.setBubbles(&bubbles);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(view.isFrameTimerRunning());
        RepaintWatch watch(&view);
        const QRect box = view.holdBoxRect().toAlignedRect();
        // Discards what is already pending, moves one frame and runs the loop three times, then
        // returns only that frame's painted region.
        const auto frame = [&] {
            watch.take();
            clock.advance(CleaningActiveView::kFrameSeconds);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            return watch.take();
        };
        for (int i = 0; i < 45; ++i) {
            const QRegion painted = frame();
            EXPECT_FALSE(painted.isEmpty()) << i;
            // A quarter of the view is 225 000 pixels.
            EXPECT_LT(RepaintWatch::area(painted), 1200.0 * 750 / 4) << i;
        }
        EXPECT_EQ(watch.differingPixels(), 0);

        bubbles.clear();  // the box alone changes now
        // Two frames to repaint where the removed bubbles were, before the box is checked alone.
        frame();
        frame();
        EXPECT_FALSE(frame().intersects(box));
        view.setHoldProgress(0.3, Motion::linear(0));
        EXPECT_TRUE(frame().contains(box));
        // After the progress change, its first frame repaints the box, and the next frame does
        // not.
        EXPECT_FALSE(frame().intersects(box)) << "the roll moves only with its clock";
        // Each step of the roll repaints the box with the next frame; its end leaves no trace.
        for (int step = 0; step < 3; ++step) {
            // Each 60-ms step of the animation clock moves the roll, and the frame after it
            // repaints the box.
            motions.step(60);
            EXPECT_TRUE(frame().contains(box)) << step;
        }
        EXPECT_FALSE(frame().intersects(box));
        EXPECT_EQ(watch.differingPixels(), 0);
    }
    Clock::setShared(nullptr);
}

}  // namespace

// Qt cannot draw a graphics effect inside another: a health check whose fades nested printed over a
// hundred painter warnings and left the fading parts undrawn. Checked after a session, as the user
// met it, and in a window that had none.
TEST_F(CleanModeSession, AHealthCheckPaintsWithoutPainterWarningsAfterASessionOrWithout)
{
    // Lets real time pass for the motions while the test clock moves the session and the check: the
    // clock moves at least as far, however slowly a busy machine turns the loop.
    const auto run = [&](double seconds) {
        QElapsedTimer timer;
        timer.start();
        // Stops only once the test clock has moved by seconds and as much real time has passed.
        // Each pass moves the clock 0.02 s and processes events for up to 10 ms, so run(0.3) takes
        // at least 15 passes.
        for (double stepped = 0; stepped < seconds || timer.elapsed() < seconds * 1000; stepped += 0.02) {
            clock.advance(0.02);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    };
    // The same fixture runs both cases in turn; each re-reads the screen, since the mode switches
    // may have replaced it.
    for (const bool session : {true, false}) {
        SCOPED_TRACE(session ? "after a session" : "without a session");
        view->setAppMode(AppMode::cleaningMode);
        screen = qobject_cast<CleaningModeView*>(view->currentScreen());
        ASSERT_NE(screen, nullptr);
        LogCapture log;
        if (session) {
            activate();
            run(0.3);
            key(QEvent::KeyPress, Qt::Key_Space);
            ticksUntilUnlocked();
            key(QEvent::KeyRelease, Qt::Key_Space);
            ASSERT_FALSE(screen->isActive());
            run(1.0);
        }
        view->setAppMode(AppMode::healthCheck, true);  // as the sidebar switches
        run(0.4);
        auto* check = qobject_cast<HealthCheckView*>(view->currentScreen());
        ASSERT_NE(check, nullptr);
        // The header's button starts a check from the intro and from an earlier result alike.
        QTest::mouseClick(check->header()->scanButton(), Qt::LeftButton);
        const HealthScoreService& service = HealthScoreService::shared();
        // Waits for the scan to start, then steps the test clock 0.02 s at a time until the scan
        // is done and the view shows its result.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return service.isScanning(); }));
        ASSERT_TRUE(HealthCheckSteps::stepUntil(clock, 0.02, [&] {
            return !service.isScanning() && check->state() == HealthCheckView::State::result;
        }));
        run(1.2);  // the result rises in

        QStringList painterWarnings;
        // Any logged line that mentions paint or save/restore counts, and the first one is printed
        // if the check fails.
        for (const LogCapture::Line& line : log.lines())
            if (line.message.contains(QStringLiteral("Paint")) || line.message.contains(QStringLiteral("paint")) ||
                line.message.contains(QStringLiteral("save/restore")))
                painterWarnings << line.message;
        EXPECT_EQ(painterWarnings.size(), 0) << painterWarnings.value(0).toStdString();
    }
}
