/*
 * Lays out and paints the confirmation card for removing privacy traces on top of
 * ModalCardOverlay, which holds the confirm and cancel callbacks and the pressed target. cardRect
 * adds the stacked heights: padding, shield icon, one title line, the wrapped warning, both
 * buttons with their gap, and padding. It centers a card of fixed width in the contents rect, and
 * the button rects come from buttonStack over that card. paintEvent walks the same order from the
 * top, so its steps must stay in step with cardRect.
 */
#include "privacy/PrivacyConfirmOverlay.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr double kPad = 24, kSpacing = 16, kIconSize = 30, kButtonGap = 8, kButtonPadV = 10, kRadius = 16;
constexpr double kPressedOpacity = 0.7;
QFont titleFont() { return AppFonts::font(16, QFont::Bold); }
QFont messageFont() { return AppFonts::font(12); }
QFont confirmFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont cancelFont() { return AppFonts::font(12, QFont::Medium); }
// Font height plus 10 above and below: a font 16 pixels high gives a 36-pixel button.
double buttonHeight(const QFont& font) { return 2 * kButtonPadV + QFontMetricsF(font).height(); }
}  // namespace

// The count goes in as given: 1 gives "Remove 1 Privacy Traces?".
QString PrivacyConfirmOverlay::title(int count) { return QStringLiteral("Remove %1 Privacy Traces?").arg(count); }

PrivacyConfirmOverlay::PrivacyConfirmOverlay(int count, std::function<void()> onConfirm, std::function<void()> onCancel,
                                             QWidget* parent)
    : ModalCardOverlay(std::move(onConfirm), std::move(onCancel), parent), title_(title(count))
{
}

double PrivacyConfirmOverlay::messageHeight() const
{
    // Wraps the warning at the card's inner width, 320 - 2 * 24 = 272, only to learn its height;
    // the color plays no part.
    TextBlock measure(kMessage, messageFont(), Qt::white);
    return measure.heightForWidth(static_cast<int>(kCardWidth - 2 * kPad));
}

QRectF PrivacyConfirmOverlay::cardRect() const
{
    const double h = kPad + Symbols::size(kIconSize).height() + kSpacing + QFontMetricsF(titleFont()).height() + kSpacing +
                     messageHeight() + kSpacing + buttonHeight(confirmFont()) + kButtonGap + buttonHeight(cancelFont()) + kPad;
    const QRectF area = contentsRect();
    return {area.center().x() - kCardWidth / 2, area.center().y() - h / 2, kCardWidth, h};
}

QRectF PrivacyConfirmOverlay::cancelButtonRect() const
{
    // Both getters ask buttonStack with the same arguments, cancel height first, and take the
    // pair's first rect as cancel and second as confirm.
    return buttonStack(cardRect(), buttonHeight(cancelFont()), buttonHeight(confirmFont()), kButtonGap, kPad).first;
}

QRectF PrivacyConfirmOverlay::confirmButtonRect() const
{
    return buttonStack(cardRect(), buttonHeight(cancelFont()), buttonHeight(confirmFont()), kButtonGap, kPad).second;
}

void PrivacyConfirmOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, {kRadius, QColor::fromRgbF(0.1f, 0.1f, 0.16f), SystemColors::opacity(Qt::white, 0.08),
                   SystemColors::opacity(Qt::black, 0.5), 20});
    const QRectF card = cardRect();

    const QSizeF icon = Symbols::size(kIconSize);
    double y = card.top() + kPad;
    Symbols::paint(p, QPointF(card.center().x(), y + icon.height() / 2), QStringLiteral("lock.shield.fill"), kIconSize,
                   SystemColors::pink());
    y += icon.height() + kSpacing;
    const double titleH = QFontMetricsF(titleFont()).height();
    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    // The title gets exactly one line's height, the single titleFont line that cardRect counts.
    p.drawText(QRectF(card.left() + kPad, y, card.width() - 2 * kPad, titleH), Qt::AlignCenter | Qt::TextSingleLine, title_);
    y += titleH + kSpacing;

    TextBlock message(kMessage, messageFont(), ColorPalette::subtleText());
    message.setCentered(true);
    p.setFont(messageFont());
    p.setPen(ColorPalette::subtleText());
    const QFontMetricsF fm(messageFont());
    // Lines are wrapped at the width messageHeight measured. Each is centered by hand from its own
    // advance and drawn on its baseline (y + ascent), then y moves down one line height.
    for (const QString& line : message.lines(card.width() - 2 * kPad)) {
        p.drawText(QPointF(card.center().x() - fm.horizontalAdvance(line) / 2, y + fm.ascent()), line);
        y += fm.height();
    }

    // label refers to the static strings, which outlive this array.
    const struct {
        QRectF rect;
        const QString& label;
        QFont font;
        QColor text, fill;
        Target target;
    } buttons[] = {
        {confirmButtonRect(), kConfirmLabel, confirmFont(), Qt::white, SystemColors::opacity(SystemColors::pink(), 0.8), Target::confirm},
        {cancelButtonRect(), kCancelLabel, cancelFont(), ColorPalette::secondaryText(), SystemColors::opacity(Qt::white, 0.06),
         Target::cancel},
    };
    for (const auto& b : buttons) {
        p.save();
        // Only the button the press began on dims while held; save and restore keep that opacity
        // from reaching the other button.
        if (pressed() == b.target) p.setOpacity(kPressedOpacity);
        p.fillPath(Shapes::continuousRoundedRect(b.rect, 8), b.fill);
        p.setFont(b.font);
        p.setPen(b.text);
        p.drawText(b.rect, Qt::AlignCenter | Qt::TextSingleLine, b.label);
        p.restore();
    }
}
