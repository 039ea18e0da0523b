/*
 * Sizes and paints the Clean Mode activation card. cardRect measures the title, each message line
 * and the button row to size the card, and the two button rects are derived from it through
 * buttonRow. paintEvent then draws the frame, badge, title, lines and buttons from the top down,
 * using the same constants, so the drawn buttons sit exactly on the rects used for hit testing.
 */
#include "cleanmode/CleaningActivateConfirmOverlay.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {
using SystemColors::opacity;

// These spacings feed both cardRect and paintEvent; changing one moves the layout and the drawing
// together.
constexpr double kPad = 28, kSpacing = 18, kBadge = 60, kBadgeSymbol = 24, kLineSpacing = 3;
constexpr double kButtonGap = 12, kButtonPadH = 20, kButtonPadV = 8, kButtonRadius = 8, kRadius = 16;
constexpr double kPressedOpacity = 0.7;
QFont titleFont() { return AppFonts::font(16, QFont::Bold); }
QFont messageFont() { return AppFonts::font(12); }
QFont buttonFont() { return AppFonts::font(13); }
}  // namespace

// The base class takes the activate callback first and the cancel callback second, the reverse of
// this constructor's parameter order.
CleaningActivateConfirmOverlay::CleaningActivateConfirmOverlay(const QString& message, std::function<void()> onCancel,
                                                               std::function<void()> onActivate, QWidget* parent)
    : ModalCardOverlay(std::move(onActivate), std::move(onCancel), parent), message_(message)
{
}

// Text with no newline gives one line; a trailing newline adds an empty last line that still takes
// height.
QStringList CleaningActivateConfirmOverlay::messageLines() const { return message_.split(QLatin1Char('\n')); }

QSizeF CleaningActivateConfirmOverlay::buttonSize(const QString& label) const
{
    const QFontMetricsF fm(buttonFont());
    // Button size is the label's width plus the horizontal padding, by the font height plus the
    // vertical padding.
    return {fm.horizontalAdvance(label) + 2 * kButtonPadH, fm.height() + 2 * kButtonPadV};
}

QRectF CleaningActivateConfirmOverlay::cardRect() const
{
    const QFontMetricsF title(titleFont()), message(messageFont());
    double content = title.horizontalAdvance(kTitle);
    for (const QString& line : messageLines()) content = std::max(content, message.horizontalAdvance(line));
    // Content width is the widest of the title, any message line and the two buttons with their
    // gap.
    content = std::max(content, buttonSize(kCancelLabel).width() + kButtonGap + buttonSize(kActivateLabel).width());
    // Capping at 360 including padding leaves at most 304 for content; wider lines are elided when
    // painted.
    const double width = std::min(kMaxCardWidth, content + 2 * kPad);
    const auto lines = messageLines().size();
    // For two message lines this adds two line heights plus one 3-point gap, between the title
    // block and the button row.
    const double height = kPad + kBadge + kSpacing + title.height() + kSpacing + lines * message.height() +
                          (lines - 1) * kLineSpacing + kSpacing + buttonSize(kActivateLabel).height() + kPad;
    const QRectF area = contentsRect();
    // The card is centred in the widget's contents rect and recomputed on every call.
    return {area.center().x() - width / 2, area.center().y() - height / 2, width, height};
}

QRectF CleaningActivateConfirmOverlay::cancelButtonRect() const
{
    // Cancel is the first rect of the button row and Activate the second; both are rebuilt from a
    // fresh cardRect each time.
    return buttonRow(cardRect(), buttonSize(kCancelLabel), buttonSize(kActivateLabel), kButtonGap, kPad).first;
}

QRectF CleaningActivateConfirmOverlay::confirmButtonRect() const
{
    return buttonRow(cardRect(), buttonSize(kCancelLabel), buttonSize(kActivateLabel), kButtonGap, kPad).second;
}

void CleaningActivateConfirmOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, {kRadius, QColor::fromRgbF(0.08f, 0.08f, 0.13f), opacity(Qt::white, 0.06), opacity(Qt::black, 0.4), 30});
    const QRectF card = cardRect();
    double y = card.top() + kPad;

    const QPointF badge(card.center().x(), y + kBadge / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(opacity(SystemColors::purple(), 0.1));
    p.drawEllipse(badge, kBadge / 2, kBadge / 2);
    Symbols::paint(p, badge, QStringLiteral("lock.fill"), kBadgeSymbol, SystemColors::purple());
    y += kBadge + kSpacing;

    const QFontMetricsF title(titleFont());
    // Only the horizontal extent of this rect is used; each text row supplies its own top and
    // height.
    const QRectF inner(card.left() + kPad, 0, card.width() - 2 * kPad, 0);
    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(inner.left(), y, inner.width(), title.height()), Qt::AlignCenter | Qt::TextSingleLine, kTitle);
    y += title.height() + kSpacing;

    const QFontMetricsF message(messageFont());
    p.setFont(messageFont());
    p.setPen(ColorPalette::subtleText());
    for (const QString& line : messageLines()) {
        p.drawText(QRectF(inner.left(), y, inner.width(), message.height()), Qt::AlignCenter | Qt::TextSingleLine,
                   message.elidedText(line, Qt::ElideRight, inner.width()));
        y += message.height() + kLineSpacing;
    }

    // Each label is a reference to a static string, and target ties the button to the pressed
    // state.
    const struct {
        QRectF rect;
        const QString& label;
        QColor text;
        Target target;
    } buttons[] = {
        {cancelButtonRect(), kCancelLabel, ColorPalette::primaryText(), Target::cancel},
        {confirmButtonRect(), kActivateLabel, Qt::white, Target::confirm},
    };
    for (const auto& b : buttons) {
        p.save();
        // The pressed button is drawn at 0.7 opacity.
        if (pressed() == b.target) p.setOpacity(kPressedOpacity);
        const QPainterPath shape = Shapes::continuousRoundedRect(b.rect, kButtonRadius);
        if (b.target == Target::cancel) {
            p.fillPath(shape, ColorPalette::surfaceLight());
        } else {
            QLinearGradient fill(b.rect.topLeft(), b.rect.topRight());
            fill.setColorAt(0, ColorPalette::fromHsb(0.78, 0.6, 0.6));
            fill.setColorAt(1, ColorPalette::fromHsb(0.92, 0.5, 0.6));
            p.fillPath(shape, fill);
        }
        p.setFont(buttonFont());
        p.setPen(b.text);
        p.drawText(b.rect, Qt::AlignCenter | Qt::TextSingleLine, b.label);
        // Restoring here stops the pressed opacity carrying over to the next button.
        p.restore();
    }
}
