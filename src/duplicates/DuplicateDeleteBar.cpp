/*
 * Lays out and paints the bar: the delete button sits against the right padding, Clear sits to its
 * left, and the count text fills whatever width is left on the left. Clicks on the two buttons are
 * passed on as clearRequested and deleteRequested. setCount changes the delete label and lays the
 * buttons out again on the spot.
 */
#include "duplicates/DuplicateDeleteBar.h"

#include "duplicates/DuplicateLooks.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/SystemColors.h"
#include "kit/TintedButton.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr double kPadH = 16, kPadV = 10, kSpacing = 8;
QFont countFont() { return AppFonts::font(12, QFont::Medium); }

// Red content on a 15% red fill with a 30% red outline.
TintedButton::Look deleteLook()
{
    const QColor red = SystemColors::red();
    TintedButton::Look look;
    look.symbol = DuplicateDeleteBar::kDeleteSymbol;
    look.symbolSize = 11;
    look.font = AppFonts::font(12, QFont::DemiBold);
    look.padH = 16;
    look.padV = 8;
    look.radius = 8;
    look.fill = SystemColors::opacity(red, 0.15);
    look.outline = SystemColors::opacity(red, 0.3);
    look.content = red;
    return look;
}
}  // namespace

DuplicateDeleteBar::DuplicateDeleteBar(QWidget* parent)
    : QWidget(parent), clear_(new TintedButton(kClearLabel, DuplicateLooks::surfaceButton(12), this)),
      delete_(new TintedButton(kDeleteFormat.arg(0), deleteLook(), this))
{
    // The fixed vertical policy keeps the bar exactly as tall as sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(clear_, &QAbstractButton::clicked, this, &DuplicateDeleteBar::clearRequested);
    connect(delete_, &QAbstractButton::clicked, this, &DuplicateDeleteBar::deleteRequested);
}

void DuplicateDeleteBar::setCount(qsizetype count)
{
    count_ = count;
    delete_->setText(kDeleteFormat.arg(count));
    delete_->updateGeometry();
    // A longer or shorter label changes the delete button's width but not the bar's size, so no
    // resize event would arrive; resizeEvent ignores its argument and is called directly.
    resizeEvent(nullptr);
    update();
}

QSize DuplicateDeleteBar::sizeHint() const
{
    // The height is the tallest of the count line and the two buttons, plus the top and bottom
    // padding; the 400 width is only a hint, since the width expands.
    const double content = std::max({Painting::lineHeight(countFont()), double(clear_->sizeHint().height()),
                                     double(delete_->sizeHint().height())});
    return {400, static_cast<int>(std::ceil(kPadV + content + kPadV))};
}

void DuplicateDeleteBar::resizeEvent(QResizeEvent*)
{
    const QSize d = delete_->sizeHint(), c = clear_->sizeHint();
    const double cy = height() / 2.0;
    // Both buttons take their hinted size and are centred vertically on the bar's middle.
    const QRectF del(width() - kPadH - d.width(), cy - d.height() / 2.0, d.width(), d.height());
    delete_->setGeometry(del.toRect());
    clear_->setGeometry(QRectF(del.left() - kSpacing - c.width(), cy - c.height() / 2.0, c.width(), c.height()).toRect());
}

void DuplicateDeleteBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SystemColors::opacity(ColorPalette::cardBackground(), 0.8));
    // The count text ends kSpacing before Clear and shrinks to zero width when the buttons fill
    // the bar.
    const double textW = std::max(0, clear_->geometry().left() - static_cast<int>(kSpacing) - static_cast<int>(kPadH));
    Painting::text(p, QRectF(kPadH, 0, textW, height()), countText(), countFont(), ColorPalette::subtleText());
}
