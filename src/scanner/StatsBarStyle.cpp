/*
 * Free functions shared by the statistics bars: the background colour, a button look built from
 * one colour, a row layout, and the painting of the background. A bar calls row() once while it is
 * set up and paintBackground() from its own paint event.
 */
#include "scanner/StatsBarStyle.h"

#include "kit/AppFonts.h"
#include "kit/SystemColors.h"
#include "scanner/StatsFigures.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QWidget>

namespace StatsBarStyle {

QColor background() { return QColor::fromRgbF(0.07f, 0.07f, 0.12f); }

PlainSymbolButton::Look buttonLook(const QColor& color)
{
    PlainSymbolButton::Look look;
    look.symbolPointSize = 8;
    look.font = AppFonts::font(10, QFont::Medium);
    look.spacing = 3;
    look.padH = 10;
    look.padV = 4;
    look.content = color;
    // The fill is the content colour at 10% opacity; the stroke stays transparent, and the corner
    // radius of 5 gives a rounded rectangle rather than a capsule.
    look.fill = SystemColors::opacity(color, 0.1);
    look.cornerRadius = 5;
    return look;
}

QHBoxLayout* row(QWidget& bar, StatsFigures* figures)
{
    // Installs the layout on the bar; a Qt widget takes only one layout, so the bar should not
    // have one yet.
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(kPadding);
    layout->setSpacing(kSpacing);
    layout->addWidget(figures);
    // The stretch after the figures pushes the buttons the bar adds later to the right end.
    layout->addStretch(1);
    return layout;
}

void paintBackground(QWidget& bar)
{
    QPainter p(&bar);
    p.fillRect(bar.rect(), background());
}

}  // namespace StatsBarStyle
