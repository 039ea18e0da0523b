/*
 * Returns fixed RGB values for the named colours, plus two helpers built on them. opacity scales a
 * colour's alpha with clamping. mix interpolates red, green, blue and alpha separately between two
 * colours, treating a clear end specially.
 */
#include "kit/SystemColors.h"

#include <algorithm>

namespace SystemColors {

QColor red() { return QColor(255, 69, 58); }
QColor orange() { return QColor(255, 159, 10); }
QColor yellow() { return QColor(255, 214, 10); }
QColor green() { return QColor(48, 209, 88); }
QColor mint() { return QColor(99, 230, 226); }
QColor teal() { return QColor(64, 200, 224); }
QColor cyan() { return QColor(100, 210, 255); }
QColor blue() { return QColor(10, 132, 255); }
QColor indigo() { return QColor(94, 92, 230); }
QColor purple() { return QColor(191, 90, 242); }
QColor pink() { return QColor(255, 55, 95); }
QColor brown() { return QColor(172, 142, 104); }
QColor gray() { return QColor(152, 152, 157); }

QColor opacity(const QColor& color, double opacity)
{
    QColor c = color;
    // The product is clamped to 0…1, so opacity 2 on alpha 0.7 gives 1, not 1.4.
    c.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

QColor mix(const QColor& from, const QColor& to, double t)
{
    // A fully clear end takes the other end's RGB at zero alpha. Mixing green with a clear colour
    // therefore fades green out instead of passing through the clear colour's own RGB. t is
    // clamped, so values outside 0…1 give the nearer end.
    const QColor a = from.alpha() == 0 ? opacity(to, 0) : from;
    const QColor b = to.alpha() == 0 ? opacity(from, 0) : to;
    auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(std::clamp(t, 0.0, 1.0)); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

}  // namespace SystemColors
