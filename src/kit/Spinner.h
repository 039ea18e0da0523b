// The platform's indeterminate progress spinner, drawn by whoever shows it (buttons paint it in
// their label, SpinnerView stands alone): spokes fading behind a turning head. Three control sizes.
#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

namespace Spinner {
enum class ControlSize { Mini, Small, Large };
// Side of the square the spinner takes.
double side(ControlSize size);
// Seconds for one full turn.
constexpr double kPeriod = 0.8;
// Paints the spinner centred on `center`; `phase` 0…1 is the turn (its head steps by spokes).
void paint(QPainter& painter, const QPointF& center, ControlSize size, const QColor& color, double phase);
}  // namespace Spinner
