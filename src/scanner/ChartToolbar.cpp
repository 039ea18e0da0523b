/*
 * Lays out the two chart toggle buttons, a stretch, and the trailing row the phases fill. Each
 * button's click calls choose with its own value; the pills change only when setSunburst is
 * called.
 */
#include "scanner/ChartToolbar.h"

#include "scanner/ChartToggleButton.h"
#include "scanner/StatsBarStyle.h"

#include <QHBoxLayout>
#include <QPainter>

ChartToolbar::ChartToolbar(bool sunburst, std::function<void(bool sunburst)> choose, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    auto* toggle = new QHBoxLayout;
    toggle->setSpacing(2);
    sunburst_ = new ChartToggleButton(QStringLiteral("circle.circle.fill"), QString::fromLatin1(kSunburst), sunburst,
                                      [choose] { choose(true); }, this);
    // The treemap button starts active exactly when the sunburst one does not.
    treemap_ = new ChartToggleButton(QStringLiteral("square.grid.2x2.fill"), QString::fromLatin1(kTreemap), !sunburst,
                                     [choose] { choose(false); }, this);
    toggle->addWidget(sunburst_);
    toggle->addWidget(treemap_);
    row->addLayout(toggle);
    row->addStretch(1);
    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(8);
    row->addLayout(trailing_);
}

void ChartToolbar::setSunburst(bool sunburst, const std::optional<Motion>& motion)
{
    sunburst_->setActive(sunburst, motion);
    // Both pills move along the same motion, one leaving the active look while the other reaches
    // it.
    treemap_->setActive(!sunburst, motion);
}

void ChartToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), StatsBarStyle::background());
}
