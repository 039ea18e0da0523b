// The scanner while a scan runs (normal or administrator): the live chart of the partial tree (or
// "Initializing scan..." until the first tree arrives), the running status with the "ADMIN" badge
// during an administrator scan, the live figures with Pause/Resume and Stop, and the folder list.
#pragma once

#include "scanner/ChartPhaseView.h"

class AdminBadge;
class LiveStatsBar;
class ScanStatusIndicator;

class ScanningPhaseView : public ChartPhaseView {
    Q_OBJECT
public:
    explicit ScanningPhaseView(ScanViewModel& viewModel, QWidget* parent = nullptr);

    AdminBadge* adminBadge() const { return badge_; }
    ScanStatusIndicator* status() const { return status_; }
    LiveStatsBar* statsBar() const { return bar_; }

protected:
    QWidget* makePlaceholder() override;
    bool wantsPlaceholder() const override;

private:
    void refresh();

    AdminBadge* badge_;
    ScanStatusIndicator* status_;
    LiveStatsBar* bar_;
};
