/*
 * Sets up the card's padded content layout and paints a rounded fill and hairline whose colours
 * are blended between a plain white look and a tinted look by the current emphasis level. setTint
 * repaints only on a real change; setEmphasized passes the new state, the card and the emphasis
 * motion to the EasedFlag. paintEvent reads fillColor and borderColor on each paint, so an eased
 * change draws the blended colours frame by frame.
 */
#include "kit/ModuleCard.h"

#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// The two looks: fill and outline of white (plain) or of the tint (emphasized), at these opacities.
constexpr double kPlainFill = 0.03, kPlainBorder = 0.06;
constexpr double kEmphasizedFill = 0.06, kEmphasizedBorder = 0.25;
}  // namespace

ModuleCard::ModuleCard(std::optional<QColor> tint, bool emphasized, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), tint_(std::move(tint)), emphasis_(emphasized)
{
    layout_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout_->setSpacing(8);
}

void ModuleCard::setTint(std::optional<QColor> tint)
{
    // Two equal tints, or two empty ones, skip the repaint.
    if (tint == tint_) return;
    tint_ = std::move(tint);
    update();
}

void ModuleCard::setEmphasized(bool emphasized, bool animated)
{
    emphasis_.set(emphasized, this, emphasisMotion(), animated);
}

// Without a tint the emphasized look is still white, only at higher opacities (fill 0.03 to 0.06,
// border 0.06 to 0.25).
QColor ModuleCard::emphasizedTint() const { return tint_.value_or(QColor(Qt::white)); }

QColor ModuleCard::fillColor() const
{
    // At emphasis 0 this is the plain colour, at 1 the emphasized one.
    return EasedFlag::between(SystemColors::opacity(Qt::white, kPlainFill),
                              SystemColors::opacity(emphasizedTint(), kEmphasizedFill), emphasis());
}

QColor ModuleCard::borderColor() const
{
    return EasedFlag::between(SystemColors::opacity(Qt::white, kPlainBorder),
                              SystemColors::opacity(emphasizedTint(), kEmphasizedBorder), emphasis());
}

void ModuleCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(Shapes::continuousRoundedRect(r, kCornerRadius), fillColor());
    // The stroke is centred on the outline; its outer half is kept inside the widget.
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), kCornerRadius - 0.5));
}

// The card has no parent here; the caller must place it. A null content gives an empty padded
// card.
ModuleCard* moduleCard(QWidget* content, std::optional<QColor> tint, bool emphasized)
{
    auto* card = new ModuleCard(std::move(tint), emphasized);
    if (content) card->contentLayout()->addWidget(content);
    return card;
}
