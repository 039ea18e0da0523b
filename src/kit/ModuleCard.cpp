#include "kit/ModuleCard.h"

#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QPainter>
#include <QVBoxLayout>

ModuleCard::ModuleCard(std::optional<QColor> tint, bool emphasized, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), tint_(std::move(tint)), emphasized_(emphasized)
{
    layout_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout_->setSpacing(8);
}

void ModuleCard::setTint(std::optional<QColor> tint)
{
    tint_ = std::move(tint);
    update();
}

void ModuleCard::setEmphasized(bool emphasized)
{
    emphasized_ = emphasized;
    update();
}

QColor ModuleCard::fillColor() const
{
    if (!emphasized_) return SystemColors::opacity(Qt::white, 0.03);
    return SystemColors::opacity(tint_.value_or(QColor(Qt::white)), 0.06);
}

QColor ModuleCard::borderColor() const
{
    if (!emphasized_) return SystemColors::opacity(Qt::white, 0.06);
    return SystemColors::opacity(tint_.value_or(QColor(Qt::white)), 0.25);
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

ModuleCard* moduleCard(QWidget* content, std::optional<QColor> tint, bool emphasized)
{
    auto* card = new ModuleCard(std::move(tint), emphasized);
    if (content) card->contentLayout()->addWidget(content);
    return card;
}
