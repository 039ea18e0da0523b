// The question before a Clean Mode session locks input: over the dimmed screen, a card with the
// lock badge, "Activate Cleaning Mode?", how to get out again and "Cancel" / "Activate". A click
// on the backdrop cancels too. The Clean Mode screen creates and removes it.
#pragma once

#include "kit/ModalCardOverlay.h"

class CleaningActivateConfirmOverlay : public ModalCardOverlay {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Activate Cleaning Mode?");
    static inline const QString kCancelLabel = QStringLiteral("Cancel");
    static inline const QString kActivateLabel = QStringLiteral("Activate");
    static constexpr double kMaxCardWidth = 360;

    // `message` names the key and hold time that will really unlock.
    CleaningActivateConfirmOverlay(const QString& message, std::function<void()> onCancel,
                                   std::function<void()> onActivate, QWidget* parent = nullptr);

    const QString& message() const { return message_; }
    QRectF cardRect() const override;
    QRectF confirmButtonRect() const override;
    QRectF cancelButtonRect() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList messageLines() const;
    QSizeF buttonSize(const QString& label) const;

    QString message_;
};
