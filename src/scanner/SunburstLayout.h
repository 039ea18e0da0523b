// The sunburst's geometry as pure functions: the focused folder's children laid out as ring
// segments (minimum sweep, common rescale, palette index and depth fade), the chart's centre and
// radii, and hit testing. SunburstChart lays out on every tree change and paints from the result;
// the layout reads the tree, so call it under the tree's read lock while a walk may be writing.
#pragma once

#include "scan/FileNode.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <vector>

// One laid-out segment. Angles in degrees, clockwise on screen from the positive x axis (−90 is
// twelve o'clock).
struct SunburstSegmentData {
    uint64_t id = 0;  // the node's id
    FileNode node;
    int depth = 0;  // 0 for the focused folder's children
    double startAngle = 0;
    double sweepAngle = 0;  // the full, unanimated sweep
    int colorIndex = 0;     // before wrapping
};

class SunburstLayout {
public:
    struct Parameters {
        int maxDepth = 0;  // deepest ring drawn; 0 or more
        double innerRadius = 60;
        double ringWidth = 120;
        double gapAngle = 0.8;  // left after every segment
    };
    static constexpr double kMinimumSweep = 2.0;
    static constexpr double kSmallestSweptRange = 0.5;
    static constexpr int kPaletteSize = 12;

    explicit SunburstLayout(Parameters parameters) : p_(parameters) {}
    const Parameters& parameters() const { return p_; }

    // The segments of `focused`'s children in drawing order (depth first).
    std::vector<SunburstSegmentData> buildSegments(const std::optional<FileNode>& focused) const;
    // Lays out `nodes` (already ordered) in [startAngle, startAngle + sweep] and appends their
    // segments, and their descendants' down to maxDepth, to `segments`.
    void buildRing(const std::vector<FileNode>& nodes, int depth, double startAngle, double sweep,
                   uint64_t parentSize, std::vector<SunburstSegmentData>& segments, int colorIndex) const;

    // Palette entry (index mod 12) at opacity max(0.5, 1 − 0.08 × depth).
    static QColor segmentColor(int index, int depth);

    // Chart geometry from its size: the centre and the largest radius drawn.
    struct Geometry {
        QPointF center;
        double maxRadius = 0;
    };
    static Geometry geometry(const QSizeF& size);
    // A ring's radii before hover expansion: neighbouring rings are 1 apart.
    struct Radii {
        double inner = 0;
        double outer = 0;
    };
    Radii radii(int depth, double maxRadius) const;

    // Reveal fraction of ring `depth`: its entry in `ringReveal`, 0 past the end.
    static double ringProgress(const std::vector<double>& ringReveal, int depth);
    // The segment under `point` (the last one in list order; bounds inclusive), if any.
    std::optional<size_t> hitTest(const std::vector<SunburstSegmentData>& segments, const QPointF& point,
                                  const Geometry& geometry, const std::vector<double>& ringReveal) const;

private:
    Parameters p_;
};
