#include "kit/Painting.h"

#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace Painting {

void text(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment alignment, Qt::TextElideMode elide)
{
    p.setFont(font);
    p.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, elide, rect.width() + 0.5);
    p.drawText(rect, static_cast<int>(alignment | Qt::TextSingleLine), shown);
}

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

double textWidth(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

void gradientSymbol(QPainter& p, const QPointF& center, const QString& name, double pointSize, const QGradient& gradient)
{
    Symbols::paintGradient(p, center, name, pointSize, gradient);
}

void checkBox(QPainter& p, const QRectF& box, bool checked, const CheckBoxLook& look)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Shapes::continuousRoundedRect(box, 4), checked ? SystemColors::opacity(look.tint, look.fillChecked)
                                                               : SystemColors::opacity(Qt::white, look.fillUnchecked));
    p.setPen(QPen(checked ? SystemColors::opacity(look.tint, look.strokeChecked) : SystemColors::opacity(Qt::white, look.strokeUnchecked), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1), 3.5));
    if (checked) Symbols::paint(p, box.center(), QStringLiteral("checkmark"), 9, look.tint);
    p.restore();
}

void hoverButtons(QPainter& p, std::initializer_list<CircleButton> buttons, double presence, double symbolSize)
{
    if (presence <= 0) return;
    p.save();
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

}  // namespace Painting
