/*
 * Builds the widgets the settings tabs are assembled from: a painted rounded Panel that holds a
 * vertical layout, a ToggleRow that mirrors a BoolBinding into a ToggleSwitch, and free functions
 * that combine labels, painted views and painted buttons into headers, cards, rows, badges and
 * chips. Most builders return widgets with no parent, and the layout they are added to places
 * them. row() is the shared horizontal combinator behind sectionHeader and stepRow. The painted
 * pieces call their std::function inputs on every paint, so callers must trigger a repaint when
 * that state changes. labelButton's hint size is computed once through fitLabelButton, which uses
 * the same labelSize helper as the painter, so the measured size and the drawn size agree.
 */
#include "settings/SettingsComponents.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/PaintedView.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SymbolView.h"
#include "kit/SystemColors.h"
#include "kit/ToggleSwitch.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

using SystemColors::opacity;

namespace SettingsComponents {

Panel::Panel(const Style& style, QWidget* parent) : QWidget(parent), style_(style)
{
    column_ = new QVBoxLayout(this);
    // The same Style padding applies to all four sides, and Style spacing separates the stacked
    // items.
    column_->setContentsMargins(style.padding, style.padding, style.padding, style.padding);
    column_->setSpacing(style.spacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The fill and the 1-wide outline use one path built from this rect, so the outline traces the
    // filled edge exactly.
    const QRectF r = Shapes::strokeRect(QRectF(rect()), 1);
    const QPainterPath shape = Shapes::continuousRoundedRect(r, style_.radius);
    p.fillPath(shape, style_.fill);
    p.setPen(QPen(style_.outline, 1));
    p.drawPath(shape);
}

// toggle_ is created with no parent and is reparented to this row when the layout adds it.
ToggleRow::ToggleRow(QWidget* label, const QColor& tint, BoolBinding isOn, QWidget* parent)
    : QWidget(parent), isOn_(std::move(isOn)), toggle_(new ToggleSwitch(ToggleSwitch::ControlSize::Regular, tint))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a label, the stretch pushes the switch to the trailing end. Without one, the row is
    // fixed-size so it does not grow around the lone switch.
    if (label) {
        layout->addWidget(label);
        layout->addStretch(1);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    layout->addWidget(toggle_, 0, Qt::AlignVCenter);
    // A flip writes the binding and then refresh() reads it back, so the switch shows what get()
    // returns after set(), even if set() stored something else.
    connect(toggle_, &ToggleSwitch::toggleRequested, this, [this](bool on) {
        isOn_.set(on);
        refresh();
    });
    // Shows the bound value before any user interaction.
    refresh();
}

void ToggleRow::refresh() { toggle_->setOn(isOn_.get()); }

QWidget* sectionHeader(const QString& title, const QString& icon, const QColor& color)
{
    // The nullptr item becomes a stretch in row(), which keeps the symbol and title packed at the
    // leading end, 8 apart.
    return row({new SymbolView(icon, 14, color),
                plainLabel(title, AppFonts::font(18, QFont::Bold), ColorPalette::primaryText()), nullptr},
               8);
}

ToggleRow* settingsToggle(const QString& title, const QString& subtitle, BoolBinding isOn)
{
    return new ToggleRow(titleColumn(title, subtitle), SystemColors::blue(), std::move(isOn));
}

QWidget* settingsDivider()
{
    // The view is 1 high. The gradient is transparent at both ends and brightest (white at 0.04)
    // in the middle.
    return new PaintedView(QSize(0, 1), [](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.5, opacity(Qt::white, 0.04));
        g.setColorAt(1, Qt::transparent);
        p.fillRect(r, g);
    });
}

QWidget* stepRow(int number, const QString& text)
{
    // The number is captured by value and drawn centred in the 20×20 green circle.
    auto* badge = new PaintedView(QSize(20, 20), [number](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(opacity(SystemColors::green(), 0.5));
        p.drawEllipse(r);
        p.setFont(AppFonts::font(10, QFont::Bold));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QString::number(number));
    });
    return row({badge, plainLabel(text, AppFonts::font(12), ColorPalette::secondaryText()), nullptr}, 10);
}

Panel* settingsCard(const QList<QWidget*>& content)
{
    // Style is aggregate-initialised in field order: radius 10, the dark fill, the white outline
    // at 0.05, padding 16, spacing 14.
    auto* card = new Panel({10, QColor::fromRgbF(0.08f, 0.08f, 0.12f), opacity(Qt::white, 0.05), 16, 14});
    // Adding an item to the card's column reparents it to the card.
    for (QWidget* item : content) card->column()->addWidget(item);
    return card;
}

QLabel* descriptionLine(const QString& text)
{
    QLabel* label = plainLabel(text, AppFonts::font(12), ColorPalette::subtleText());
    label->setWordWrap(true);
    // The 4 bottom margin adds space between the description and the next item.
    label->setContentsMargins(0, 0, 0, 4);
    return label;
}

QWidget* titleColumn(const QString& title, const QString& subtitle)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(plainLabel(title, AppFonts::font(13, QFont::Medium), ColorPalette::primaryText()));
    QLabel* sub = plainLabel(subtitle, AppFonts::font(10), opacity(ColorPalette::subtleText(), 0.6));
    // The name lets other code find the subtitle label, for example with findChild.
    sub->setObjectName(QStringLiteral("subtitle"));
    layout->addWidget(sub);
    return column;
}

QWidget* badge(std::function<QString()> icon, std::function<QColor()> color, double symbolPoints, BadgeShape shape)
{
    // [=] copies icon, color, symbolPoints and shape into the painter. color() is called once per
    // paint so the background and the symbol use the same colour.
    return new PaintedView(QSize(36, 36), [=](QPainter& p, const QRectF& r) {
        const QColor c = color();
        if (shape == BadgeShape::circle) {
            p.setPen(Qt::NoPen);
            p.setBrush(opacity(c, 0.1));
            p.drawEllipse(r);
        } else {
            p.fillPath(Shapes::continuousRoundedRect(r, 8), opacity(c, 0.1));
        }
        Symbols::paint(p, r.center(), icon(), symbolPoints, c);
    });
}

QWidget* row(const QList<QWidget*>& items, int spacing)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        // A null item becomes a stretch with factor 1. Several nulls share the spare width
        // equally.
        if (item) layout->addWidget(item, 0, Qt::AlignVCenter);
        else layout->addStretch(1);
    }
    return holder;
}

namespace {
// When a symbol is present, width = text advance + symbol width + gap and height = the larger of
// the two heights. For example, text 50 wide, a symbol 12 wide and gap 6 give 68.
QSizeF labelSize(const QString& text, const ButtonLook& look)
{
    const QFontMetricsF metrics(look.font);
    double w = metrics.horizontalAdvance(text);
    double h = metrics.height();
    if (!look.symbol.isEmpty()) {
        const QSizeF symbol = Symbols::size(look.symbolPoints);
        w += symbol.width() + look.gap;
        h = std::max(h, symbol.height());
    }
    return {w, h};
}
}  // namespace

void fitLabelButton(PaintedButton* button, const ButtonLook& look)
{
    const QSizeF label = labelSize(button->text(), look);
    // Hint = label size plus padding on both sides, rounded up. For example, a 68×15.2 label with
    // padH 12 and padV 6 gives 92×28.
    button->setHintSize(QSize(int(std::ceil(label.width() + 2 * look.padH)), int(std::ceil(label.height() + 2 * look.padV))));
}

PaintedButton* labelButton(const QString& text, std::function<ButtonLook()> look, std::function<void()> action)
{
    // The button starts with an empty size and an empty painter. setPainter replaces the painter,
    // and fitLabelButton below sets the real size.
    auto* button = new PaintedButton(QSize(), {}, std::move(action));
    button->setText(text);
    // look() and the button's text are read on every paint, so a look change repaints correctly
    // but does not resize the button.
    button->setPainter([button, look](QPainter& p, const QRectF& r, PaintedButton::State state) {
        const ButtonLook l = look();
        // Disabled takes precedence over pressed: a disabled button stays at 0.4 even while
        // pressed.
        if (!button->isEnabled()) p.setOpacity(0.4);
        else if (state.pressed) p.setOpacity(0.7);
        const QRectF frame = Shapes::strokeRect(r, 1);
        const QPainterPath shape = l.radius < 0 ? Shapes::capsule(frame) : Shapes::continuousRoundedRect(frame, l.radius);
        p.fillPath(shape, l.fill);
        // The outline is skipped while it is fully transparent, which is the ButtonLook default.
        if (l.outline.alpha() > 0) {
            p.setPen(QPen(l.outline, 1));
            p.drawPath(shape);
        }
        const QSizeF label = labelSize(button->text(), l);
        // The symbol-plus-text block is centred: x starts half the labelSize width left of centre,
        // the symbol is centred at x + side/2, and the text starts after side + gap, left-aligned.
        double x = r.center().x() - label.width() / 2;
        if (!l.symbol.isEmpty()) {
            const double side = Symbols::size(l.symbolPoints).width();
            Symbols::paint(p, QPointF(x + side / 2, r.center().y()), l.symbol, l.symbolPoints, l.textColor);
            x += side + l.gap;
        }
        p.setFont(l.font);
        p.setPen(l.textColor);
        p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, button->text());
    });
    // Initial size only. Later text or look changes need another fitLabelButton call.
    fitLabelButton(button, look());
    return button;
}

PaintedButton* presetChip(const QString& label, const QColor& tint, std::function<bool()> isSelected,
                          std::function<void()> action)
{
    // Sized for the bold label, so selecting a chip never moves its neighbours.
    const QFontMetricsF metrics(AppFonts::font(10, QFont::Bold));
    // Width = bold label advance + 20 (10 per side), height = line height + 8, both rounded up.
    const QSize size(static_cast<int>(std::ceil(metrics.horizontalAdvance(label) + 20)),
                     static_cast<int>(std::ceil(metrics.height() + 8)));
    auto paint = [label, tint, isSelected](QPainter& p, const QRectF& r, PaintedButton::State state) {
        const bool selected = isSelected();
        if (state.pressed) p.setOpacity(0.7);
        const QPainterPath shape = Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 5);
        p.fillPath(shape, selected ? opacity(tint, 0.15) : opacity(Qt::white, 0.04));
        if (selected) {
            p.setPen(QPen(opacity(tint, 0.3), 1));
            p.drawPath(shape);
        }
        // The weight switches between Bold and Medium. Because the size was measured in bold, the
        // medium label also fits when centred.
        p.setFont(AppFonts::font(10, selected ? QFont::Bold : QFont::Medium));
        p.setPen(selected ? tint : opacity(ColorPalette::subtleText(), 0.5));
        p.drawText(r, Qt::AlignCenter, label);
    };
    auto* chip = new PaintedButton(size, paint, std::move(action));
    chip->setText(label);
    return chip;
}

}  // namespace SettingsComponents
