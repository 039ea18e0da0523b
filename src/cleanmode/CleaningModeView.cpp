#include "cleanmode/CleaningModeView.h"

#include "cleanmode/CleaningActivateConfirmOverlay.h"
#include "cleanmode/CleaningActiveView.h"
#include "cleanmode/CleaningInputLock.h"
#include "cleanmode/CleaningIntroView.h"
#include "cleanmode/CleaningSessionState.h"
#include "cleanmode/ScreenCleanActiveView.h"
#include "foundation/AppSettings.h"
#include "kit/CrossfadeOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>

namespace {
double nowSeconds() { return Clock::shared().now().secondsSinceReferenceDate(); }

// A window flag change hides a shown window; it is shown again at once.
void setAbove(QWidget* window, bool above)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == above) return;
    const bool wasVisible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
    if (wasVisible && !window->isVisible()) window->show();
}
}  // namespace

QColor CleaningModeView::background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }

CleaningModeView::CleaningModeView(QWidget* parent) : QWidget(parent), settings_(AppSettings::shared())
{
    intro_ = new CleaningIntroView(
        settings_, {[this] { return screenCleanStyle_; }, [this](bool on) { setScreenCleanStyle(on); }},
        {[this] { return pulseAnimation_; }, [this](bool on) { pulseAnimation_ = on; }}, [this] { askToActivate(); }, this);
    active_ = new CleaningActiveView(this);
    active_->setBubbles(&bubbles_);
    active_->setFrameAction([this] { emitDueBubbles(); });
    active_->hide();
    black_ = new ScreenCleanActiveView(this);
    black_->hide();
    auto pushUnlock = [this] {
        active_->setUnlock(unlock());
        black_->setUnlock(unlock());
    };
    connect(&settings_, &AppSettings::changed, this, pushUnlock);
    pushUnlock();
    placeChildren();
}

CleaningModeView::~CleaningModeView() { endSession(false, true); }

bool CleaningModeView::hasInputLock() const { return !lock_.isNull(); }

CleaningUnlock CleaningModeView::unlock() const { return CleaningUnlock::from(settings_); }

void CleaningModeView::setScreenCleanStyle(bool screenClean)
{
    // The style of a running session stays as it began.
    if (isActive_) return;
    screenCleanStyle_ = screenClean;
}

void CleaningModeView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), background());
}

void CleaningModeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

bool CleaningModeView::event(QEvent* event)
{
    if (event->type() == QEvent::ContentsRectChange) placeChildren();
    return QWidget::event(event);
}

void CleaningModeView::placeChildren()
{
    // The intro lies below the window's title strip; the session presentations reach under it.
    intro_->setGeometry(contentsRect());
    active_->setGeometry(rect());
    active_->setContentsMargins(contentsMargins());
    black_->setGeometry(rect());
}

void CleaningModeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Input must never stay swallowed behind a screen the user cannot see.
    if (!changingWindow_) endSession(false);
}

void CleaningModeView::askToActivate()
{
    if (confirm_ || isActive_) return;
    confirm_ = new CleaningActivateConfirmOverlay(
        unlock().confirmMessage(), [this] { closeConfirm(); },
        [this] {
            closeConfirm();
            activateCleaningMode();
        },
        this);
    confirm_->show();
    confirm_->raise();
}

void CleaningModeView::closeConfirm()
{
    if (!confirm_) return;
    // Called from the card's own click: it goes once the click has returned.
    confirm_->hide();
    confirm_->deleteLater();
    confirm_ = nullptr;
}

void CleaningModeView::activateCleaningMode()
{
    if (isActive_) return;
    isActive_ = true;
    spaceHoldProgress_ = 0;
    holding_ = false;
    const int session = ++session_;
    CleaningSessionState::shared().setSessionActive(true, activationMotion());
    // Installed after the window's shortcut filter, so it is asked first.
    lock_ = new CleaningInputLock([this] { return unlock().keyCode; }, window(),
                                  {[this] { startSpaceHold(); }, [this] { stopSpaceHold(); }, [this] { endSession(false); }},
                                  this);
    pushHoldProgress(Motion::linear(0));
    showPresentation();
    // The lock is in place before the window moves.
    Clock::shared().schedule(0, this, [this, session] { bringWindowForward(session); });
}

void CleaningModeView::changeWindow(const std::function<void()>& change)
{
    changingWindow_ = true;
    if (lock_) lock_->setWindowChangeExpected(true);
    change();
    changingWindow_ = false;
    if (lock_) lock_->setWindowChangeExpected(false);
}

void CleaningModeView::bringWindowForward(int session)
{
    if (session != session_ || !isActive_) return;
    QWidget* w = window();
    window_ = w;
    if (!screenCleanStyle_) {
        changeWindow([w] { setAbove(w, true); });
    } else {
        if (!w->isFullScreen()) {
            changeWindow([w] { w->setWindowState(w->windowState() | Qt::WindowFullScreen); });
            didEnterFullScreen_ = true;
        }
        // Black from edge to edge: the window's own title strip goes too.
        auto* strip = w->findChild<QWidget*>(QStringLiteral("WindowTitleStrip"), Qt::FindDirectChildrenOnly);
        if (strip && strip->isVisible()) {
            strip->hide();
            hiddenTitleStrip_ = strip;
        }
    }
    // Forward and focused, so the keys of the session reach this window.
    w->raise();
    w->activateWindow();
}

void CleaningModeView::startSpaceHold()
{
    // The key's auto-repeat neither restarts nor speeds up the hold.
    if (!isActive_ || holding_) return;
    holding_ = true;
    holdTicks_ = 0;
    holdStart_ = Clock::shared().monotonicSeconds();
    scheduleHoldTick();
}

void CleaningModeView::scheduleHoldTick()
{
    // Ticks keep to the hold's start, so late timers do not stretch the hold.
    const double due = holdStart_ + (holdTicks_ + 1) * kHoldTickSeconds - Clock::shared().monotonicSeconds();
    spaceHoldTimer_ = Clock::shared().schedule(std::max(0.0, due), this, [this] { holdTick(); });
}

void CleaningModeView::holdTick()
{
    ++holdTicks_;
    // Completion is decided by the sum: 3 s takes 31 ticks, as 30 steps of 0.1 / 3 fall short of 1.
    spaceHoldProgress_ += kHoldTickSeconds / unlock().holdSeconds;
    pushHoldProgress(Motion::linear(kHoldTickSeconds));
    if (spaceHoldProgress_ >= 1.0) {
        deactivateCleaningMode();
        return;
    }
    scheduleHoldTick();
}

void CleaningModeView::stopSpaceHold()
{
    spaceHoldTimer_.cancel();
    if (!holding_) return;
    holding_ = false;
    spaceHoldProgress_ = 0;
    pushHoldProgress(Motion::easeOut(0.3));
}

void CleaningModeView::pushHoldProgress(const Motion& motion)
{
    active_->setHoldProgress(spaceHoldProgress_, motion);
    black_->setHoldProgress(spaceHoldProgress_);
}

void CleaningModeView::deactivateCleaningMode() { endSession(true); }

void CleaningModeView::endSession(bool completed, bool destroying)
{
    if (!isActive_) return;
    ++session_;
    spaceHoldTimer_.cancel();
    holding_ = false;
    spaceHoldProgress_ = 0;
    if (lock_) {
        lock_->disengage();
        lock_->deleteLater();
        lock_ = nullptr;
    }
    restoreWindowLater();
    isActive_ = false;
    pulseAnimation_ = false;
    CleaningSessionState::shared().setSessionActive(false, deactivationMotion());
    if (destroying) {
        emitting_ = false;
    } else {
        pushHoldProgress(Motion::linear(0));
        // Only the hold's end fades back: an early end may come from a window in the middle of
        // hiding or closing, where no new overlay may be made.
        if (completed && isVisible() && !changingWindow_)
            CrossfadeOverlay::crossfade(this, deactivationMotion(), [this] { showPresentation(); });
        else
            showPresentation();
    }
    if (completed) settings_.setLastPhysicalCleanDate(Clock::shared().now());
}

void CleaningModeView::restoreWindowLater()
{
    QPointer<QWidget> w = window_ ? window_.data() : window();
    const bool leaveFullScreen = didEnterFullScreen_;
    QPointer<QWidget> strip = hiddenTitleStrip_;
    window_ = nullptr;
    didEnterFullScreen_ = false;
    hiddenTitleStrip_ = nullptr;
    if (!w) return;
    // With the window as context: it is put back even when this screen is going away.
    Clock::shared().schedule(0, w, [w, leaveFullScreen, strip] {
        if (!w) return;
        setAbove(w, false);
        // Not when the user already left full screen some other way.
        if (leaveFullScreen && w->isFullScreen()) w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
        if (strip) strip->show();
    });
}

void CleaningModeView::showPresentation()
{
    const bool animated = isActive_ && !screenCleanStyle_;
    const bool black = isActive_ && screenCleanStyle_;
    intro_->setVisible(!isActive_);
    black_->setVisible(black);
    active_->setVisible(animated);
    if (animated && !activePresentationShown_) {
        activePresentationShown_ = true;
        pulseAnimation_ = true;
        active_->restartPulse();
        startBubbleEmitter();
    } else if (!animated && activePresentationShown_) {
        activePresentationShown_ = false;
        emitting_ = false;
    }
    if (confirm_) confirm_->raise();
}

void CleaningModeView::startBubbleEmitter()
{
    QRandomGenerator& random = *QRandomGenerator::global();
    const double now = nowSeconds();
    // The first bubbles are already part-way up.
    for (int i = 0; i < kFirstBubbles; ++i) {
        CleanBubble b = CleanBubble::random(kBubbleScreenWidth, now, random);
        b.startTime = now - random.generateDouble() * 0.8 * b.riseDuration;
        bubbles_.push_back(b);
    }
    // One emitter: a restart starts its count again.
    emitting_ = true;
    nextBubbleTick_ = Clock::shared().monotonicSeconds() + kBubbleTickSeconds;
}

void CleaningModeView::emitDueBubbles()
{
    if (!emitting_) return;
    // The frame nearest the tick takes it: a tick half a frame early is shown when it would have been.
    const double now = Clock::shared().monotonicSeconds();
    if (now < nextBubbleTick_ - CleaningActiveView::kFrameSeconds / 2) return;
    bubbleTick();
    // After a stall the count starts again from now rather than making up every missed tick.
    nextBubbleTick_ = std::max(nextBubbleTick_, now - CleaningActiveView::kFrameSeconds) + kBubbleTickSeconds;
}

void CleaningModeView::bubbleTick()
{
    QRandomGenerator& random = *QRandomGenerator::global();
    const double now = nowSeconds();
    const int count = 1 + static_cast<int>(random.bounded(2u));
    for (int i = 0; i < count; ++i) bubbles_.push_back(CleanBubble::random(kBubbleScreenWidth, now, random));
    std::erase_if(bubbles_, [now](const CleanBubble& b) { return b.hasFinished(now); });
}
