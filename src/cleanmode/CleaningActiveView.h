// The running keyboard-and-surface session: a dark backdrop with a soft glow, soap bubbles rising
// through it, a pulsing icon, the lock message and the hold-to-unlock box with its progress bar and
// seconds. Everything moves with the shared clock and is drawn at most 30 times a second (bubble
// motion is computed per frame, not animated). A frame repaints only where a bubble was or is, the
// icon, and the hold box when it changed, from pictures drawn once: the backdrop and texts never
// move. The Clean Mode screen owns it, keeps the bubbles and pushes the hold progress.
#pragma once

#include "cleanmode/CleanBubble.h"
#include "cleanmode/CleaningUnlock.h"
#include "foundation/Clock.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QRegion>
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
    // Runs at the start of every frame, before the bubbles are placed (the screen adds new ones).
    void setFrameAction(std::function<void()> action) { frameAction_ = std::move(action); }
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
    // Moves the picture to the clock's present and asks for a repaint of what that changes; returns
    // that region. The frame timer calls it; a benchmark stepping its own clock calls it itself.
    QRegion nextFrame();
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
    bool event(QEvent*) override;

private:
    struct Layout {
        QRectF icon, title, message, box;
    };
    const Layout& layout() const;
    // The moment drawn: the frame's while the frame timer runs, else the clock's (or the frozen one).
    double pulseSeconds() const;
    double nowSeconds() const;
    void scheduleFrame();
    // A bubble as a frame draws it.
    struct PlacedBubble {
        QUuid id;
        QSizeF side;  // of its picture
        QPointF center;
        double opacity, scale;
        QRect area;  // the pixels it may touch
    };
    const std::vector<PlacedBubble>& placeBubbles(double now);
    QRegion bubbleRegion(double now);
    QRect iconArea() const;
    QRect boxArea() const;
    void boxChanged();
    void paintBackdrop(QPainter& p, const QRect& area);
    // The bubble's picture at its largest, drawn once for its whole rise, off the main thread: a
    // new bubble rises from below the edge, so its picture is ready before a frame shows it, and
    // the main thread never waits on the raster engine's helper threads that draw large fills.
    void prepareSprite(const CleanBubble& b, double ratio);
    const QImage& sprite(const QUuid& id);
    void paintIcon(QPainter& p, const QRectF& rect, double t);
    void paintIconLayers(QPainter& p, QPointF centre, double t);
    void paintHoldBox(QPainter& p, const QRectF& box) const;
    void paintHoldBoxContent(QPainter& p, const QRectF& box) const;

    const std::vector<CleanBubble>* bubbles_ = nullptr;
    std::function<void()> frameAction_;
    CleaningUnlock unlock_;
    double progress_ = 0;
    AnimatedValue* bar_;
    NumericTextRoll* seconds_;
    double pulseStart_ = 0;         // monotonic seconds
    std::optional<double> frozenAt_;  // seconds after pulseStart_
    double frozenNow_ = 0;          // the clock's time when frozen
    ScheduledToken frameTimer_;
    double frameNow_ = 0;           // the clock's time of the frame on show
    double framePulse_ = 0;         // the pulse's seconds of the frame on show
    QRegion bubblesShown_;          // where the frame on show drew bubbles
    bool boxChanged_ = false;       // the hold box differs from the frame on show
    mutable std::optional<Layout> layout_;
    // A still part of the picture, drawn once and copied in every frame.
    struct Layer {
        QImage image;
        QRectF rect;
        size_t variant = size_t(-1);  // what the picture shows
    };
    void drawLayer(QPainter& p, Layer& layer, const QRectF& rect, size_t variant,
                   const std::function<void(QPainter&)>& draw) const;

    QImage backdrop_;
    mutable Layer texts_, boxChrome_, box_, ring_, disc_, symbol_;
    Layer icon_;         // the icon of the frame drawn last
    double iconAt_ = -1;  // its pulse seconds
    // The bubbles as the frame on show places them.
    std::vector<PlacedBubble> placed_;
    double placedAt_ = -1, placedHeight_ = -1, placedRatio_ = -1;
    struct Sprite {
        QFuture<QImage> drawing;
        QImage image;  // once drawn
        double ratio;
    };
    QHash<QUuid, Sprite> sprites_;
};
