/*
 * Builds the named colours of the dark interface. fromHsb converts hue, saturation and brightness
 * fractions to RGB with the six-sector rule, working in doubles. Each named accessor computes its
 * colour once into a function-local static, either through fromHsb or from direct RGB fractions,
 * and returns a copy of it.
 */
#include "foundation/ColorPalette.h"

#include <cmath>

namespace ColorPalette {

QColor fromHsb(double h, double s, double v, double opacity)
{
    // The standard HSB-to-RGB rule, in doubles so the palette keeps its exact components.
    h = h - std::floor(h);
    const double sector = h * 6.0;
    // i picks one of six hue sectors and f is the position inside it: for h = 0.25, sector is 1.5,
    // so i is 1 and f is 0.5. The % 6 folds a sector of exactly 6, which rounding can produce for
    // a tiny negative hue, back to 0.
    const int i = static_cast<int>(std::floor(sector)) % 6;
    const double f = sector - std::floor(sector);
    // p, q and t are the lowest, falling and rising channel values; each case below assigns them
    // to r, g and b in the order its sector needs.
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = 0, g = 0, b = 0;
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(opacity));
}

namespace {
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
}
}  // namespace

QColor sidebarBackground() { static const QColor c = rgb(0.055, 0.055, 0.09); return c; }
QColor cardBackground() { static const QColor c = rgb(0.09, 0.1, 0.16); return c; }
QColor surface() { static const QColor c = rgb(0.08, 0.09, 0.15); return c; }
QColor surfaceLight() { static const QColor c = rgb(0.1, 0.12, 0.19); return c; }
QColor accent() { static const QColor c = fromHsb(0.58, 0.7, 0.85); return c; }
QColor danger() { static const QColor c = fromHsb(0.0, 0.7, 0.85); return c; }
QColor warning() { static const QColor c = fromHsb(0.1, 0.8, 0.9); return c; }
QColor success() { static const QColor c = fromHsb(0.35, 0.7, 0.75); return c; }
QColor subtleText() { static const QColor c = rgb(0.4, 0.45, 0.58); return c; }
QColor primaryText() { static const QColor c = rgb(0.9, 0.92, 0.96); return c; }
QColor secondaryText() { static const QColor c = rgb(0.58, 0.63, 0.74); return c; }

}  // namespace ColorPalette
