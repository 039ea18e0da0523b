// The platform's standard named colours in their dark-appearance values, which the kit and the
// screens use beside ColorPalette, and the opacity helper every painter needs.
#pragma once

#include <QColor>

namespace SystemColors {
QColor red();
QColor orange();
QColor yellow();
QColor green();
QColor mint();
QColor teal();
QColor cyan();
QColor blue();
QColor indigo();
QColor purple();
QColor pink();
QColor brown();
QColor gray();
// `color` with its opacity multiplied by `opacity`.
QColor opacity(const QColor& color, double opacity);
// The colour `t` (0…1) of the way from `from` to `to`; a clear end fades the other colour's hue.
QColor mix(const QColor& from, const QColor& to, double t);
}  // namespace SystemColors
