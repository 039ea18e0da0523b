/*
 * Lays out the focused folder's children as ring segments, largest first, each folder's children
 * nested in its parent's sweep one ring further out, down to maxDepth, and turns depth, size and
 * pointer position into colours, radii and hits. buildSegments starts the top ring at twelve
 * o'clock over the whole circle. buildRing appends depth first, so each segment's descendants
 * follow it in the list, and hitTest walks that list keeping the last match.
 */
#include "scanner/SunburstLayout.h"

#include "foundation/ColorPalette.h"
#include "scanner/ChildOrder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::vector<SunburstSegmentData> SunburstLayout::buildSegments(const std::optional<FileNode>& focused) const
{
    std::vector<SunburstSegmentData> segments;
    if (!focused || !focused->children()) return segments;
    // A zero-sized folder divides by 1, so every child's share is 0 and each takes the minimum
    // sweep.
    const uint64_t parentSize = focused->size() == 0 ? 1 : focused->size();
    buildRing(ChildOrder::largestFirst(*focused), 0, -90.0, 360.0, parentSize, segments, 0);
    return segments;
}

void SunburstLayout::buildRing(const std::vector<FileNode>& nodes, int depth, double startAngle, double sweep,
                               uint64_t parentSize, std::vector<SunburstSegmentData>& segments, int colorIndex) const
{
    if (depth > p_.maxDepth || nodes.empty() || !(sweep > kSmallestSweptRange)) return;
    // Gaps come off first: 5 children in 360 degrees with a 0.8 gap leave 356.
    double available = sweep - p_.gapAngle * double(nodes.size());
    if (available <= 0) available = 0;
    const double parent = double(std::max<uint64_t>(parentSize, 1));

    std::vector<double> sweeps;
    sweeps.reserve(nodes.size());
    double total = 0;
    for (const FileNode& node : nodes) {
        // Sizes 99 and 1 of 100 in 100 degrees give 99 and 1, raised to 99 and 2; the total of 101
        // then scales both by 100/101 to about 98.0 and 1.98, so after rescaling a sweep can fall
        // below the minimum.
        const double share = available * (double(node.size()) / parent);
        sweeps.push_back(std::max(share, kMinimumSweep));
        total += sweeps.back();
    }
    // With nothing available the 2-degree sweeps stay as they are and the ring runs past 360.
    if (available > 0 && total > available) {
        const double factor = available / total;
        for (double& s : sweeps) s *= factor;
    }

    double angle = startAngle;
    segments.reserve(segments.size() + nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const FileNode& node = nodes[i];
        // The top ring numbers colours by position; deeper rings count on from their parent's
        // index, so children start at their parent's colour.
        const int index = depth == 0 ? int(i) : colorIndex + int(i);
        segments.push_back({node.id(), node, depth, angle, sweeps[i], index});
        // Deeper rings than maxDepth would lay out nothing; skipping them spares the sorting.
        if (depth < p_.maxDepth && node.isDirectory() && node.children()) {
            const std::vector<FileNode> children = ChildOrder::largestFirst(node);
            if (!children.empty()) buildRing(children, depth + 1, angle, sweeps[i], node.size(), segments, index);
        }
        angle += p_.gapAngle + sweeps[i];
    }
}

QColor SunburstLayout::segmentColor(int index, int depth)
{
    struct Hsb {
        double h, s, b;
    };
    static constexpr Hsb kPalette[kPaletteSize] = {
        {0.38, 0.7, 0.8}, {0.95, 0.6, 0.85}, {0.55, 0.6, 0.8},  {0.12, 0.7, 0.9},
        {0.75, 0.5, 0.85}, {0.58, 0.8, 0.75}, {0.08, 0.8, 0.9},  {0.65, 0.55, 0.8},
        {0.3, 0.5, 0.75},  {0.85, 0.7, 0.8},  {0.45, 0.6, 0.7},  {0.02, 0.7, 0.85}};
    // The second modulo keeps negative indices in range: −1 maps to 11.
    const Hsb& c = kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize];
    // Depth 5 gives 0.6; depth 7 would give 0.44 and is held at 0.5.
    double opacity = double(depth) * -0.08 + 1.0;
    if (opacity <= 0.5) opacity = 0.5;
    return ColorPalette::fromHsb(c.h, c.s, c.b, opacity);
}

SunburstLayout::Geometry SunburstLayout::geometry(const QSizeF& size)
{
    return {QPointF(size.width() / 2.0, size.height() / 2.0), std::min(size.width(), size.height()) / 2.0 - 10.0};
}

SunburstLayout::Radii SunburstLayout::radii(int depth, double maxRadius) const
{
    const double inner = p_.innerRadius + p_.ringWidth * depth;
    // The outer radius stops 1 short of the next ring's inner radius and never passes maxRadius.
    return {inner, std::min(maxRadius, inner + p_.ringWidth - 1.0)};
}

double SunburstLayout::ringProgress(const std::vector<double>& ringReveal, int depth)
{
    return depth >= 0 && size_t(depth) < ringReveal.size() ? ringReveal[size_t(depth)] : 0.0;
}

std::optional<size_t> SunburstLayout::hitTest(const std::vector<SunburstSegmentData>& segments,
                                              const QPointF& point, const Geometry& geometry,
                                              const std::vector<double>& ringReveal) const
{
    const double dx = point.x() - geometry.center.x();
    const double dy = point.y() - geometry.center.y();
    double theta = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    // atan2 yields −180…180; lifting the part below −90 gives −90…270, the same turn the layout
    // starts at −90.
    if (theta < -90.0) theta += 360.0;
    const double distance = std::sqrt(dx * dx + dy * dy);

    std::optional<size_t> found;
    for (size_t i = 0; i < segments.size(); ++i) {
        const SunburstSegmentData& s = segments[i];
        const Radii r = radii(s.depth, geometry.maxRadius);
        if (distance < r.inner || distance > r.outer) continue;
        const double end = s.startAngle + s.sweepAngle * ringProgress(ringReveal, s.depth);
        bool match;
        if (end <= 270.0) {
            match = s.startAngle <= theta && theta <= end;
        } else {
            // The pointer's angle lifted onto the segment's own turn of the ring; a ring that wraps
            // more than once keeps its later (topmost drawn) segments hittable.
            const double lifted = theta + 360.0 * std::max(0.0, std::ceil((s.startAngle - theta) / 360.0));
            match = lifted <= end;
        }
        // Later matches overwrite earlier ones, so the last segment in list order wins.
        if (match) found = i;
    }
    return found;
}
