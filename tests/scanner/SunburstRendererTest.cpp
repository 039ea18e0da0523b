#include "scanner/ArcShape.h"
#include "scanner/SunburstLayout.h"
#include "scanner/SunburstRenderer.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <numbers>

namespace {
constexpr double kRad = std::numbers::pi / 180.0;

QImage canvas(int side, double ratio)
{
    QImage image(int(side * ratio), int(side * ratio), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgbF(0.06f, 0.06f, 0.1f));
    return image;
}

struct Difference {
    int max = 0;
    double mean = 0;
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    uint64_t sum = 0, count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16}) {
                const int diff = std::abs(int((la[x] >> shift) & 0xff) - int((lb[x] >> shift) & 0xff));
                d.max = std::max(d.max, diff);
                sum += uint64_t(diff);
                ++count;
            }
    }
    d.mean = double(sum) / double(count);
    return d;
}

SunburstRenderer::Shape shape(double start, double sweep, int colorIndex)
{
    SunburstRenderer::Shape s;
    s.inner = 60;
    s.outer = 179;
    s.startAngle = start;
    s.sweep = sweep;
    s.fill = SunburstLayout::segmentColor(colorIndex, 0);
    s.fill.setAlphaF(s.fill.alphaF() * 0.7f);
    s.stroke = QColor::fromRgbF(1, 1, 1, 0.08f);
    s.strokeWidth = 0.5;
    s.group = 0;
    return s;
}
// What QPainter draws for the same arc shape, fill then outline.
QImage painted(const SunburstRenderer::Shape& s, QPointF center, int side, double ratio)
{
    QImage image = canvas(side, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(ratio, ratio);
    const QPainterPath path = ArcShape{center, s.inner, s.outer, s.startAngle * kRad, (s.startAngle + s.sweep) * kRad}.path();
    p.fillPath(path, s.fill);
    QPen pen(s.stroke, s.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.strokePath(path, pen);
    return image;
}
}  // namespace

// The pixel renderer draws what QPainter draws for the same arc shape, fill then outline, up to
// the way edge pixels are antialiased.
TEST(SunburstRenderer, MatchesThePainterOnSingleSegments)
{
    for (double ratio : {1.0, 2.0}) {
        for (const auto& [start, sweep] : std::vector<std::pair<double, double>>{{-90, 35.2}, {10, 2}, {100, 200}, {-30, 0.3}}) {
            SunburstRenderer::Shape s = shape(start, sweep, 3);
            s.stroke = QColor::fromRgbF(1, 1, 1, 0.5f);
            s.strokeWidth = 1.5;
            QImage ours = canvas(400, ratio);
            SunburstRenderer::paint(ours, ratio, QPointF(200, 200), {s});
            const Difference d = compare(ours, painted(s, QPointF(200, 200), 400, ratio));
            EXPECT_LT(d.mean, 0.25) << start << "+" << sweep << " at " << ratio;
            EXPECT_LE(d.max, 40) << start << "+" << sweep << " at " << ratio;
        }
    }
}

// Rows a wedge bounds on neither side, or only by an edge along an axis, left a column limit of
// ±1e300 that was converted to int (undefined behaviour): wide wedges, edges on the axes, and
// rings reaching past the picture.
TEST(SunburstRenderer, UnboundedColumnsAreClippedBeforeTheyBecomeIntegers)
{
    struct Case {
        double start, sweep;
        QPointF center;
    };
    for (const Case& c : {Case{0, 200, {200, 200}}, Case{90, 270, {200, 200}}, Case{-90, 300, {200, 200}},
                          Case{0, 90, {200, 200}}, Case{180, 90, {200, 200}}, Case{-45, 200, {40, 360}}}) {
        SunburstRenderer::Shape s = shape(c.start, c.sweep, 2);
        s.stroke = QColor::fromRgbF(1, 1, 1, 0.5f);
        s.strokeWidth = 1.5;
        QImage ours = canvas(400, 2);
        SunburstRenderer::paint(ours, 2, c.center, {s});
        const Difference d = compare(ours, painted(s, c.center, 400, 2));
        EXPECT_LT(d.mean, 0.25) << c.start << "+" << c.sweep;
        EXPECT_LE(d.max, 40) << c.start << "+" << c.sweep;
    }
}

// Skipping deeply buried segments changes no pixel by more than a level: the screen's ring of
// 5,000 two-degree segments, which wraps nearly 39 times.
TEST(SunburstRenderer, SkippingBuriedSegmentsLeavesThePictureAlone)
{
    std::vector<SunburstRenderer::Shape> shapes;
    for (int i = 0; i < 5000; ++i) shapes.push_back(shape(-90 + 2.8 * i, 2.0, i));
    for (double ratio : {1.0, 2.0}) {
        QImage skipped = canvas(400, ratio), whole = canvas(400, ratio);
        const auto stats = SunburstRenderer::paint(skipped, ratio, QPointF(200, 200), shapes, true);
        SunburstRenderer::paint(whole, ratio, QPointF(200, 200), shapes, false);
        EXPECT_GT(stats.rimOnly, 2000u) << ratio;
        const Difference d = compare(skipped, whole);
        EXPECT_LE(d.max, 1) << ratio;
    }
}

// Segments that do not overlap are never skipped, and a translucent group needs more layers
// above a segment before it is.
TEST(SunburstRenderer, OnlyCoveredSegmentsAreSkipped)
{
    std::vector<SunburstRenderer::Shape> shapes;
    for (int i = 0; i < 100; ++i) shapes.push_back(shape(-90 + 3.6 * i, 2.8, i));
    QImage image = canvas(400, 2);
    auto stats = SunburstRenderer::paint(image, 2, QPointF(200, 200), shapes);
    EXPECT_EQ(stats.rimOnly, 0u);
    EXPECT_EQ(stats.painted, 100u);

    // Twenty segments, each half a degree wider on both sides than the one before: a segment is
    // hidden by a later one two or more steps up. At 0.7 it takes six of those above it…
    shapes.clear();
    for (int i = 0; i < 20; ++i) shapes.push_back(shape(20.0 - 0.5 * i, 20.0 + 1.0 * i, i));
    stats = SunburstRenderer::paint(image, 2, QPointF(200, 200), shapes);
    EXPECT_EQ(stats.rimOnly, 13u);
    // …at 0.35, fifteen.
    for (auto& s : shapes) s.fill.setAlphaF(0.35f);
    stats = SunburstRenderer::paint(image, 2, QPointF(200, 200), shapes);
    EXPECT_EQ(stats.rimOnly, 4u);
}
