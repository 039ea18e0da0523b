/*
 * Paints the shared snapshot deletion card and gives ModalCardOverlay its geometry. cardRect adds
 * up the heights of the circle, title, optional question, warning and two buttons, then centres a
 * kCardWidth-wide card. The button rects come from buttonStack over that card, and paintEvent
 * walks down the same sequence with y, so painting and hit areas agree only while both keep the
 * same sizes. The base's confirm callback closes first, then runs onConfirm. The card fades in on
 * construction and out on dismiss.
 */
#include "snapshots/SnapshotConfirmOverlay.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

namespace {
constexpr double kPad = 28, kSpacing = 18, kCircle = 56, kSymbolSize = 22, kButtonGap = 8, kButtonPadV = 11;
constexpr double kRadius = 18, kButtonRadius = 10, kPressedOpacity = 0.7;
QFont titleFont() { return AppFonts::font(17, QFont::Bold); }
QFont questionFont() { return AppFonts::font(13); }
QFont warningFont() { return AppFonts::font(11); }
QFont actionFont() { return AppFonts::font(13, QFont::DemiBold); }
QFont cancelFont() { return AppFonts::font(13, QFont::Medium); }
// With a 16-pixel line height a button is 2 × 11 + 16 = 38 pixels tall.
double buttonHeight(const QFont& font) { return 2 * kButtonPadV + QFontMetricsF(font).height(); }
const Motion kFade = Motion::easeOut(0.2);

// y is passed by reference: each line's baseline is y plus the ascent, and y moves down a line
// height, so the caller carries on below.
void paintCentredLines(QPainter& p, const QStringList& lines, const QFont& font, const QColor& color, double centerX,
                       double& y)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    for (const QString& line : lines) {
        p.drawText(QPointF(centerX - fm.horizontalAdvance(line) / 2, y + fm.ascent()), line);
        y += fm.height();
    }
}
}  // namespace

SnapshotConfirmOverlay::SnapshotConfirmOverlay(Content content, std::function<void()> onClose,
                                               std::function<void()> onConfirm, QWidget* parent)
    : ModalCardOverlay(
          [onClose, onConfirm = std::move(onConfirm)] {
              onClose();
              onConfirm();
          },
          onClose, parent),
      content_(std::move(content))
{
    fadeIn(kFade);
}

void SnapshotConfirmOverlay::dismiss() { fadeOutAndGo(kFade); }

double SnapshotConfirmOverlay::textHeight(const QString& text, const QFont& font) const
{
    if (text.isEmpty()) return 0;
    TextBlock measure(text, font, Qt::white);
    // Wrapped at the card width less both paddings, 340 − 56 = 284, the same width paintEvent
    // wraps at.
    return measure.heightForWidth(static_cast<int>(kCardWidth - 2 * kPad));
}

QRectF SnapshotConfirmOverlay::cardRect() const
{
    // With a 20-pixel title this comes to 28 + 56 + 18 + 20 + 18 = 140 before the question.
    double h = kPad + kCircle + kSpacing + QFontMetricsF(titleFont()).height() + kSpacing;
    if (!content_.question.isEmpty()) h += textHeight(content_.question, questionFont()) + kSpacing;
    h += textHeight(content_.warning, warningFont()) + kSpacing;
    h += buttonHeight(actionFont()) + kButtonGap + buttonHeight(cancelFont()) + kPad;
    const QRectF area = contentsRect();
    // Centred both ways in the contents rect, whatever the overlay's size.
    return {area.center().x() - kCardWidth / 2, area.center().y() - h / 2, kCardWidth, h};
}

QRectF SnapshotConfirmOverlay::cancelButtonRect() const
{
    // buttonStack returns the cancel rect first and the action rect second.
    return buttonStack(cardRect(), buttonHeight(cancelFont()), buttonHeight(actionFont()), kButtonGap, kPad).first;
}

QRectF SnapshotConfirmOverlay::confirmButtonRect() const
{
    return buttonStack(cardRect(), buttonHeight(cancelFont()), buttonHeight(actionFont()), kButtonGap, kPad).second;
}

void SnapshotConfirmOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, {kRadius, QColor::fromRgbF(0.1f, 0.1f, 0.16f), SystemColors::opacity(Qt::white, 0.08),
                   SystemColors::opacity(Qt::black, 0.5), 30});
    const QRectF card = cardRect();
    const double textWidth = card.width() - 2 * kPad;
    const double cx = card.center().x();

    double y = card.top() + kPad;
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(ColorPalette::danger(), 0.1));
    // A faint danger-coloured circle with the symbol at its centre, its top one padding below the
    // card's top.
    p.drawEllipse(QPointF(cx, y + kCircle / 2), kCircle / 2, kCircle / 2);
    Symbols::paint(p, QPointF(cx, y + kCircle / 2), content_.symbol, kSymbolSize, ColorPalette::danger());
    y += kCircle + kSpacing;

    paintCentredLines(p, {content_.title}, titleFont(), ColorPalette::primaryText(), cx, y);
    y += kSpacing;
    // The question and then the warning, each wrapped at textWidth and skipped when empty.
    for (const auto& [text, font, color] :
         {std::tuple{content_.question, questionFont(), ColorPalette::secondaryText()},
          std::tuple{content_.warning, warningFont(), SystemColors::opacity(ColorPalette::warning(), 0.8)}}) {
        if (text.isEmpty()) continue;
        TextBlock block(text, font, color);
        paintCentredLines(p, block.lines(textWidth), font, color, cx, y);
        y += kSpacing;
    }

    // Pressed opacity is relative to the painter's current opacity, so a fade still applies: at
    // 0.5 a pressed button paints at 0.35.
    const double pressedOpacity = p.opacity() * kPressedOpacity;
    const double shown = p.opacity();
    // The action: trash symbol and label, white on danger.
    {
        const QRectF r = confirmButtonRect();
        p.setOpacity(pressed() == Target::confirm ? pressedOpacity : shown);
        p.fillPath(Shapes::continuousRoundedRect(r, kButtonRadius), ColorPalette::danger());
        const double symbol = Symbols::size(12).width();
        const double label = QFontMetricsF(actionFont()).horizontalAdvance(content_.actionLabel);
        // The symbol, a 6-pixel gap and the label are centred as one group.
        const double left = r.center().x() - (symbol + 6 + label) / 2;
        Symbols::paint(p, QPointF(left + symbol / 2, r.center().y()), QStringLiteral("trash.fill"), 12, Qt::white);
        p.setFont(actionFont());
        p.setPen(Qt::white);
        p.drawText(QRectF(left + symbol + 6, r.top(), label + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   content_.actionLabel);
    }
    {
        const QRectF r = cancelButtonRect();
        p.setOpacity(pressed() == Target::cancel ? pressedOpacity : shown);
        p.fillPath(Shapes::continuousRoundedRect(r, kButtonRadius), SystemColors::opacity(Qt::white, 0.06));
        p.setFont(cancelFont());
        p.setPen(ColorPalette::secondaryText());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, kCancelLabel);
    }
}
