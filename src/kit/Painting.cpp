/*
 * Helpers for screens that paint their own controls. Text, symbols and hover buttons draw straight
 * through the given painter. fillRounded, fillCapsule and the check box's square go through
 * cached, which renders a shape once into a pixmap keyed by its description, size, pixel ratio and
 * quarter-pixel offset, then blits it. perRepaintedRect splits a repaint of several dirty
 * rectangles into one clipped pass per rectangle.
 */
#include "kit/Painting.h"

#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace Painting {

void text(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment alignment, Qt::TextElideMode elide)
{
    p.setFont(font);
    p.setPen(color);
    // Allows half a pixel of slack, so text measuring a fraction over the width is not elided;
    // TextSingleLine keeps line breaks from wrapping it.
    const QString shown = QFontMetricsF(font).elidedText(text, elide, rect.width() + 0.5);
    p.drawText(rect, static_cast<int>(alignment | Qt::TextSingleLine), shown);
}

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// Rounded up to a whole pixel, so 10.2 becomes 11.
double textWidth(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

void gradientSymbol(QPainter& p, const QPointF& center, const QString& name, double pointSize, const QGradient& gradient)
{
    Symbols::paintGradient(p, center, name, pointSize, gradient);
}

void cached(QPainter& p, const QRectF& rect, const QString& key, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const QTransform device = p.deviceTransform();
    const double ratio = device.m11();
    // Draws directly for an empty rectangle, for rotation or shear, or for unequal x and y scale,
    // since each pixmap is keyed on a single ratio.
    if (rect.isEmpty() || device.type() > QTransform::TxScale || ratio <= 0 || device.m22() != ratio) {
        p.save();
        p.translate(rect.topLeft());
        draw(p, QRectF(QPointF(0, 0), rect.size()));
        p.restore();
        return;
    }
    const QPointF at = device.map(rect.topLeft());
    // The device position splits into a whole pixel and a fraction: x at 10.3 gives 10 and an
    // offset of round(1.2)/4 = 0.25.
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    // Quarter-pixel offsets: close enough to the direct fill, few enough to stay cached.
    const QPointF offset(std::round((at.x() - whole.x()) * 4) / 4, std::round((at.y() - whole.y()) * 4) / 4);
    const QString fullKey = QStringLiteral("%1|%2x%3@%4+%5,%6").arg(key).arg(rect.width()).arg(rect.height()).arg(ratio).arg(offset.x()).arg(offset.y());
    // Emptied before the application goes, while pixmaps may still be freed.
    static QCache<QString, QPixmap> pixmaps(32 * 1024);  // cost in KiB
    // The comma expression registers the clearing routine once, on the first use of the cache.
    static const bool emptiedAtExit = (qAddPostRoutine([] { pixmaps.clear(); }), true);
    (void)emptiedAtExit;
    const QPixmap* pixmap = pixmaps.object(fullKey);
    if (!pixmap) {
        // One extra pixel each way leaves room for the offset: a 20 by 10 rectangle at ratio 2
        // with offsets 0.25 and 0 becomes 42 by 21 pixels, costing 3 KiB.
        const QSize px(int(std::ceil(rect.width() * ratio + offset.x())) + 1, int(std::ceil(rect.height() * ratio + offset.y())) + 1);
        const qsizetype cost = std::max<qsizetype>(1, qsizetype(px.width()) * px.height() * 4 / 1024);
        auto* made = new QPixmap(px);
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        {
            QPainter mp(made);
            // Copying the caller's render hints is what anti-aliases the check box's square, since
            // its drawing lambda sets none.
            mp.setRenderHints(p.renderHints());
            // The offset is in device pixels, so it is divided by the ratio because the pixmap's
            // painter works in logical units.
            mp.translate(offset / ratio);
            draw(mp, QRectF(QPointF(0, 0), rect.size()));
        }
        // The whole device pixel is mapped back to logical coordinates so the blit lands on the
        // pixel grid.
        p.drawPixmap(device.inverted().map(whole), *made);
        // A pixmap over the cache's 32 MiB limit is drawn this once and deleted; otherwise the
        // cache takes ownership.
        if (cost <= pixmaps.maxCost()) pixmaps.insert(fullKey, made, cost);
        else delete made;
        return;
    }
    p.drawPixmap(device.inverted().map(whole), *pixmap);
}

void fillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color)
{
    cached(p, rect, QStringLiteral("rounded %1 %2").arg(radius).arg(color.name(QColor::HexArgb)),
           [&](QPainter& q, const QRectF& r) {
               q.setRenderHint(QPainter::Antialiasing);
               q.fillPath(Shapes::continuousRoundedRect(r, radius), color);
           });
}

void fillCapsule(QPainter& p, const QRectF& rect, const QColor& color)
{
    cached(p, rect, QStringLiteral("capsule %1").arg(color.name(QColor::HexArgb)), [&](QPainter& q, const QRectF& r) {
        q.setRenderHint(QPainter::Antialiasing);
        q.fillPath(Shapes::capsule(r), color);
    });
}

void checkBox(QPainter& p, const QRectF& box, bool checked, const CheckBoxLook& look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = checked ? SystemColors::opacity(look.tint, look.fillChecked) : SystemColors::opacity(Qt::white, look.fillUnchecked);
    const QColor edge = checked ? SystemColors::opacity(look.tint, look.strokeChecked) : SystemColors::opacity(Qt::white, look.strokeUnchecked);
    // The key carries both final colours, so checked and unchecked boxes and each tint get
    // separate pixmaps; the checkmark is drawn on top, outside the cache.
    cached(p, box, QStringLiteral("check box %1 %2").arg(fill.name(QColor::HexArgb), edge.name(QColor::HexArgb)), [&](QPainter& q, const QRectF& r) {
        q.fillPath(Shapes::continuousRoundedRect(r, 4), fill);
        q.setPen(QPen(edge, 1));
        q.setBrush(Qt::NoBrush);
        q.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 3.5));
    });
    if (checked) Symbols::paint(p, box.center(), QStringLiteral("checkmark"), 9, look.tint);
    p.restore();
}

void hoverButtons(QPainter& p, std::initializer_list<CircleButton> buttons, double presence, double symbolSize)
{
    if (presence <= 0) return;
    p.save();
    // At presence 0.5 the buttons are drawn at 92.5% size and at half the current opacity.
    const double scale = 0.85 + 0.15 * presence;
    p.setOpacity(p.opacity() * presence);
    p.setPen(Qt::NoPen);
    for (const CircleButton& b : buttons) {
        const QPointF c = b.rect.center();
        const double w = b.rect.width() * scale, h = b.rect.height() * scale;
        p.setBrush(SystemColors::opacity(b.tint, 0.1));
        p.drawEllipse(QRectF(c.x() - w / 2, c.y() - h / 2, w, h));
        Symbols::paint(p, c, b.symbol, symbolSize * scale, SystemColors::opacity(b.tint, 0.8));
    }
    p.restore();
}

void perRepaintedRect(QPainter& painter, const std::function<void()>& draw)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QRegion repainted = engine ? engine->systemClip() : QRegion();
    const QTransform toDevice = painter.deviceTransform();
    // A single rectangle, no paint engine or a non-invertible transform all run draw once, with no
    // extra clip.
    if (repainted.rectCount() <= 1 || !toDevice.isInvertible()) {
        draw();
        return;
    }
    const QTransform toLogical = toDevice.inverted();
    // The system clip is in device pixels, so each rectangle is mapped back to logical coordinates
    // and intersected with the existing clip.
    for (const QRect& r : repainted) {
        painter.save();
        painter.setClipRect(toLogical.mapRect(QRectF(r)), Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

}  // namespace Painting
