/*
 * Lays a frameless, transparent QLineEdit over a painted rounded fill that carries a
 * magnifying-glass symbol at the left. This widget paints the fill and the symbol, and the line
 * edit draws the text. resizeEvent places the edit to the right of the symbol and centres it
 * vertically. The edit's textChanged is forwarded unchanged as this widget's own signal.
 */
#include "kit/SearchField.h"

#include "foundation/ColorPalette.h"
#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"

#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kMinTextWidth = 80;
const QString kSymbol = QStringLiteral("magnifyingglass");
}  // namespace

SearchField::SearchField(const QString& placeholder, const Look& look, QWidget* parent)
    : QWidget(parent), look_(look), field_(new QLineEdit(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field_->setFrame(false);
    field_->setFont(look_.font);
    field_->setPlaceholderText(placeholder);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Typing goes to the field once it is clicked, not from the moment the screen appears.
    field_->setFocusPolicy(Qt::ClickFocus);
    // The transparent background lets the painted fill show through the edit.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; }")
                              .arg(ColorPalette::primaryText().name()));
    connect(field_, &QLineEdit::textChanged, this, &SearchField::textChanged);
}

QString SearchField::text() const { return field_->text(); }
void SearchField::setText(const QString& text) { field_->setText(text); }

QSize SearchField::sizeHint() const
{
    const double symbol = Symbols::size(look_.symbolSize).width();
    // The height is the taller of the symbol and one text line, plus padding on both sides; the
    // width reserves 80 for text.
    const double h = look_.padV + std::max(symbol, Painting::lineHeight(look_.font)) + look_.padV;
    return {static_cast<int>(std::ceil(look_.padH + symbol + look_.spacing + kMinTextWidth + look_.padH)),
            static_cast<int>(std::ceil(h))};
}

// Tying the minimum to the hint keeps room for the symbol and 80 of text, while the Expanding
// policy still lets the field grow wider.
QSize SearchField::minimumSizeHint() const { return sizeHint(); }

void SearchField::resizeEvent(QResizeEvent*)
{
    const double x = look_.padH + Symbols::size(look_.symbolSize).width() + look_.spacing;
    const double h = Painting::lineHeight(look_.font);
    // The width is clamped at zero for the case where the widget is narrower than the symbol and
    // paddings together.
    field_->setGeometry(QRectF(x, (height() - h) / 2, std::max(0.0, width() - look_.padH - x), h).toAlignedRect());
}

// Clicks on the padding or the symbol focus the edit as well; ClickFocus on the edit alone reacts
// only to clicks on the edit itself.
void SearchField::mousePressEvent(QMouseEvent*) { field_->setFocus(Qt::MouseFocusReason); }

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), look_.radius), look_.fill);
    const double symbol = Symbols::size(look_.symbolSize).width();
    Symbols::paint(p, {look_.padH + symbol / 2, height() / 2.0}, kSymbol, look_.symbolSize, look_.symbolColor);
}
