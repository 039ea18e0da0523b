/*
 * Creates bubbles with random measures and works out each bubble's drawing from its age alone, so
 * the caller only has to supply the current time.
 */
#include "cleanmode/CleanBubble.h"

#include "foundation/Clock.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace {
// Maps generateDouble's [0, 1) onto [lo, hi).
double uniform(QRandomGenerator& g, double lo, double hi) { return lo + (hi - lo) * g.generateDouble(); }
}  // namespace

const std::array<QColor, 6>& CleanBubble::colors()
{
    static const std::array<QColor, 6> c = {
        QColor::fromRgbF(0.4f, 0.7f, 1.0f), QColor::fromRgbF(0.5f, 0.8f, 0.9f), QColor::fromRgbF(0.6f, 0.5f, 0.9f),
        QColor::fromRgbF(0.7f, 0.85f, 1.0f), QColor::fromRgbF(0.5f, 0.9f, 0.8f), QColor::fromRgbF(0.8f, 0.6f, 0.9f),
    };
    return c;
}

CleanBubble CleanBubble::random(double screenWidth)
{
    return random(screenWidth, Clock::shared().now().secondsSinceReferenceDate(), *QRandomGenerator::global());
}

CleanBubble CleanBubble::random(double screenWidth, double now, QRandomGenerator& g)
{
    CleanBubble b;
    b.id = QUuid::createUuid();
    b.size = uniform(g, 12, 55);
    // bounded(6) yields an index from 0 to 5.
    b.color = colors()[g.bounded(static_cast<quint32>(colors().size()))];
    // Keeps the centre 40 points inside each edge; a width under 80 inverts the range, giving
    // values between width − 40 and 40.
    b.xPosition = uniform(g, 40, screenWidth - 40);
    b.baseOpacity = uniform(g, 0.3, 0.7);
    b.wobbleSpeed = uniform(g, 1.5, 3.5);
    b.wobbleAmount = uniform(g, 8, 25);
    b.riseDuration = uniform(g, 5, 12);
    b.startTime = now;
    return b;
}

CleanBubble::Placement CleanBubble::placement(double now, double h) const
{
    const double a = age(now);
    // Progress through the rise, clamped to 1; a zero rise counts as already complete.
    const double p = riseDuration > 0 ? std::min(a / riseDuration, 1.0) : 1.0;
    // At p = 0.925 the fade-out is 0.5, reaching 0 at p = 1.
    const double fadeOut = p <= 0.85 ? 1.0 : std::max(0.0, 1.0 - (p - 0.85) / 0.15);
    const double fadeIn = std::min(2.0 * a, 1.0);
    Placement placed;
    // For h = 600, y goes from 640 at p = 0 to −80 at p = 1.
    placed.center = QPointF(xPosition + std::sin(a * wobbleSpeed) * wobbleAmount, (h + 40) - p * (h + 120));
    // A bubble whose start lies ahead of now (the clock set back) is not drawn.
    placed.opacity = std::max(0.0, fadeOut * fadeIn * baseOpacity);
    // Scale rises linearly from 1 at p = 0.9 to 1.3 at p = 1.
    placed.scale = p <= 0.9 ? 1.0 : 1.0 + (p - 0.9) * 3.0;
    return placed;
}
