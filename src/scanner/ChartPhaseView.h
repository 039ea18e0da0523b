// The layout both chart phases of the scanner share: at the left a column of the chart toolbar,
// the chart (sunburst or treemap, inset 12) and a statistics bar; a hairline; the folder list at the
// right. The chart choice is the phase's own and starts on the sunburst each time a phase is made.
// ScanningPhaseView and CompletedPhaseView fill in the toolbar's right end and the bar.
#pragma once

#include "foundation/SafetyChecker.h"
#include "kit/Motion.h"

#include <QWidget>

class ChartToolbar;
class LiveFolderTree;
class QVBoxLayout;
class ScanViewModel;

class ChartPhaseView : public QWidget {
    Q_OBJECT
public:
    ChartToolbar* toolbar() const { return toolbar_; }
    LiveFolderTree* folderTree() const { return folderTree_; }
    // What the chart area shows now: a SunburstChart, a TreemapView or a placeholder.
    QWidget* chart() const { return chart_; }
    bool showsSunburst() const { return sunburst_; }
    // `animated` (a click on a toggle): the pills and the chart change along chartSwapMotion(),
    // the old chart fading into the new one.
    void setShowsSunburst(bool sunburst, bool animated = false);
    static Motion chartSwapMotion();

signals:
    // The verdict of a staging from the folder list.
    void staged(const SafetyChecker::SafetyLevel& verdict);

protected:
    ChartPhaseView(ScanViewModel& viewModel, QWidget* parent);
    void paintEvent(QPaintEvent*) override;
    // Completes the layout with the phase's bar under the chart.
    void addStatsBar(QWidget* bar);
    // Puts the right content in the chart area when it changed (or `force`).
    void showChart(bool force = false);
    // The widget to show instead of a chart, or null for the chart.
    virtual QWidget* makePlaceholder() { return nullptr; }
    virtual bool wantsPlaceholder() const { return false; }

    ScanViewModel& viewModel_;

private:
    ChartToolbar* toolbar_;
    QWidget* column_;
    QWidget* chartArea_;
    QVBoxLayout* chartColumn_;
    QWidget* chart_ = nullptr;
    LiveFolderTree* folderTree_;
    bool sunburst_ = true;
    enum class Shown { none, placeholder, sunburst, treemap } shown_ = Shown::none;
};
