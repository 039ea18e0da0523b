/*
 * Derives the card and both button rectangles from the subclass's layout(), recomputing them on
 * each call, and paints the two buttons with the pressed one dimmed.
 */
#include "kit/ConfirmCardOverlay.h"

#include "kit/Painting.h"
#include "kit/Shapes.h"

#include <QPainter>

ConfirmCardOverlay::ConfirmCardOverlay(std::function<void()> onConfirm, std::function<void()> onCancel, QWidget* parent)
    : ModalCardOverlay(std::move(onConfirm), std::move(onCancel), parent)
{
}

QRectF ConfirmCardOverlay::cardRect() const
{
    const Layout l = layout();
    // Only the cancel button's height counts, so both buttons should share it; content 120, button
    // 44 and pad 20 give a card 184 high.
    const double h = l.contentHeight + l.cancel.height() + l.pad;
    const QRectF area(contentsRect());
    // Centred in both directions on the contents rectangle.
    return {area.center().x() - l.cardWidth / 2, area.center().y() - h / 2, l.cardWidth, h};
}

QRectF ConfirmCardOverlay::cancelButtonRect() const
{
    const Layout l = layout();
    return buttonRow(cardRect(), l.cancel, l.confirm, l.gap, l.pad).first;
}

QRectF ConfirmCardOverlay::confirmButtonRect() const
{
    const Layout l = layout();
    return buttonRow(cardRect(), l.cancel, l.confirm, l.gap, l.pad).second;
}

void ConfirmCardOverlay::paintButtons(QPainter& p, const Button& cancel, const Button& confirm) const
{
    const struct {
        QRectF rect;
        const Button& look;
        Target target;
    } buttons[] = {{cancelButtonRect(), cancel, Target::cancel}, {confirmButtonRect(), confirm, Target::confirm}};
    for (const auto& b : buttons) {
        p.save();
        // save/restore keeps this opacity from reaching the next button.
        if (pressed() == b.target) p.setOpacity(Painting::kPressedOpacity);
        p.fillPath(Shapes::continuousRoundedRect(b.rect, b.look.radius), b.look.fill);
        Painting::text(p, b.rect, b.look.label, b.look.font, b.look.text, Qt::AlignCenter);
        p.restore();
    }
}
