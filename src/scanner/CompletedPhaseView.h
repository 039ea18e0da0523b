// The scanner once a scan has completed: the chart of the finished tree (the sunburst first), the
// "Completed" mark, the final figures with Rescan, and the folder list.
#pragma once

#include "scanner/ChartPhaseView.h"

class CompletedStatsBar;
class ScanStatusIndicator;

class CompletedPhaseView : public ChartPhaseView {
    Q_OBJECT
public:
    explicit CompletedPhaseView(ScanViewModel& viewModel, QWidget* parent = nullptr);

    ScanStatusIndicator* completionMark() const { return mark_; }
    CompletedStatsBar* statsBar() const { return bar_; }

private:
    ScanStatusIndicator* mark_;
    CompletedStatsBar* bar_;
};
