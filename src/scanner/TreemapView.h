// The treemap of the Space Scanner: the focused folder's children as squarified tiles (at most 40,
// the rest in one "Other" tile), labelled where they are large enough. Pointing at a tile makes its
// node the view model's hovered and selected node; a click drills into a folder or selects a file.
// Reads the view model's tree on every report tick and focus change; tiles move to a new layout
// over 0.3 s and grow in again whenever the focused node's id changes.
#pragma once

#include "scanner/TreemapLayout.h"

#include <QWidget>
#include <map>
#include <optional>
#include <vector>

class AnimatedValue;
class HoverFades;
class ScanViewModel;

class TreemapView : public QWidget {
    Q_OBJECT
public:
    explicit TreemapView(ScanViewModel& viewModel, QWidget* parent = nullptr);

    const std::vector<TreemapItem>& displayItems() const { return items_; }
    // The layout rectangles of the display items, in the chart's coordinates.
    const std::vector<QRectF>& layoutRects() const { return rects_; }
    double animationProgress() const;
    // Moves a running grow-in to `seconds` after its start (pictures and the benchmark show a moment).
    void seekGrowIn(double seconds);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void relayout();
    void placeTiles();
    void followFocus();
    QRectF shownRect(size_t index) const;
    void paintTile(QPainter& painter, size_t index);

    ScanViewModel& viewModel_;
    std::vector<TreemapItem> items_;
    std::vector<QRectF> rects_;
    std::vector<uint64_t> rectIds_;    // the ids rects_ were laid out for
    std::map<uint64_t, QRectF> from_;  // where moving tiles started
    std::optional<uint64_t> focusedId_;
    bool shownOnce_ = false;
    AnimatedValue* animationProgress_;
    AnimatedValue* move_;  // 0 → 1 from the old rectangles to the new ones
    HoverFades* hover_;
};
