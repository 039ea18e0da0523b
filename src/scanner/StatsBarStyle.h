// The look shared by the scanner's two statistics bars: their padding and background, and their
// buttons (symbol and text on a faint rounded rectangle of the button's colour).
#pragma once

#include "scanner/PlainSymbolButton.h"

#include <QColor>
#include <QMargins>

class QHBoxLayout;
class QPainter;
class QWidget;
class StatsFigures;

namespace StatsBarStyle {
inline constexpr QMargins kPadding{12, 6, 12, 6};
inline constexpr int kSpacing = 12;
// sRGB (0.07, 0.07, 0.12): the screen's toolbars, bars and folder panel.
QColor background();
PlainSymbolButton::Look buttonLook(const QColor& color);
void paintBackground(QWidget& bar);
// Lays `bar` out as a row: its figures at the left, then a flexible space; the bar adds its
// buttons to the returned row.
QHBoxLayout* row(QWidget& bar, StatsFigures* figures);
}  // namespace StatsBarStyle
