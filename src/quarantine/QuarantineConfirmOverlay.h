// The modal card that asks before an operation on the whole quarantine: over the dimmed screen, a
// card with a symbol, a title, a message and "Cancel" beside the confirm button. The screen creates
// it, keeps its message current and removes it.
#pragma once

#include "kit/ConfirmCardOverlay.h"

class QuarantineConfirmOverlay : public ConfirmCardOverlay {
    Q_OBJECT
public:
    static inline const QString kCancelTitle = QStringLiteral("Cancel");
    static constexpr double kMaxCardWidth = 340;

    QuarantineConfirmOverlay(const QString& icon, const QColor& iconColor, const QString& title, const QString& message,
                             const QString& confirmLabel, const QColor& confirmColor, std::function<void()> onConfirm,
                             std::function<void()> onCancel, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    const QString& icon() const { return icon_; }
    const QColor& iconColor() const { return iconColor_; }
    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    const QString& confirmLabel() const { return confirmLabel_; }
    const QColor& confirmColor() const { return confirmColor_; }

protected:
    void paintEvent(QPaintEvent*) override;
    Layout layout() const override;

private:
    double messageHeight() const;
    static QSizeF buttonSize(const QString& label);

    QString icon_;
    QColor iconColor_;
    QString title_;
    QString message_;
    QString confirmLabel_;
    QColor confirmColor_;
};
