// The Clean Mode screen and its session. Idle it shows the intro; "Activate Cleaning Mode" asks on
// a card; "Activate" starts a session: the sidebar leaves, the input lock swallows keys and clicks,
// and the window comes forward (above other windows for keyboard cleaning, full screen and black
// for screen cleaning). Holding the unlock key for the hold time ends the session and records the
// cleaning. A session never outlives what the user can see: the screen hidden or destroyed, or its
// window hidden, minimized or closed, ends it too (recording nothing). Every wait runs on the
// shared clock with this screen as context. MainView creates it each time the module is chosen.
#pragma once

#include "cleanmode/CleanBubble.h"
#include "cleanmode/CleaningUnlock.h"
#include "foundation/Clock.h"
#include "kit/Motion.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class AppSettings;
class CleaningActivateConfirmOverlay;
class CleaningActiveView;
class CleaningInputLock;
class CleaningIntroView;
class ScreenCleanActiveView;

class CleaningModeView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHoldTickSeconds = 0.1;
    static constexpr double kBubbleTickSeconds = 0.4;
    // The bubbles always spread over this width, whatever the window's.
    static constexpr double kBubbleScreenWidth = 900;
    static constexpr int kFirstBubbles = 8;
    static QColor background();
    static Motion activationMotion() { return Motion::spring(0.45, 0.85); }
    static Motion deactivationMotion() { return Motion::easeInOut(0.5); }

    explicit CleaningModeView(QWidget* parent = nullptr);
    ~CleaningModeView() override;

    bool isActive() const { return isActive_; }
    double spaceHoldProgress() const { return spaceHoldProgress_; }
    bool isHolding() const { return holding_; }
    bool pulseAnimation() const { return pulseAnimation_; }
    bool showActivateConfirm() const { return confirm_ != nullptr; }
    bool screenCleanStyle() const { return screenCleanStyle_; }
    void setScreenCleanStyle(bool screenClean);
    bool didEnterFullScreen() const { return didEnterFullScreen_; }
    bool hasInputLock() const;
    const std::vector<CleanBubble>& bubbles() const { return bubbles_; }
    bool isBubbleEmitterRunning() const { return emitting_; }
    // The key and hold time that unlock, from the settings as they are now.
    CleaningUnlock unlock() const;

    CleaningIntroView* introView() const { return intro_; }
    CleaningActivateConfirmOverlay* confirmOverlay() const { return confirm_; }
    CleaningActiveView* activeView() const { return active_; }
    ScreenCleanActiveView* screenCleanView() const { return black_; }

    // What the intro's button does: shows the card.
    void askToActivate();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool event(QEvent*) override;

private:
    void closeConfirm();
    void activateCleaningMode();
    void bringWindowForward(int session);
    void startSpaceHold();
    void stopSpaceHold();
    void scheduleHoldTick();
    void holdTick();
    void deactivateCleaningMode();
    void endSession(bool completed, bool destroying = false);
    void restoreWindowLater();
    void startBubbleEmitter();
    // Called at every frame of the session's picture: adds bubbles once a tick is due.
    void emitDueBubbles();
    void bubbleTick();
    void showPresentation();
    void pushHoldProgress(const Motion& motion);
    void placeChildren();
    // Runs a change of the window's own making (its flags) that may hide and show it again.
    void changeWindow(const std::function<void()>& change);

    AppSettings& settings_;
    bool isActive_ = false;
    double spaceHoldProgress_ = 0;
    bool holding_ = false;
    int holdTicks_ = 0;
    double holdStart_ = 0;  // monotonic seconds
    ScheduledToken spaceHoldTimer_;
    bool pulseAnimation_ = false;
    bool screenCleanStyle_ = false;
    bool didEnterFullScreen_ = false;
    bool activePresentationShown_ = false;
    bool changingWindow_ = false;
    int session_ = 0;
    QPointer<QWidget> window_;          // the window the session brought forward
    bool raisedAbove_ = false;
    QPointer<QWidget> hiddenTitleStrip_;
    QPointer<CleaningInputLock> lock_;
    // The emitter ticks with the picture's frames, not on a timer of its own: a wake-up of its own
    // between two frames would cost as much as a frame's.
    bool emitting_ = false;
    double nextBubbleTick_ = 0;  // monotonic seconds
    std::vector<CleanBubble> bubbles_;

    CleaningIntroView* intro_;
    CleaningActiveView* active_;
    ScreenCleanActiveView* black_;
    CleaningActivateConfirmOverlay* confirm_ = nullptr;
};
