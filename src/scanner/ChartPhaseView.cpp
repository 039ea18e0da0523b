/*
 * Builds the row of chart column, hairline and folder list, and swaps the widget in the chart
 * area. setShowsSunburst records the choice, updates the toolbar pills and calls showChart, either
 * directly or from the crossfade's callback. showChart picks placeholder, sunburst or treemap from
 * the virtual wantsPlaceholder and the flag, and replaces the old chart only when that pick
 * changed or is forced.
 */
#include "scanner/ChartPhaseView.h"

#include "kit/CrossfadeOverlay.h"
#include "kit/SystemColors.h"
#include "scanner/ChartToolbar.h"
#include "scanner/LiveFolderTree.h"
#include "scanner/StatsBarStyle.h"
#include "scanner/SunburstChart.h"
#include "scanner/TreemapView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The chart column's own background, sRGB (0.06, 0.06, 0.10).
QColor chartColumnBackground() { return QColor::fromRgbF(0.06f, 0.06f, 0.10f); }

class ChartColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills its whole rect with the column colour on each paint, behind the toolbar, the chart
    // area and the bar.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), chartColumnBackground()); }
};
}  // namespace

ChartPhaseView::ChartPhaseView(ScanViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* column = new ChartColumn(this);
    column_ = column;
    chartColumn_ = new QVBoxLayout(column);
    chartColumn_->setContentsMargins(0, 0, 0, 0);
    chartColumn_->setSpacing(0);
    // Clicks come back through setShowsSunburst with animation, so clicking the choice already
    // shown does nothing.
    toolbar_ = new ChartToolbar(true, [this](bool sunburst) { setShowsSunburst(sunburst, true); }, column);
    chartColumn_->addWidget(toolbar_);
    chartArea_ = new QWidget(column);
    auto* area = new QVBoxLayout(chartArea_);
    area->setContentsMargins(12, 12, 12, 12);
    area->setSpacing(0);
    // Stretch 1 gives the chart area all the height left by the toolbar and by the bar that
    // addStatsBar appends below it.
    chartColumn_->addWidget(chartArea_, 1);
    row->addWidget(column, 1);

    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, SystemColors::opacity(Qt::white, 0.06));
    divider->setPalette(pal);
    row->addWidget(divider);

    folderTree_ = new LiveFolderTree(viewModel_, this);
    // Forwards the list's staging verdicts as this view's own staged signal.
    connect(folderTree_, &LiveFolderTree::staged, this, &ChartPhaseView::staged);
    row->addWidget(folderTree_);
}

// Appended after the chart area, so the bar sits at the column's bottom; CompletedPhaseView calls
// it from its constructor.
void ChartPhaseView::addStatsBar(QWidget* bar) { chartColumn_->addWidget(bar); }

void ChartPhaseView::paintEvent(QPaintEvent*)
{
    // The column's and the folder list's backgrounds reach up under the window's title strip,
    // which lies over the band the margin keeps free; the divider does not.
    const int band = contentsMargins().top();
    if (band <= 0) return;
    QPainter p(this);
    p.fillRect(QRect(column_->x(), 0, column_->width(), band), chartColumnBackground());
    p.fillRect(QRect(folderTree_->x(), 0, folderTree_->width(), band), StatsBarStyle::background());
}

Motion ChartPhaseView::chartSwapMotion() { return Motion::spring(0.3, 0.8); }

void ChartPhaseView::setShowsSunburst(bool sunburst, bool animated)
{
    // The same choice changes nothing, not even the toolbar.
    if (sunburst == sunburst_) return;
    sunburst_ = sunburst;
    if (!animated) {
        toolbar_->setSunburst(sunburst);
        showChart();
        return;
    }
    toolbar_->setSunburst(sunburst, chartSwapMotion());
    CrossfadeOverlay::crossfade(chartArea_, chartSwapMotion(), [this] { showChart(); });
}

void ChartPhaseView::showChart(bool force)
{
    const Shown wanted = wantsPlaceholder() ? Shown::placeholder : sunburst_ ? Shown::sunburst : Shown::treemap;
    // Without force, a repeated call keeps the existing widget and whatever state it holds; force
    // rebuilds it even when the kind is unchanged.
    if (wanted == shown_ && !force) return;
    shown_ = wanted;
    if (chart_) {
        chart_->hide();
        // Hidden at once so it stops taking space in the layout; deleteLater frees it from the
        // event loop.
        chart_->deleteLater();
    }
    switch (wanted) {
    case Shown::placeholder: chart_ = makePlaceholder(); break;
    case Shown::sunburst: chart_ = new SunburstChart(viewModel_); break;
    case Shown::treemap: chart_ = new TreemapView(viewModel_); break;
    // The computation of wanted never yields none; this case keeps the switch complete.
    case Shown::none: chart_ = nullptr; break;
    }
    if (chart_) {
        // Each chart is made without a parent and then placed in the chart area, whose layout
        // keeps it within the 12-pixel inset.
        chart_->setParent(chartArea_);
        chartArea_->layout()->addWidget(chart_);
        chart_->show();
    }
}
