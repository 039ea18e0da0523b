/*
 * Builds the treemap's geometry from a folder's children. displayItems orders them largest first
 * and folds the tail into one synthetic tile; computeTreemap turns the items' sizes into areas
 * with a floor and hands them to squarify, which cuts the bounds into rows. The remaining
 * functions are stateless rules that the view applies to each laid-out rectangle: colour, inset,
 * label kind, font size, grow-in delay and hit testing.
 */
#include "scanner/TreemapLayout.h"

#include "foundation/ColorPalette.h"
#include "scanner/ChildOrder.h"

#include <algorithm>
#include <limits>

std::vector<TreemapItem> TreemapLayout::displayItems(const std::optional<FileNode>& focused)
{
    std::vector<TreemapItem> items;
    if (!focused || !focused->children()) return items;
    const std::vector<FileNode> children = ChildOrder::largestFirst(*focused);
    // Up to 40 children all get tiles. With more, 39 keep their own tile and the 40th is the fold,
    // so 100 children give 39 tiles plus "Other (61 items)".
    if (children.size() <= kMaxTiles) {
        for (size_t i = 0; i < children.size(); ++i) items.push_back({children[i].id(), children[i], int(i)});
        return items;
    }
    const size_t shown = kMaxTiles - 1;
    for (size_t i = 0; i < shown; ++i) items.push_back({children[i].id(), children[i], int(i)});
    uint64_t folded = 0;
    for (size_t i = shown; i < children.size(); ++i) folded += children[i].size();
    // The fold's size is the sum of the hidden children's sizes, so the tiles together still show
    // the folder's whole size.
    FileNode other = FileNode::create(otherName(children.size() - shown).toStdString(), kOtherPath, true, folded);
    items.push_back({other.id(), other, int(shown)});
    return items;
}

QString TreemapLayout::otherName(size_t foldedCount)
{
    return QStringLiteral("Other (") + QString::number(foldedCount) + QStringLiteral(" items)");
}

std::vector<QRectF> TreemapLayout::computeTreemap(const std::vector<TreemapItem>& items, const QRectF& bounds)
{
    if (items.empty()) return {};
    uint64_t total = 0;
    for (const TreemapItem& item : items) total += item.node.size();
    const double area = bounds.width() * bounds.height();
    const double minimum = area * kMinimumShare;
    std::vector<double> areas;
    areas.reserve(items.size());
    double sum = 0;
    for (const TreemapItem& item : items) {
        // A total of zero gives every item the minimum, which yields equal tiles after rescaling.
        double a = total == 0 ? 0.0 : area * (double(item.node.size()) / double(total));
        // The negated test also lifts NaN to the floor. For example, in 1000×500 the floor is
        // 4000; an item worth 0.1 % (500) is raised to 4000.
        if (!(a > minimum)) a = minimum;
        areas.push_back(a);
        sum += a;
    }
    // Rescaling makes the areas add up to the bounds' area again, so a floored tile can end
    // slightly under 0.8 %.
    if (sum > 0) {
        const double factor = area / sum;
        for (double& a : areas) a *= factor;
    }
    return squarify(areas, bounds);
}

std::vector<QRectF> TreemapLayout::squarify(const std::vector<double>& areas, const QRectF& rect)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    std::vector<QRectF> result(areas.size(), QRectF(0, 0, 0, 0));
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    size_t i = 0;
    while (i < areas.size() && w > 0 && h > 0) {
        // Example: in 100×50 with areas 2500, 1250, 1250, the first row is a column of height 50.
        const bool column = h <= w;  // the row runs along the shorter side
        const double side = column ? h : w;
        if (!(side > 0)) break;

        size_t length = 0;
        double rowSum = 0, worst = kInfinity;
        // Items are added while the row's worst aspect ratio does not grow. Here t is the row's
        // thickness and l is an item's length along the side. In the example, 2500 alone gives
        // t=50 and ratio 1; adding 1250 gives t=75 and a worst ratio of 4.5, so the row stops at
        // one tile.
        while (i + length < areas.size()) {
            const double a = areas[i + length];
            const double newSum = rowSum + a;
            const double t = newSum / side;
            double newWorst = kInfinity;
            bool joins;
            if (newSum > 0 && t > 0) {
                newWorst = 0;
                for (size_t k = i; k <= i + length; ++k) {
                    const double l = areas[k] / t;
                    if (l <= 0) continue;
                    newWorst = std::max(newWorst, std::max(t / l, l / t));
                }
                joins = newWorst <= worst;
            } else {
                // An item with no measurable ratio joins only while the row has no finite ratio
                // yet.
                joins = worst == kInfinity;
            }
            if (!joins) break;
            rowSum = newSum;
            worst = newWorst;
            ++length;
        }
        if (length == 0) break;

        const double thickness = rowSum / side;
        // The floor on the divisor avoids dividing by zero when a row holds only zero areas.
        const double divisor = rowSum <= 0.001 ? 0.001 : rowSum;
        double offset = 0;
        for (size_t k = i; k < i + length; ++k) {
            const double extent = side * (areas[k] / divisor);
            result[k] = column ? QRectF(x, y + offset, thickness, extent) : QRectF(x + offset, y, extent, thickness);
            offset += extent;
        }
        if (column) {
            // The rest of the example becomes 50×50 and takes both 1250 tiles as one column, 25
            // high each.
            x += thickness;
            w -= thickness;
        } else {
            y += thickness;
            h -= thickness;
        }
        i += length;
    }
    return result;
}

QColor TreemapLayout::blockColor(int index)
{
    struct Hsb {
        double h, s, b;
    };
    static constexpr Hsb kPalette[12] = {
        {0.55, 0.65, 0.75}, {0.38, 0.6, 0.75}, {0.95, 0.55, 0.82}, {0.12, 0.65, 0.85},
        {0.75, 0.45, 0.8},  {0.58, 0.7, 0.7},  {0.08, 0.75, 0.85}, {0.65, 0.5, 0.75},
        {0.3, 0.55, 0.65},  {0.85, 0.6, 0.75}, {0.02, 0.65, 0.8},  {0.45, 0.55, 0.65}};
    // The double modulo maps negative indices into the palette too, so -1 gives entry 11.
    const Hsb& c = kPalette[((index % 12) + 12) % 12];
    return ColorPalette::fromHsb(c.h, c.s, c.b);
}

QRectF TreemapLayout::insetRect(const QRectF& r) { return r.adjusted(kInset, kInset, -kInset, -kInset); }

bool TreemapLayout::isDrawn(const QRectF& inset) { return inset.width() > 3.0 && inset.height() > 3.0; }

double TreemapLayout::labelFontSize(const QRectF& inset)
{
    const double area = inset.width() * inset.height();
    // Example: a 200×100 inset (area 20000) gets size 11.
    return area > 30000 ? 13 : area > 12000 ? 11 : area > 5000 ? 10 : 9;
}

TreemapLayout::Label TreemapLayout::label(const QRectF& inset)
{
    if (inset.width() > 45 && inset.height() > 25) return Label::full;
    if (inset.width() > 22 && inset.height() > 12) return Label::compact;
    return Label::none;
}

double TreemapLayout::tileDelay(size_t position) { return std::min(0.6, double(position) * 0.03); }

double TreemapLayout::tileProgress(double animationProgress, size_t position)
{
    const double delay = tileDelay(position);
    // The delay is capped at 0.6, so the divisor is at least 0.4. Tile 5 waits 0.15; at progress
    // 0.5 it is at 0.35/0.85 ≈ 0.41.
    const double p = (animationProgress - delay) / (1.0 - delay);
    return std::clamp(p, 0.0, 1.0);
}

std::optional<size_t> TreemapLayout::hitTest(const std::vector<QRectF>& layoutRects, const QPointF& q)
{
    // The loop counts down from the end without underflowing and tests the last tile first.
    for (size_t i = layoutRects.size(); i-- > 0;) {
        const QRectF r = insetRect(layoutRects[i]);
        if (!(r.width() > 2.0 && r.height() > 2.0)) continue;
        if (q.x() >= r.left() && q.x() < r.right() && q.y() >= r.top() && q.y() < r.bottom()) return i;
    }
    return std::nullopt;
}
