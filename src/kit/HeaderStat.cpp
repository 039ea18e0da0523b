/*
 * Paints a rolling figure over a caption, both right-aligned, as one fixed-size widget. The
 * NumericTextRoll child holds and animates the value, while this widget does all the painting from
 * the roll's current state. Each change the roll reports asks the layout for a new size and
 * repaints.
 */
#include "kit/HeaderStat.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
QFont valueFont() { return AppFonts::font(15, QFont::Bold); }
QFont captionFont() { return AppFonts::font(10); }
constexpr double kSpacing = 2;
}  // namespace

HeaderStat::HeaderStat(const QString& value, const QString& caption, const QColor& tint, QWidget* parent)
    : QWidget(parent), value_(new NumericTextRoll(value, this)), caption_(caption), tint_(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each step of the roll can change the figure's width, so the size hint is asked for again as
    // well as a repaint.
    connect(value_, &NumericTextRoll::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void HeaderStat::setValue(const QString& value) { value_->setText(value, Motion::spring(0.4, 0.85)); }

void HeaderStat::setCaption(const QString& caption)
{
    caption_ = caption;
    updateGeometry();
    update();
}

void HeaderStat::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

QSize HeaderStat::sizeHint() const
{
    const QFontMetricsF v(valueFont()), c(captionFont());
    // The wider of value and caption sets the width, rounded up: a value 40.2 wide over a caption
    // 55.7 wide gives 56.
    const double w = std::max(value_->width(valueFont()), c.horizontalAdvance(caption_));
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(v.height() + kSpacing + c.height()))};
}

void HeaderStat::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF v(valueFont()), c(captionFont());
    const QRectF valueRect(0, 0, width(), v.height());
    value_->paint(p, valueRect, Qt::AlignRight, valueFont(), SystemColors::opacity(tint_, 0.9));
    p.setFont(captionFont());
    p.setPen(ColorPalette::subtleText());
    p.drawText(QRectF(0, v.height() + kSpacing, width(), c.height()), Qt::AlignRight | Qt::AlignVCenter, caption_);
}
