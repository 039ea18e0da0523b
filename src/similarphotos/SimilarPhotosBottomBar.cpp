/*
 * Paints the whole bar: the status text on the left, then an optional "Clear" label and the Remove
 * button on the right. There are no child widgets. targetAt() does the hit testing, and press and
 * release both use it, so a click needs the same target at both ends. setSelection() stores the
 * count and bytes that the status text reads. canRemove() and showsClear() decide which targets
 * exist and how they are painted.
 */
#include "similarphotos/SimilarPhotosBottomBar.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPadH = 24, kPadV = 12, kButtonPadH = 16, kButtonPadV = 8, kButtonRadius = 8, kIconGap = 5, kClearTrailing = 8;
constexpr double kSymbolSize = 11;
QFont statusFont() { return AppFonts::font(11); }
QFont removeFont() { return AppFonts::font(12, QFont::DemiBold); }
QColor barColor() { return QColor::fromRgbF(0.07f, 0.07f, 0.11f); }
}  // namespace

// The height is fixed from sizeHint() once, at construction.
SimilarPhotosBottomBar::SimilarPhotosBottomBar(QWidget* parent) : QWidget(parent) { setFixedHeight(sizeHint().height()); }

QSize SimilarPhotosBottomBar::sizeHint() const
{
    // The button's height is its vertical padding plus the taller of the label's font height and
    // the symbol.
    const double button = kButtonPadV + std::max(QFontMetricsF(removeFont()).height(), Symbols::size(kSymbolSize).height()) + kButtonPadV;
    // Only the height matters, because it is fixed; with a 16 px button content that gives 12 + 8
    // + 16 + 8 + 12 = 56.
    return {600, static_cast<int>(std::ceil(kPadV + button + kPadV))};
}

void SimilarPhotosBottomBar::setSelection(qsizetype count, uint64_t bytes)
{
    // Nothing is repainted when both values are unchanged.
    if (count == count_ && bytes == bytes_) return;
    count_ = count;
    bytes_ = bytes;
    update();
}

QString SimilarPhotosBottomBar::statusText() const
{
    // A count of 0 shows the hint whatever `bytes` holds.
    return count_ == 0 ? kHint : kSelectedFormat.arg(count_).arg(ByteFormatter::format(bytes_));
}

QRectF SimilarPhotosBottomBar::removeRect() const
{
    const QFontMetricsF fm(removeFont());
    const double w = kButtonPadH + Symbols::size(kSymbolSize).width() + kIconGap + fm.horizontalAdvance(removeText()) + kButtonPadH;
    // The button fills the bar's height minus the vertical padding.
    const double h = height() - 2 * kPadV;
    return {width() - kPadH - w, kPadV, w, h};
}

QRectF SimilarPhotosBottomBar::clearRect() const
{
    // An empty rectangle means "Clear" is not shown.
    if (!showsClear()) return {};
    const double w = QFontMetricsF(statusFont()).horizontalAdvance(kClearLabel);
    const QRectF remove = removeRect();
    // "Clear" sits 8 px to the left of Remove, at the same height.
    return {remove.left() - kClearTrailing - w, remove.top(), w, remove.height()};
}

SimilarPhotosBottomBar::Target SimilarPhotosBottomBar::targetAt(const QPointF& pos) const
{
    // Remove is tested first; a disabled Remove is never a target.
    if (canRemove() && removeRect().contains(pos)) return Target::remove;
    if (showsClear() && clearRect().contains(pos)) return Target::clear;
    return Target::none;
}

void SimilarPhotosBottomBar::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton ? targetAt(e->position()) : Target::none;
    update();
}

void SimilarPhotosBottomBar::mouseReleaseEvent(QMouseEvent* e)
{
    const Target target = e->button() == Qt::LeftButton ? targetAt(e->position()) : Target::none;
    // Pressing on "Clear" and releasing on Remove emits nothing.
    const bool click = target != Target::none && target == pressed_;
    pressed_ = Target::none;
    update();
    if (!click) return;
    if (target == Target::clear) emit clearRequested();
    else emit removeRequested();
}

void SimilarPhotosBottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), barColor());
    const QRectF remove = removeRect();
    p.setFont(statusFont());
    p.setPen(ColorPalette::subtleText());
    // The status text is limited to the space left of Remove; "Clear" is drawn over the right end
    // of that space.
    p.drawText(QRectF(kPadH, 0, remove.left() - kPadH, height()), Qt::AlignLeft | Qt::AlignVCenter, statusText());
    if (showsClear()) {
        p.save();
        if (pressed_ == Target::clear) p.setOpacity(0.7);
        p.drawText(clearRect(), Qt::AlignCenter, kClearLabel);
        p.restore();
    }
    p.save();
    if (pressed_ == Target::remove) p.setOpacity(0.7);
    // A disabled button is gray at 25 %.
    p.fillPath(Shapes::continuousRoundedRect(remove, kButtonRadius),
               canRemove() ? SystemColors::opacity(SystemColors::pink(), 0.75) : SystemColors::opacity(SystemColors::gray(), 0.25));
    const double symbol = Symbols::size(kSymbolSize).width();
    // The symbol is centred half its width past the left padding.
    Symbols::paint(p, QPointF(remove.left() + kButtonPadH + symbol / 2, remove.center().y()), kRemoveSymbol, kSymbolSize, Qt::white);
    p.setFont(removeFont());
    p.setPen(Qt::white);
    // The label starts after the symbol and the 5 px gap.
    p.drawText(QRectF(remove.left() + kButtonPadH + symbol + kIconGap, remove.top(), remove.width(), remove.height()),
               Qt::AlignLeft | Qt::AlignVCenter, removeText());
    p.restore();
}
