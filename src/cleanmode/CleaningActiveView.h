// The running keyboard-and-surface session: a dark backdrop with a soft glow, soap bubbles rising
// through it, a pulsing icon, the lock message and the hold-to-unlock box with its progress bar and
// seconds. Everything moves with the shared clock and is drawn at most 30 times a second (bubble
// motion is computed per frame, not animated). The Clean Mode screen owns it, keeps the bubbles
// and pushes the hold progress.
#pragma once

#include "cleanmode/CleanBubble.h"
#include "cleanmode/CleaningUnlock.h"
#include "foundation/Clock.h"

#include <QHash>
#include <QImage>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class AnimatedValue;
class Motion;
class NumericTextRoll;

class CleaningActiveView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Cleaning in Progress...");
    static inline const QString kMessage = QStringLiteral("Keyboard and trackpad are locked.\nClean your Mac safely.");
    static constexpr double kFrameSeconds = 1.0 / 30.0;
    static constexpr double kBarWidth = 280;

    explicit CleaningActiveView(QWidget* parent = nullptr);

    // The list the screen keeps; read at every frame.
    void setBubbles(const std::vector<CleanBubble>* bubbles);
    void setUnlock(const CleaningUnlock& unlock);
    // The progress bar travels to `progress` along `motion`; the seconds follow at once.
    void setHoldProgress(double progress, const Motion& motion);
    double holdProgress() const { return progress_; }
    double shownBarProgress() const;
    // The number in the hold box: the seconds left while holding (cyan), else the whole hold
    // time (faint white).
    QString secondsText() const;
    bool secondsAreCounting() const { return progress_ > 0; }
    QString holdHint() const { return unlock_.holdBoxHint(); }

    // The pulses start over (the presentation came on screen).
    void restartPulse();
    // Draws the moment `seconds` after the pulse started, with the clock's time fixed there too,
    // and stops the frame timer (pictures, benchmarks). Negative: live again.
    void freezeAt(double seconds);
    bool isFrameTimerRunning() const { return frameTimer_.isValid() && !frameTimer_.isCancelled(); }

    // Geometry, for tests and pictures.
    QRectF holdBoxRect() const;
    QRectF barRect() const;
    // The glow dot beside the bar's end while holding; none at 0.
    std::optional<QRectF> glowDotRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Layout {
        QRectF icon, title, message, box;
    };
    Layout layout() const;
    double pulseSeconds() const;
    double nowSeconds() const;
    void scheduleFrame();
    void paintBackdrop(QPainter& p);
    void paintBubbles(QPainter& p, double now);
    // The bubble's picture at its largest, drawn once for its whole rise.
    const QImage& bubbleSprite(const CleanBubble& b, double ratio);
    void paintIcon(QPainter& p, const QRectF& rect, double t) const;
    void paintHoldBox(QPainter& p, const QRectF& box) const;

    const std::vector<CleanBubble>* bubbles_ = nullptr;
    CleaningUnlock unlock_;
    double progress_ = 0;
    AnimatedValue* bar_;
    NumericTextRoll* seconds_;
    double pulseStart_ = 0;         // monotonic seconds
    std::optional<double> frozenAt_;  // seconds after pulseStart_
    double frozenNow_ = 0;          // the clock's time when frozen
    ScheduledToken frameTimer_;
    // A still part of the picture, drawn once and copied in every frame.
    struct Layer {
        QImage image;
        QRectF rect;
        int variant = -1;
    };
    void drawLayer(QPainter& p, Layer& layer, const QRectF& rect, int variant,
                   const std::function<void(QPainter&)>& draw) const;

    QImage backdrop_;
    mutable Layer texts_, boxChrome_, ring_;
    QHash<QUuid, QImage> sprites_;
};
