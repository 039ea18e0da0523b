// The card both snapshot deletion questions share: a dimmed backdrop and a card with the danger
// symbol in a circle, a title, an optional question, a warning and two stacked buttons (the danger
// action over "Cancel"). Every way out first closes the card (onClose); the action then runs onConfirm.
// SnapshotDeleteConfirm and SnapshotDeleteAllConfirm fill in the texts; the snapshots screen owns it.
#pragma once

#include "kit/ModalCardOverlay.h"

class SnapshotConfirmOverlay : public ModalCardOverlay {
    Q_OBJECT
public:
    static inline const QString kCancelLabel = QStringLiteral("Cancel");
    static constexpr double kCardWidth = 340;

    struct Content {
        QString symbol;
        QString title;
        QString question;  // empty: no question line
        QString warning;
        QString actionLabel;
    };

    const Content& content() const { return content_; }
    QRectF cardRect() const override;
    QRectF confirmButtonRect() const override;
    QRectF cancelButtonRect() const override;

    // Fades the card out and deletes it (the overlay's leaving transition).
    void dismiss();

protected:
    SnapshotConfirmOverlay(Content content, std::function<void()> onClose, std::function<void()> onConfirm,
                           QWidget* parent);
    void paintEvent(QPaintEvent*) override;

private:
    double textHeight(const QString& text, const QFont& font) const;

    Content content_;
};
