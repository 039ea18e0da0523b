// The named colours of the dark interface. Values only; safe to read from any thread.
#pragma once

#include <QColor>

namespace ColorPalette {
QColor sidebarBackground();
QColor cardBackground();
QColor surface();
QColor surfaceLight();
QColor accent();
QColor danger();
QColor warning();
QColor success();
QColor subtleText();
QColor primaryText();
QColor secondaryText();

// Colours from hue/saturation/brightness fractions, as the palette's HSB rows are given.
QColor fromHsb(double hue, double saturation, double brightness, double opacity = 1.0);
}  // namespace ColorPalette
