/*
 * Gives ConfirmCardOverlay the measurements of this card and paints its contents. layout() stacks
 * the padding, the symbol circle, the title line and the wrapped message into a content height and
 * reports both button sizes; paintEvent walks down the same stack, so what is drawn matches what
 * was measured. The message wraps to the card width less padding on both sides, and setMessage
 * repaints only when the text really changes. Frame and buttons are drawn through the base's
 * paintFrame and paintButtons, with cardRect placing the card.
 */
#include "quarantine/QuarantineConfirmOverlay.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPad = 24, kSpacing = 16, kRadius = 14, kCircle = 48, kIconSize = 20, kMessageLineSpacing = 2;
constexpr double kButtonPadH = 18, kButtonPadV = 8, kButtonRadius = 7, kButtonSpacing = 10;
QFont titleFont() { return AppFonts::font(15, QFont::Bold); }
QFont messageFont() { return AppFonts::font(12); }
// The platform's default button font.
QFont buttonFont() { return AppFonts::font(13); }
QColor cardFill() { return QColor::fromRgbF(0.1f, 0.1f, 0.16f); }
// The card is as wide as it may be: the message wraps within it.
double cardWidth(const QRect& area) { return std::min(QuarantineConfirmOverlay::kMaxCardWidth, static_cast<double>(area.width())); }
}  // namespace

QuarantineConfirmOverlay::QuarantineConfirmOverlay(const QString& icon, const QColor& iconColor, const QString& title,
                                                   const QString& message, const QString& confirmLabel,
                                                   const QColor& confirmColor, std::function<void()> onConfirm,
                                                   std::function<void()> onCancel, QWidget* parent)
    : ConfirmCardOverlay(std::move(onConfirm), std::move(onCancel), parent), icon_(icon), iconColor_(iconColor),
      title_(title), message_(message), confirmLabel_(confirmLabel), confirmColor_(confirmColor)
{
}

void QuarantineConfirmOverlay::setMessage(const QString& message)
{
    if (message == message_) return;
    message_ = message;
    update();
}

double QuarantineConfirmOverlay::messageHeight() const
{
    // The height depends on the overlay's current contents width, so it is worked out anew on each
    // layout and paint rather than stored.
    return WrappedText::size(message_, messageFont(), cardWidth(contentsRect()) - 2 * kPad, kMessageLineSpacing).height();
}

QSizeF QuarantineConfirmOverlay::buttonSize(const QString& label)
{
    const QFontMetricsF fm(buttonFont());
    // The label's advance and line height plus padding on both sides: 36 more in width and 16 more
    // in height.
    return {kButtonPadH + fm.horizontalAdvance(label) + kButtonPadH, kButtonPadV + fm.height() + kButtonPadV};
}

ConfirmCardOverlay::Layout QuarantineConfirmOverlay::layout() const
{
    const double content = kPad + kCircle + kSpacing + QFontMetricsF(titleFont()).height() + kSpacing + messageHeight() + kSpacing;
    return {cardWidth(contentsRect()), content, buttonSize(kCancelTitle), buttonSize(confirmLabel_), kButtonSpacing, kPad};
}

void QuarantineConfirmOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, {kRadius, cardFill(), SystemColors::opacity(Qt::white, 0.06), SystemColors::opacity(Qt::black, 0.4), 24});
    const QRectF card = cardRect();

    // y follows the same sequence as the content height in layout(), so any change to the stack
    // belongs in both places.
    double y = card.top() + kPad;
    const QPointF circleCenter(card.center().x(), y + kCircle / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(iconColor_, 0.1));
    p.drawEllipse(circleCenter, kCircle / 2, kCircle / 2);
    // The circle is filled at a tenth of the symbol's colour, and the symbol is drawn in full
    // colour on its centre.
    Symbols::paint(p, circleCenter, icon_, kIconSize, iconColor_);
    y += kCircle + kSpacing;

    const double titleH = QFontMetricsF(titleFont()).height();
    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    // The title is kept on a single line, centred within the card less its padding.
    p.drawText(QRectF(card.left() + kPad, y, card.width() - 2 * kPad, titleH), Qt::AlignCenter | Qt::TextSingleLine, title_);
    y += titleH + kSpacing;

    WrappedText::paint(p, QRectF(card.left() + kPad, y, card.width() - 2 * kPad, messageHeight()), message_,
                               messageFont(), ColorPalette::subtleText(), kMessageLineSpacing);

    // Cancel comes first with the primary text colour; the confirm button uses the given colour
    // for its label and at 0.15 for its fill.
    paintButtons(p, {kCancelTitle, buttonFont(), ColorPalette::primaryText(), SystemColors::opacity(Qt::white, 0.06), kButtonRadius},
                 {confirmLabel_, buttonFont(), confirmColor_, SystemColors::opacity(confirmColor_, 0.15), kButtonRadius});
}
