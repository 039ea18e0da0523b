#include "scanner/SunburstRenderer.h"

#include <QRgb>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <atomic>
#include <numeric>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>

namespace {
constexpr double kDegree = std::numbers::pi / 180.0;
// Width of the bins that count how often later segments cover an angle.
constexpr double kBinDegrees = 0.05;
constexpr int kBins = int(360.0 / kBinDegrees);
// A buried layer may change a pixel by at most this much (a colour level is 1/255).
constexpr double kInvisible = 1.0 / 512.0;

// A colour as premultiplied ARGB32, the image's own pixel format.
using Premultiplied = uint32_t;

Premultiplied premultiplied(const QColor& c) { return qPremultiply(c.rgba()); }

// Every channel of x times a/255, rounded (the usual two-channels-at-once trick).
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

inline float ramp(float d) { return std::clamp(d + 0.5f, 0.0f, 1.0f); }
inline float band(float r, float from, float to) { return std::max(0.0f, ramp(r - from) + ramp(to - r) - 1.0f); }

// One shape in device pixels.
struct Sector {
    double ri, ro, hw;
    double u0x, u0y, u1x, u1y, umx, umy;
    bool wide;  // 180 degrees or more
    Premultiplied fill, stroke;
    bool hasStroke;

    // Coverage of the wedge, its edges moved outwards by `grow` pixels; d0 and d1 are the signed
    // distances to the two edge lines (positive inside), front the distance along the middle.
    float wedge(float d0, float d1, float front, float grow) const
    {
        if (!wide) return front <= 0 ? 0.0f : std::max(0.0f, ramp(d0 + grow) + ramp(d1 + grow) - 1.0f);
        // A wide wedge is everything but a narrow one.
        return front >= 0 ? 1.0f : 1.0f - std::max(0.0f, ramp(-d0 - grow) + ramp(-d1 - grow) - 1.0f);
    }
};

Sector prepare(const SunburstRenderer::Shape& s, double ratio)
{
    Sector out;
    out.ri = s.inner * ratio;
    out.ro = s.outer * ratio;
    out.hw = s.strokeWidth * ratio / 2.0;
    const double a0 = s.startAngle * kDegree, a1 = (s.startAngle + s.sweep) * kDegree;
    const double am = (s.startAngle + s.sweep / 2.0) * kDegree;
    out.u0x = std::cos(a0);
    out.u0y = std::sin(a0);
    out.u1x = std::cos(a1);
    out.u1y = std::sin(a1);
    out.umx = std::cos(am);
    out.umy = std::sin(am);
    out.wide = s.sweep >= 180.0;
    out.fill = premultiplied(s.fill);
    out.stroke = premultiplied(s.stroke);
    out.hasStroke = out.hw > 0 && qAlpha(out.stroke) > 0;
    return out;
}

// Source-over of `color` at `coverage` (0…1).
inline void blend(uint32_t& pixel, Premultiplied color, float coverage)
{
    const uint32_t source = byteMul(color, uint32_t(coverage * 255.0f + 0.5f));
    pixel = source + byteMul(pixel, 255u - (source >> 24));
}

// Source-over of `color` at full coverage.
inline void blendSolid(uint32_t& pixel, Premultiplied color, uint32_t keep) { pixel = color + byteMul(pixel, keep); }

// Range of pixel columns whose centres satisfy a·dx ≥ b, intersected into [lo, hi].
inline void constrain(double a, double b, double cx, double& lo, double& hi)
{
    if (a > 1e-12) lo = std::max(lo, b / a + cx);
    else if (a < -1e-12) hi = std::min(hi, b / a + cx);
    else if (b > 0) hi = lo - 1;  // never
}

// The columns (pixel centres) of row offset dy inside the annulus [ra, rb], as up to two ranges.
int annulusSpans(double dy, double ra, double rb, double cx, double spans[2][2])
{
    const double outer = rb * rb - dy * dy;
    if (outer < 0) return 0;
    const double ob = std::sqrt(outer);
    const double inner = ra > 0 ? ra * ra - dy * dy : -1;
    if (inner <= 0) {
        spans[0][0] = cx - ob;
        spans[0][1] = cx + ob;
        return 1;
    }
    const double ib = std::sqrt(inner);
    spans[0][0] = cx - ob;
    spans[0][1] = cx - ib;
    spans[1][0] = cx + ib;
    spans[1][1] = cx + ob;
    return 2;
}

// Rows a sector can touch: its vertical extent from its corner points and the arc's extremes.
void sectorRows(const Sector& s, double cy, int height, int& y0, int& y1)
{
    const double margin = s.hw + 1.0;
    const double ra = std::max(0.0, s.ri - margin), rb = s.ro + margin;
    double top = cy - rb, bottom = cy + rb;
    if (!s.wide) {
        double ymin = 1e300, ymax = -1e300;
        for (double r : {ra, rb})
            for (double uy : {s.u0y, s.u1y}) {
                ymin = std::min(ymin, cy + uy * r);
                ymax = std::max(ymax, cy + uy * r);
            }
        // The outer arc reaches straight up or down when the wedge holds that direction.
        auto holds = [&](double vx, double vy) {
            return s.u0x * vy - s.u0y * vx >= 0 && vx * s.u1y - vy * s.u1x >= 0 && s.umx * vx + s.umy * vy > 0;
        };
        if (holds(0, 1)) ymax = cy + rb;
        if (holds(0, -1)) ymin = cy - rb;
        top = std::max(top, ymin - margin);
        bottom = std::min(bottom, ymax + margin);
    }
    y0 = std::max(0, int(std::floor(top)));
    y1 = std::min(height - 1, int(std::ceil(bottom)));
}

// Column range [lo, hi] of pixel centres, as integers clipped to the row.
inline bool columns(double lo, double hi, int width, int& x0, int& x1)
{
    if (!(lo <= hi)) return false;
    // An unbounded side is ±1e300: clipped first, as converting it to int is undefined.
    lo = std::clamp(lo, -1.0, width + 1.0);
    hi = std::clamp(hi, -1.0, width + 1.0);
    x0 = std::max(0, int(std::ceil(lo - 0.5)));
    x1 = std::min(width - 1, int(std::floor(hi - 0.5)));
    return x0 <= x1;
}

// Paints one sector in rows [rowFrom, rowTo]; with `rimOnly`, only where its outline leaves the
// ring's interior band. Pixels well inside every edge take the fill alone without any geometry.
struct Target {
    uchar* bits;
    qsizetype stride;
    int width, height;
};

size_t paintSector(const Target& image, const Sector& s, double cx, double cy, bool rimOnly, int rowFrom, int rowTo)
{
    const double margin = s.hw + 1.0;
    const double ra = std::max(0.0, s.ri - margin), rb = s.ro + margin;
    const double bandFrom = s.ri + margin, bandTo = s.ro - margin;  // the interior a rim-only paint leaves
    const double solid = s.hw + 0.5;  // this far inside every edge, fill only, fully covered
    int y0, y1;
    sectorRows(s, cy, image.height, y0, y1);
    y0 = std::max(y0, rowFrom);
    y1 = std::min(y1, rowTo);
    const int width = image.width;
    size_t visited = 0;

    const float ri = float(s.ri), ro = float(s.ro), hw = float(s.hw);
    const float u0x = float(s.u0x), u0y = float(s.u0y), u1x = float(s.u1x), u1y = float(s.u1y);
    const float umx = float(s.umx), umy = float(s.umy);
    const uint32_t keep = 255u - qAlpha(s.fill);
    // Everything the sector paints lies inside its outline's outer edge.
    const float grow = s.hasStroke ? hw : 0.0f;
    // Between these radii no arc is near: every radial coverage is 1 and no root is needed.
    const float clearFrom = std::max(0.0f, ri + grow + 0.5f), clearTo = ro - grow - 0.5f;
    const float clearFrom2 = clearFrom * clearFrom, clearTo2 = clearTo > 0 ? clearTo * clearTo : -1.0f;
    auto edgePixel = [&](uint32_t& pixel, float dx, float dy) {
        const float d0 = u0x * dy - u0y * dx;
        const float d1 = u1y * dx - u1x * dy;
        const float front = umx * dx + umy * dy;
        const float r2 = dx * dx + dy * dy;
        float bandOuter = 1, bandFill = 1, bandInner = 1;
        if (r2 < clearFrom2 || r2 > clearTo2) {
            const float r = std::sqrt(r2);
            bandOuter = band(r, ri - grow, ro + grow);
            bandFill = band(r, ri, ro);
            bandInner = band(r, ri + hw, ro - hw);
        }
        const float outer = s.wedge(d0, d1, front, grow) * bandOuter;
        if (outer <= 0) return;
        const float fill = s.wedge(d0, d1, front, 0.0f) * bandFill;
        if (fill > 0) blend(pixel, s.fill, fill);
        if (!s.hasStroke) return;
        const float inner = s.wedge(d0, d1, front, -hw) * bandInner;
        if (outer > inner) blend(pixel, s.stroke, outer - inner);
    };

    for (int y = y0; y <= y1; ++y) {
        const double dy = y + 0.5 - cy;
        double wlo = -1e300, whi = 1e300;  // inside the wedge widened by the margin
        double slo = -1e300, shi = 1e300;  // well inside the wedge
        if (!s.wide) {
            constrain(-s.u0y, -margin - s.u0x * dy, cx, wlo, whi);
            constrain(s.u1y, -margin + s.u1x * dy, cx, wlo, whi);
            constrain(s.umx, -s.umy * dy, cx, wlo, whi);
            if (wlo > whi) continue;
            constrain(-s.u0y, solid - s.u0x * dy, cx, slo, shi);
            constrain(s.u1y, solid + s.u1x * dy, cx, slo, shi);
            constrain(s.umx, -s.umy * dy, cx, slo, shi);
        } else {
            shi = slo - 1;  // a wide wedge takes the careful path everywhere
        }
        double spans[4][2], part[2][2];
        int count = 0;
        auto add = [&](int n) {
            for (int k = 0; k < n; ++k) spans[count][0] = part[k][0], spans[count++][1] = part[k][1];
        };
        if (rimOnly && bandFrom < bandTo) {
            add(annulusSpans(dy, ra, bandFrom, cx, part));
            add(annulusSpans(dy, bandTo, rb, cx, part));
        } else {
            add(annulusSpans(dy, ra, rb, cx, part));
        }
        // The solid columns: well inside the wedge and the ring.
        double solidSpans[2][2];
        const int solidCount = slo <= shi ? annulusSpans(dy, s.ri + solid, s.ro - solid, cx, solidSpans) : 0;

        auto* line = reinterpret_cast<uint32_t*>(image.bits + image.stride * y);
        for (int k = 0; k < count; ++k) {
            int x0, x1;
            if (!columns(std::max(spans[k][0], wlo), std::min(spans[k][1], whi), width, x0, x1)) continue;
            visited += size_t(x1 - x0 + 1);
            int x = x0;
            for (int j = 0; j < solidCount; ++j) {
                int a, b;
                if (!columns(std::max(solidSpans[j][0], slo), std::min(solidSpans[j][1], shi), width, a, b)) continue;
                a = std::max(a, x);
                b = std::min(b, x1);
                if (a > b) continue;
                for (; x < a; ++x) edgePixel(line[x], float(x + 0.5 - cx), float(dy));
                for (; x <= b; ++x) blendSolid(line[x], s.fill, keep);
            }
            for (; x <= x1; ++x) edgePixel(line[x], float(x + 0.5 - cx), float(dy));
        }
    }
    return visited;
}

// Angles in [0, 360) as bin ranges; a range crossing 360 comes back as two.
template <class Fn>
void forBins(double from, double to, bool inner, Fn fn)
{
    // inner: bins lying wholly inside [from, to]; otherwise bins touching it.
    if (to - from >= 360.0) {
        fn(0, kBins - 1);
        return;
    }
    const double base = std::floor(from / 360.0) * 360.0;
    from -= base;
    to -= base;
    auto addRange = [&](double a, double b) {
        int first, last;
        if (inner) {
            first = int(std::ceil(a / kBinDegrees - 1e-9));
            last = int(std::floor(b / kBinDegrees + 1e-9)) - 1;
        } else {
            first = int(std::floor(a / kBinDegrees));
            last = int(std::ceil(b / kBinDegrees)) - 1;
            if (last < first) last = first;
        }
        first = std::max(first, 0);
        last = std::min(last, kBins - 1);
        if (first <= last) fn(first, last);
    };
    if (to <= 360.0) {
        addRange(from, to);
    } else {
        addRange(from, 360.0);
        addRange(0.0, to - 360.0);
    }
}

// Which shapes later ones of their group bury deep enough to be painted only along the rim.
std::vector<bool> buried(const std::vector<SunburstRenderer::Shape>& shapes, double ratio)
{
    std::vector<bool> out(shapes.size(), false);
    struct Group {
        std::vector<uint8_t> cover;
        int needed;
        double marginOwn, marginCover;  // degrees
    };
    std::map<int, Group> groups;
    for (size_t i = shapes.size(); i-- > 0;) {
        const auto& s = shapes[i];
        if (s.group < 0 || !(s.sweep > 0)) continue;
        auto it = groups.find(s.group);
        if (it == groups.end()) {
            Group g;
            g.cover.assign(kBins, 0);
            const double alpha = s.fill.alphaF();
            g.needed = alpha >= 1.0 ? 1 : alpha <= 0.0 ? 256 : int(std::ceil(std::log(kInvisible) / std::log(1.0 - alpha)));
            // Angles of a pixel's reach at the inner edge of the band that a rim-only paint skips.
            const double hw = s.strokeWidth * ratio / 2.0;
            const double r = s.inner * ratio + hw + 1.0;
            g.marginOwn = std::asin(std::min(1.0, (hw + 0.5) / r)) / kDegree;
            g.marginCover = std::asin(std::min(1.0, 0.5 / r)) / kDegree;
            it = groups.emplace(s.group, std::move(g)).first;
        }
        Group& g = it->second;
        if (g.needed > 255) continue;
        bool covered = true;
        forBins(s.startAngle - g.marginOwn, s.startAngle + s.sweep + g.marginOwn, false, [&](int a, int b) {
            for (int k = a; k <= b && covered; ++k) covered = g.cover[size_t(k)] >= g.needed;
        });
        out[i] = covered;
        const double from = s.startAngle + g.marginCover, to = s.startAngle + s.sweep - g.marginCover;
        if (to > from)
            forBins(from, to, true, [&](int a, int b) {
                for (int k = a; k <= b; ++k)
                    if (g.cover[size_t(k)] < 255) ++g.cover[size_t(k)];
            });
    }
    return out;
}
}  // namespace

SunburstRenderer::Stats SunburstRenderer::paint(QImage& image, double ratio, const QPointF& center,
                                                const std::vector<Shape>& shapes, bool skipCovered)
{
    Stats stats;
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return stats;
    const std::vector<bool> rimOnly = skipCovered ? buried(shapes, ratio) : std::vector<bool>(shapes.size(), false);
    const double cx = center.x() * ratio, cy = center.y() * ratio;
    std::vector<Sector> sectors;
    std::vector<bool> rim;
    sectors.reserve(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        if (!(shape.sweep > 0) || !(shape.inner < shape.outer)) continue;
        sectors.push_back(prepare(shape, ratio));
        rim.push_back(rimOnly[i]);
        ++(rimOnly[i] ? stats.rimOnly : stats.painted);
    }
    // Bands of rows in parallel: every pixel still receives the sectors in list order.
    const Target target{image.bits(), image.bytesPerLine(), image.width(), image.height()};  // detaches once, here
    const int bands = std::clamp(QThread::idealThreadCount(), 1, 8);
    const int rowsPerBand = (image.height() + bands - 1) / bands;
    std::vector<int> bandIndex(static_cast<size_t>(bands));
    std::iota(bandIndex.begin(), bandIndex.end(), 0);
    std::atomic<size_t> pixels{0};
    auto paintBand = [&](int band) {
        const int from = band * rowsPerBand, to = std::min(image.height() - 1, from + rowsPerBand - 1);
        size_t visited = 0;
        for (size_t i = 0; i < sectors.size(); ++i) visited += paintSector(target, sectors[i], cx, cy, rim[i], from, to);
        pixels += visited;
    };
    if (bands == 1 || sectors.size() < 8) {
        for (int b = 0; b < bands; ++b) paintBand(b);
    } else {
        QtConcurrent::blockingMap(bandIndex, paintBand);
    }
    stats.pixels = pixels;
    return stats;
}
