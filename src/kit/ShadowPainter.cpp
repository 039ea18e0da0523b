#include "kit/ShadowPainter.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace ShadowPainter {

namespace {
// Which lines (columns or rows) of a mask are blurred, and where each line of the whole mask takes
// its blurred value from. A run of equal lines longer than the blur reaches gives equal blurred
// lines in its middle, so only its ends are blurred and the middle repeats one of them: a card's
// long straight edges cost as little as its corners, with the same result.
struct Lines {
    std::vector<int> blurred;  // blurred line -> line of the whole mask
    std::vector<int> source;   // line of the whole mask -> blurred line it repeats
};

// `alike[i]`: line i equals line i - 1. `reach`: how many lines away the blur still reads.
Lines linesToBlur(const std::vector<char>& alike, int reach)
{
    const int count = static_cast<int>(alike.size());
    int first = 0, end = 0;  // the longest run [first, end) of equal lines
    for (int i = 1, start = 0; i <= count; ++i) {
        if (i < count && alike[size_t(i)]) continue;
        if (i - start > end - first) first = start, end = i;
        start = i;
    }
    const int keep = reach + 1;
    Lines lines;
    lines.source.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (end - first > 2 * keep && i >= first + keep && i < end - keep) {
            // The blurred line at first + keep - 1 reads only lines of the run: the value of the middle.
            lines.source.push_back(first + keep - 1);
            continue;
        }
        lines.source.push_back(static_cast<int>(lines.blurred.size()));
        lines.blurred.push_back(i);
    }
    return lines;
}

struct Mask {
    QImage image;     // alpha of the blurred shape, only the lines that were blurred (device pixels)
    Lines columns, rows;
    QSize size;       // of the whole mask, device pixels
    QPointF topLeft;  // where the whole mask goes, in logical coordinates relative to the shape's corner
};

QCache<QByteArray, Mask>& masks()
{
    static QCache<QByteArray, Mask> c(8 * 1024 * 1024);  // cost: bytes
    return c;
}

// Masks tinted in an opaque colour at their whole size, drawn at the colour's opacity: a glow whose
// strength pulses draws the same picture every frame.
QCache<QByteArray, QImage>& tints()
{
    static QCache<QByteArray, QImage> c(24 * 1024 * 1024);  // cost: bytes
    return c;
}

QByteArray keyFor(const QPainterPath& shape, double radius, double ratio)
{
    // The outline is keyed relative to its own top-left corner: a glow that only moves is reused.
    const QRectF b = shape.boundingRect();
    QByteArray key;
    key.reserve(32 + shape.elementCount() * 16);
    auto put = [&key](double v) {
        const float f = static_cast<float>(v);
        key.append(reinterpret_cast<const char*>(&f), sizeof f);
    };
    put(radius);
    put(ratio);
    for (int i = 0; i < shape.elementCount(); ++i) {
        const auto e = shape.elementAt(i);
        key.append(static_cast<char>(e.type));
        put(e.x - b.left());
        put(e.y - b.top());
    }
    return key;
}

// Three box blurs approximate a Gaussian of the given standard deviation (per axis); the radius of
// each pass.
std::array<int, 3> boxRadii(double sigma)
{
    if (sigma <= 0.0) return {0, 0, 0};
    const int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - passes * wl * wl - 4.0 * passes * wl - 3.0 * passes) /
                          (-4.0 * wl - 4.0);
    const int m = static_cast<int>(std::round(mIdeal));
    std::array<int, 3> radii{};
    for (int p = 0; p < passes; ++p) radii[size_t(p)] = ((p < m ? wl : wu) - 1) / 2;
    return radii;
}

void boxBlurPasses(std::vector<float>& data, int w, int h, const std::array<int, 3>& radii)
{
    std::vector<float> tmp(data.size());
    auto blurLine = [](const float* src, float* dst, int n, int stride, int r) {
        if (r <= 0) {
            for (int i = 0; i < n; ++i) dst[i * stride] = src[i * stride];
            return;
        }
        const float inv = 1.0f / static_cast<float>(2 * r + 1);
        double acc = 0.0;
        for (int i = -r; i <= r; ++i)
            if (i >= 0 && i < n) acc += src[i * stride];
        for (int i = 0; i < n; ++i) {
            dst[i * stride] = static_cast<float>(acc) * inv;
            const int add = i + r + 1, sub = i - r;
            if (add < n) acc += src[add * stride];
            if (sub >= 0) acc -= src[sub * stride];
        }
    };
    for (int r : radii) {
        if (r <= 0) continue;
        for (int y = 0; y < h; ++y) blurLine(&data[y * w], &tmp[y * w], w, 1, r);
        for (int x = 0; x < w; ++x) blurLine(&tmp[x], &data[x], h, w, r);
    }
}

Mask* buildMask(const QPainterPath& shape, double radius, double ratio)
{
    const QRectF b = shape.boundingRect();
    const double pad = reach(radius);
    const QRectF area = b.adjusted(-pad, -pad, pad, pad);
    const int w = std::max(1, static_cast<int>(std::ceil(area.width() * ratio)));
    const int h = std::max(1, static_cast<int>(std::ceil(area.height() * ratio)));
    QImage shapeImage(w, h, QImage::Format_Alpha8);
    shapeImage.fill(0);
    {
        QPainter p(&shapeImage);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.translate(-area.topLeft());
        p.fillPath(shape, Qt::white);
    }

    const std::array<int, 3> radii = boxRadii(radius / 2.0 * ratio);
    int blurReach = 0;
    for (int r : radii) blurReach += std::max(0, r);
    std::vector<char> alikeColumns(size_t(w), 1), alikeRows(size_t(h), 1);
    alikeColumns[0] = alikeRows[0] = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* line = shapeImage.constScanLine(y);
        for (int x = 1; x < w; ++x)
            if (line[x] != line[x - 1]) alikeColumns[size_t(x)] = 0;
        if (y > 0 && std::memcmp(line, shapeImage.constScanLine(y - 1), size_t(w)) != 0) alikeRows[size_t(y)] = 0;
    }

    auto* mask = new Mask;
    mask->columns = linesToBlur(alikeColumns, blurReach);
    mask->rows = linesToBlur(alikeRows, blurReach);
    const int bw = static_cast<int>(mask->columns.blurred.size()), bh = static_cast<int>(mask->rows.blurred.size());
    std::vector<float> data(static_cast<size_t>(bw) * bh);
    for (int y = 0; y < bh; ++y) {
        const uchar* line = shapeImage.constScanLine(mask->rows.blurred[size_t(y)]);
        for (int x = 0; x < bw; ++x) data[size_t(y) * bw + x] = line[mask->columns.blurred[size_t(x)]];
    }
    boxBlurPasses(data, bw, bh, radii);
    mask->image = QImage(bw, bh, QImage::Format_Alpha8);
    for (int y = 0; y < bh; ++y) {
        uchar* line = mask->image.scanLine(y);
        for (int x = 0; x < bw; ++x)
            line[x] = static_cast<uchar>(std::clamp(std::lround(data[size_t(y) * bw + x]), 0L, 255L));
    }
    mask->size = QSize(w, h);
    mask->topLeft = area.topLeft() - b.topLeft();
    return mask;
}

// The whole mask in `color` (opaque).
QImage tint(const Mask& mask, const QColor& color)
{
    QImage blurred(mask.image.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(color);
    {
        QPainter tp(&blurred);
        tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tp.drawImage(0, 0, mask.image);
    }
    QImage whole(mask.size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < mask.size.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(blurred.constScanLine(mask.rows.source[size_t(y)]));
        auto* to = reinterpret_cast<QRgb*>(whole.scanLine(y));
        for (int x = 0; x < mask.size.width(); ++x) to[x] = from[mask.columns.source[size_t(x)]];
    }
    return whole;
}
}  // namespace

double reach(double radius) { return std::ceil(std::max(0.0, radius) * 1.5) + 1.0; }

void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius,
                QPointF offset)
{
    if (color.alpha() == 0 || shape.isEmpty()) return;
    const QRectF b = shape.boundingRect();
    if (b.width() <= 0 || b.height() <= 0) return;
    const QPaintDevice* device = painter.device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    const QByteArray key = keyFor(shape, radius, ratio);
    Mask* mask = masks().object(key);
    std::unique_ptr<Mask> fresh;
    if (!mask) {
        fresh.reset(buildMask(shape, radius, ratio));
        mask = fresh.get();
    }
    const QRgb opaque = color.rgb();
    const QByteArray tintKey = key + QByteArray(reinterpret_cast<const char*>(&opaque), sizeof opaque);
    QImage* tinted = tints().object(tintKey);
    std::unique_ptr<QImage> freshTint;
    if (!tinted) {
        freshTint = std::make_unique<QImage>(tint(*mask, QColor(opaque)));
        freshTint->setDevicePixelRatio(ratio);
        tinted = freshTint.get();
    }
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * color.alphaF());
    painter.drawImage(b.topLeft() + mask->topLeft + offset, *tinted);
    painter.setOpacity(opacity);
    if (fresh) {
        const qsizetype cost = fresh->image.sizeInBytes();
        masks().insert(key, fresh.release(), std::max<qsizetype>(cost, 1));  // too large for the cache: dropped
    }
    if (freshTint) {
        const qsizetype cost = freshTint->sizeInBytes();
        tints().insert(tintKey, freshTint.release(), cost);
    }
}

int cachedCount() { return static_cast<int>(masks().count()); }
void clearCache()
{
    masks().clear();
    tints().clear();
}

}  // namespace ShadowPainter
