/*
 * Paints a row of three parts: a dot, a value that animates through its NumericTextRoll child, and
 * a label. The roll owns the text and its animation; this widget places the parts. Each change the
 * roll reports triggers updateGeometry and a repaint, since the value's width can change while its
 * characters roll.
 */
#include "quarantine/QuarantineStatPill.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kDot = 5, kSpacing = 6;
QFont valueFont() { return AppFonts::font(12, QFont::Bold); }
QFont labelFont() { return AppFonts::font(10); }
}  // namespace

QuarantineStatPill::QuarantineStatPill(const QString& value, const QString& label, const QColor& color, QWidget* parent)
    : QWidget(parent), value_(new NumericTextRoll(value, this)), label_(label), color_(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The roll's width can change at each step, so the layout is asked to re-read the hint every
    // time, not only when a new value is set.
    connect(value_, &NumericTextRoll::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void QuarantineStatPill::setValue(const QString& value, bool animated)
{
    if (animated) value_->setText(value, Motion::spring(0.35, 0.85));
    else value_->setTextImmediately(value);
}

QSize QuarantineStatPill::sizeHint() const
{
    const QFontMetricsF v(valueFont()), l(labelFont());
    // The value's width comes from the roll rather than from metrics of the final text, so widths
    // in the middle of a roll are respected.
    const double w = kDot + kSpacing + value_->width(valueFont()) + kSpacing + l.horizontalAdvance(label_);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(std::max(v.height(), l.height())))};
}

void QuarantineStatPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(color_, 0.5));
    p.drawEllipse(QRectF(0, (h - kDot) / 2, kDot, kDot));
    double x = kDot + kSpacing;
    // The same roll width is used here as in sizeHint, so the label starts exactly where the hint
    // reserved room for it.
    const double valueW = value_->width(valueFont());
    value_->paint(p, QRectF(x, 0, valueW, h), Qt::AlignLeft, valueFont(), SystemColors::opacity(color_, 0.9));
    x += valueW + kSpacing;
    p.setFont(labelFont());
    p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.6));
    // The label gets whatever width remains to the right of the value.
    p.drawText(QRectF(x, 0, width() - x, h), Qt::AlignLeft | Qt::AlignVCenter, label_);
}
