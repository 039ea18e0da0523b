// A confirmation card whose content stands above one row of two buttons, "Cancel" on the left and
// the confirm button on the right, centred as one row at the card's foot; the card is centred in
// the screen's contents rectangle. Subclasses size and paint the content and give the buttons'
// sizes and looks; the screen creates and removes the overlay.
#pragma once

#include "kit/ModalCardOverlay.h"

#include <QFont>

class ConfirmCardOverlay : public ModalCardOverlay {
    Q_OBJECT
public:
    QRectF cardRect() const override;
    QRectF cancelButtonRect() const override;
    QRectF confirmButtonRect() const override;

protected:
    struct Layout {
        double cardWidth;
        // What stands above the buttons, the card's top pad and the spacing down to them included.
        double contentHeight;
        QSizeF cancel, confirm;
        double gap;  // between the buttons
        double pad;  // below them, to the card's edge
    };
    struct Button {
        const QString& label;
        QFont font;
        QColor text, fill;
        double radius;
    };

    ConfirmCardOverlay(std::function<void()> onConfirm, std::function<void()> onCancel, QWidget* parent);

    virtual Layout layout() const = 0;
    // Both buttons at their places, the held one dimmed as the platform's plain buttons are.
    void paintButtons(QPainter& painter, const Button& cancel, const Button& confirm) const;
};
