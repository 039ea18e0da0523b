/*
 * Paints a fixed-size capsule button with an optional leading symbol and a one-line label in one
 * color, sized from its font.
 */
#include "privacy/PrivacyPillButton.h"

#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPadH = 10, kPadV = 4, kSpacing = 4, kSymbolSize = 9;
// How the platform shows a disabled or pressed plain button's label.
constexpr double kDisabledOpacity = 0.5, kPressedOpacity = 0.7;
QFont textFont() { return AppFonts::font(11, QFont::Medium); }
}  // namespace

PrivacyPillButton::PrivacyPillButton(const QString& symbol, const QString& text, const QColor& textColor,
                                     const QColor& fill, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), textColor_(textColor), fill_(fill)
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PrivacyPillButton::sizeHint() const
{
    const QFontMetricsF fm(textFont());
    // The symbol and its gap count only when a symbol name was given; without one the width is 2 *
    // 10 = 20 plus the label's advance.
    const double lead = symbol_.isEmpty() ? 0 : Symbols::size(kSymbolSize).width() + kSpacing;
    return {static_cast<int>(std::ceil(2 * kPadH + lead + fm.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(2 * kPadV + fm.height()))};
}

void PrivacyPillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled is checked first, so the two dimmings never combine.
    if (!isEnabled()) p.setOpacity(kDisabledOpacity);
    else if (isDown()) p.setOpacity(kPressedOpacity);
    // The capsule covers the whole widget, its ends rounded to half the height.
    p.fillPath(Shapes::capsule(QRectF(rect())), fill_);
    double x = kPadH;
    if (!symbol_.isEmpty()) {
        const double w = Symbols::size(kSymbolSize).width();
        Symbols::paint(p, QPointF(x + w / 2, height() / 2.0), symbol_, kSymbolSize, textColor_);
        x += w + kSpacing;
    }
    p.setFont(textFont());
    p.setPen(textColor_);
    // The label box starts after the symbol and its gap, or at the padding when there is no
    // symbol.
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
