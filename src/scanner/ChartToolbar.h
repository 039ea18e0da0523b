// The strip above the scanner's chart: the Sunburst/Treemap toggle at the left and, at the right,
// what the phase puts there (status, badge or completion mark). The phase owns the chart choice;
// the toolbar reports clicks and shows the choice it is told.
#pragma once

#include "kit/Motion.h"

#include <QWidget>
#include <functional>
#include <optional>

class ChartToggleButton;
class QHBoxLayout;

class ChartToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSunburst = "Sunburst";
    static constexpr const char* kTreemap = "Treemap";

    // `choose(true)` picks the sunburst, `choose(false)` the treemap.
    ChartToolbar(bool sunburst, std::function<void(bool sunburst)> choose, QWidget* parent = nullptr);

    // `motion`: the pills move to their new looks along it.
    void setSunburst(bool sunburst, const std::optional<Motion>& motion = std::nullopt);
    ChartToggleButton* sunburstButton() const { return sunburst_; }
    ChartToggleButton* treemapButton() const { return treemap_; }
    // Where the phase adds its trailing items, 8 apart.
    QHBoxLayout* trailing() const { return trailing_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ChartToggleButton* sunburst_;
    ChartToggleButton* treemap_;
    QHBoxLayout* trailing_;
};
