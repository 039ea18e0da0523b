#include "kit/ShadowPainter.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <cmath>
#include <memory>
#include <vector>

namespace ShadowPainter {

namespace {
struct Mask {
    QImage image;     // alpha of the blurred shape in device pixels (ratio 1)
    QPointF topLeft;  // where the image goes, in logical coordinates relative to the shape origin
};

QCache<QByteArray, Mask>& cache()
{
    static QCache<QByteArray, Mask> c(8 * 1024 * 1024);  // cost: bytes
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

// Three box blurs approximate a Gaussian of the given standard deviation (per axis).
void boxBlurPasses(std::vector<float>& data, int w, int h, double sigma)
{
    if (sigma <= 0.0) return;
    const int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - passes * wl * wl - 4.0 * passes * wl - 3.0 * passes) /
                          (-4.0 * wl - 4.0);
    const int m = static_cast<int>(std::round(mIdeal));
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
    for (int p = 0; p < passes; ++p) {
        const int size = p < m ? wl : wu;
        const int r = (size - 1) / 2;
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
    std::vector<float> data(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = shapeImage.constScanLine(y);
        for (int x = 0; x < w; ++x) data[y * w + x] = line[x];
    }
    boxBlurPasses(data, w, h, radius / 2.0 * ratio);
    auto* mask = new Mask;
    mask->image = QImage(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) {
        uchar* line = mask->image.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>(std::clamp(std::lround(data[y * w + x]), 0L, 255L));
    }
    mask->topLeft = area.topLeft() - b.topLeft();
    return mask;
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
    Mask* mask = cache().object(key);
    std::unique_ptr<Mask> fresh;
    if (!mask) {
        fresh.reset(buildMask(shape, radius, ratio));
        mask = fresh.get();
    }
    // Tinting a small alpha mask per draw is cheap next to blurring it.
    QImage tinted(mask->image.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter tp(&tinted);
        tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tp.drawImage(0, 0, mask->image);
    }
    tinted.setDevicePixelRatio(ratio);
    painter.drawImage(b.topLeft() + mask->topLeft + offset, tinted);
    if (fresh) {
        const qsizetype cost = fresh->image.sizeInBytes();
        cache().insert(key, fresh.release(), cost);  // too large for the cache: dropped
    }
}

int cachedCount() { return static_cast<int>(cache().count()); }
void clearCache() { cache().clear(); }

}  // namespace ShadowPainter
