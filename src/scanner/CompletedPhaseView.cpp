/*
 * Completes the shared chart layout with the completion mark in the toolbar's trailing row and the
 * final figures under the chart, then shows the first chart.
 */
#include "scanner/CompletedPhaseView.h"

#include "scan/ScanViewModel.h"
#include "scanner/ChartToolbar.h"
#include "scanner/CompletedStatsBar.h"
#include "scanner/ScanStatusIndicator.h"

#include <QHBoxLayout>

CompletedPhaseView::CompletedPhaseView(ScanViewModel& viewModel, QWidget* parent) : ChartPhaseView(viewModel, parent)
{
    mark_ = new ScanStatusIndicator(ScanStatusIndicator::Kind::completed, toolbar());
    toolbar()->trailing()->addWidget(mark_);
    bar_ = new CompletedStatsBar(viewModel_, this);
    addStatsBar(bar_);
    showChart();
}
