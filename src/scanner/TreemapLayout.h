// The treemap's geometry as pure functions: the display list (at most 40 tiles, the rest folded
// into one "Other" tile), the squarified layout with its 0.8 % minimum, the palette, the tile
// inset, label rules, grow-in timing and hit testing. TreemapView lays out on every tree change and
// paints from the result; displayItems reads the tree, so call it under the tree's read lock while a
// walk may be writing.
#pragma once

#include "scan/FileNode.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One tile of the display list.
struct TreemapItem {
    uint64_t id = 0;  // the node's id
    FileNode node;
    int colorIndex = 0;  // position in the list, before wrapping
};

class TreemapLayout {
public:
    static constexpr size_t kMaxTiles = 40;
    static constexpr double kMinimumShare = 0.008;
    static constexpr double kInset = 1.5;
    // The synthetic tile's path; folders whose path starts with "__" never open.
    static constexpr const char* kOtherPath = "__other__";

    TreemapLayout() = delete;

    // The tiles of `focused`'s children: largest first, at most 40, the rest folded into a new
    // synthetic "Other (n items)" node each time.
    static std::vector<TreemapItem> displayItems(const std::optional<FileNode>& focused);
    static QString otherName(size_t foldedCount);

    // One rectangle per item, in `bounds` (the chart passes its full size at the origin).
    static std::vector<QRectF> computeTreemap(const std::vector<TreemapItem>& items, const QRectF& bounds);
    // Lays out areas that already fill `rect`; areas left over keep empty rectangles.
    static std::vector<QRectF> squarify(const std::vector<double>& areas, const QRectF& rect);

    static QColor blockColor(int index);

    // A tile's drawn rectangle: its layout rectangle shrunk by 1.5 on every side.
    static QRectF insetRect(const QRectF& layoutRect);
    // Whether a tile with this inset rectangle is drawn at all (wider and taller than 3).
    static bool isDrawn(const QRectF& inset);
    static double labelFontSize(const QRectF& inset);
    enum class Label { full, compact, none };
    static Label label(const QRectF& inset);

    // Grow-in: tile i waits min(0.6, 0.03 i) of the chart's progress, then grows.
    static double tileDelay(size_t position);
    static double tileProgress(double animationProgress, size_t position);

    // The tile under `point`: last to first, inset rectangles wider and taller than 2, left and top
    // edges inside, right and bottom outside.
    static std::optional<size_t> hitTest(const std::vector<QRectF>& layoutRects, const QPointF& point);
};
