/*
 * Maps each control size to the spinner's side length and paints eight spokes around a centre.
 * Each spoke's alpha falls off with its distance behind the head, which is the spoke picked by the
 * fractional part of `phase`.
 */
#include "kit/Spinner.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace Spinner {

double side(ControlSize size)
{
    switch (size) {
    case ControlSize::Mini: return 10.0;
    case ControlSize::Small: return 16.0;
    case ControlSize::Large: return 32.0;
    }
    // Reached only for a value outside the enum.
    return 16.0;
}

void paint(QPainter& painter, const QPointF& center, ControlSize size, const QColor& color, double phase)
{
    constexpr int kSpokes = 8;
    const double radius = side(size) / 2.0;
    const double width = size == ControlSize::Mini ? 1.3 : size == ControlSize::Small ? 1.8 : 3.0;
    const double inner = radius * 0.45;
    const double outer = radius - width / 2.0;
    // Only the fraction of `phase` counts. Example: 1.3 gives 0.3 × 8 = 2.4, so head 2. The %
    // guards against a fraction rounding to 8.
    const int head = static_cast<int>(std::floor((phase - std::floor(phase)) * kSpokes)) % kSpokes;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kSpokes; ++i) {
        // Spoke i sits at i/8 of a turn clockwise from 12 o'clock; the head is brightest.
        const int behind = (head - i + kSpokes) % kSpokes;
        QColor c = color;
        // Head at full alpha, falling to 0.25 of it seven spokes behind.
        c.setAlphaF(static_cast<float>(color.alphaF() * (1.0 - 0.75 * behind / (kSpokes - 1))));
        QPen pen(c, width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const double a = 2.0 * std::numbers::pi * i / kSpokes;
        // At a = 0 this points up, since y grows downwards.
        const QPointF dir(std::sin(a), -std::cos(a));
        painter.drawLine(center + dir * inner, center + dir * outer);
    }
    painter.restore();
}

}  // namespace Spinner
