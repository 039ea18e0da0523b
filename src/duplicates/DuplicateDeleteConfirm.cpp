/*
 * Sizes and paints the confirmation card for ConfirmCardOverlay. layout() reports the card width,
 * the height of the content above the buttons, both button sizes and their spacing; the base class
 * turns these into cardRect() and draws the frame and buttons. paintEvent stacks the symbol, title
 * and wrapped message from the top using the same constants layout() adds up, so what is painted
 * fills exactly the measured height. The message, and with it the width and height, is worked out
 * again on every call.
 */
#include "duplicates/DuplicateDeleteConfirm.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/WrappedText.h"
#include "quarantine/QuarantineService.h"

#include <QPainter>
#include <algorithm>

namespace D = Painting;

namespace {
constexpr double kPad = 24, kSpacing = 16, kSymbolSize = 32, kRadius = 16;
constexpr double kButtonPadH = 20, kButtonPadV = 8, kButtonRadius = 8, kButtonSpacing = 12;
QFont titleFont() { return AppFonts::font(16, QFont::Bold); }
QFont messageFont() { return AppFonts::font(13); }
// The platform's default button font.
QFont buttonFont() { return AppFonts::font(13); }
}  // namespace

DuplicateDeleteConfirm::DuplicateDeleteConfirm(qsizetype selectedCount, std::function<void()> onDelete,
                                               std::function<void()> onCancel, QWidget* parent)
    : ConfirmCardOverlay(std::move(onDelete), std::move(onCancel), parent), count_(selectedCount)
{
}

// The purge period is read from QuarantineService each time, so the card shows the current value.
QString DuplicateDeleteConfirm::message() const { return kMessageFormat.arg(QuarantineService::purgePeriodDays()); }

QSizeF DuplicateDeleteConfirm::buttonSize(const QString& label) const
{
    // The label width plus 20 on each side, by one line height plus 8 above and below.
    return {kButtonPadH + D::textWidth(buttonFont(), label) + kButtonPadH, kButtonPadV + D::lineHeight(buttonFont()) + kButtonPadV};
}

double DuplicateDeleteConfirm::cardWidth() const
{
    // The card is as wide as the widest of the title on one line, the unwrapped message and the
    // button row, plus 24 on each side, but at most 380 and at most the overlay's contents width;
    // a long message therefore wraps inside 380 - 48 = 332.
    const double buttons = buttonSize(kCancelLabel).width() + kButtonSpacing + buttonSize(kDeleteLabel).width();
    const double natural = std::max({D::textWidth(titleFont(), title()), D::textWidth(messageFont(), message()), buttons});
    return std::min({kMaxCardWidth, kPad + natural + kPad, static_cast<double>(contentsRect().width())});
}

double DuplicateDeleteConfirm::messageHeight() const
{
    // Wrapped to the card's inner width, so it depends on cardWidth() and through it on the
    // overlay's current width.
    return WrappedText::size(message(), messageFont(), cardWidth() - 2 * kPad, 0).height();
}

ConfirmCardOverlay::Layout DuplicateDeleteConfirm::layout() const
{
    // Top padding, symbol, title line and message, each followed by 16; the button row's height is
    // not included here and is placed by the base class from the sizes that follow.
    const double content =
        kPad + Symbols::size(kSymbolSize).height() + kSpacing + D::lineHeight(titleFont()) + kSpacing + messageHeight() + kSpacing;
    return {cardWidth(), content, buttonSize(kCancelLabel), buttonSize(kDeleteLabel), kButtonSpacing, kPad};
}

void DuplicateDeleteConfirm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, {kRadius, ColorPalette::cardBackground(), SystemColors::opacity(Qt::white, 0.08),
                   SystemColors::opacity(Qt::black, 0.3), 20, 0.5});
    const QRectF card = cardRect();
    const QColor red = SystemColors::red();

    double y = card.top() + kPad;
    const double symbolH = Symbols::size(kSymbolSize).height();
    // The symbol is centred on the card's horizontal middle with its top at the top padding.
    Symbols::paint(p, {card.center().x(), y + symbolH / 2}, kSymbol, kSymbolSize, red);
    y += symbolH + kSpacing;
    D::text(p, QRectF(card.left() + kPad, y, card.width() - 2 * kPad, D::lineHeight(titleFont())), title(), titleFont(),
            ColorPalette::primaryText(), Qt::AlignCenter);
    y += D::lineHeight(titleFont()) + kSpacing;
    // Painted into the same width and height that messageHeight() measured, so the lines break
    // where the layout expected.
    WrappedText::paint(p, QRectF(card.left() + kPad, y, card.width() - 2 * kPad, messageHeight()), message(), messageFont(),
                       ColorPalette::subtleText(), 0);

    // Cancel is drawn as neutral text on the light surface; Delete as red text on a 20% red fill.
    paintButtons(p, {kCancelLabel, buttonFont(), ColorPalette::primaryText(), ColorPalette::surfaceLight(), kButtonRadius},
                 {kDeleteLabel, buttonFont(), red, SystemColors::opacity(red, 0.2), kButtonRadius});
}
