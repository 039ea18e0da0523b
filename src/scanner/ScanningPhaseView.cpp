/*
 * Extends the chart phase with an administrator badge and a running status in the toolbar's
 * trailing area, a live statistics bar, and a placeholder while the model has no tree. refresh()
 * runs once in the constructor and then on every model change, keeping the badge, the paused state
 * and the chart in step with the model.
 */
#include "scanner/ScanningPhaseView.h"

#include "scan/ScanViewModel.h"
#include "scanner/AdminBadge.h"
#include "scanner/ChartToolbar.h"
#include "scanner/LiveStatsBar.h"
#include "scanner/ScanInitializingView.h"
#include "scanner/ScanStatusIndicator.h"

#include <QHBoxLayout>

ScanningPhaseView::ScanningPhaseView(ScanViewModel& viewModel, QWidget* parent) : ChartPhaseView(viewModel, parent)
{
    badge_ = new AdminBadge(toolbar());
    status_ = new ScanStatusIndicator(ScanStatusIndicator::Kind::running, toolbar());
    toolbar()->trailing()->addWidget(badge_);
    toolbar()->trailing()->addWidget(status_);
    bar_ = new LiveStatsBar(viewModel_, this);
    addStatsBar(bar_);
    connect(&viewModel_, &ScanViewModel::changed, this, &ScanningPhaseView::refresh);
    // Called once here, so the first frame matches the model before any change signal arrives.
    refresh();
}

// The placeholder stands in for the chart for as long as the model has no root node.
bool ScanningPhaseView::wantsPlaceholder() const { return !viewModel_.rootNode(); }

QWidget* ScanningPhaseView::makePlaceholder() { return new ScanInitializingView; }

void ScanningPhaseView::refresh()
{
    // The badge shows only during an administrator scan and is hidden for a normal one.
    badge_->setVisible(viewModel_.scanState() == ScanViewModel::ScanState::scanningAdmin);
    status_->setPaused(viewModel_.isPaused());
    showChart();
}
