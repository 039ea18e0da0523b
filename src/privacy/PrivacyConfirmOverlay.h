// The question before traces are removed for good: over the dimmed screen, a card with the shield,
// "Remove <n> Privacy Traces?", the warning and two stacked buttons ("Remove Permanently" confirms).
// The screen creates and removes it.
#pragma once

#include "kit/ModalCardOverlay.h"

class PrivacyConfirmOverlay : public ModalCardOverlay {
    Q_OBJECT
public:
    static inline const QString kMessage =
        QStringLiteral("This deletes the selected traces permanently — they cannot be restored.");
    static inline const QString kConfirmLabel = QStringLiteral("Remove Permanently");
    static inline const QString kCancelLabel = QStringLiteral("Cancel");
    static constexpr double kCardWidth = 320;
    static QString title(int count);

    PrivacyConfirmOverlay(int count, std::function<void()> onConfirm, std::function<void()> onCancel,
                          QWidget* parent = nullptr);

    const QString& titleText() const { return title_; }
    QRectF cardRect() const override;
    QRectF confirmButtonRect() const override;
    QRectF cancelButtonRect() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double messageHeight() const;

    QString title_;
};
