// The modal card that asks before an operation on the whole quarantine: a dimmed backdrop over the
// screen and a card with a symbol, a title, a message and "Cancel" beside the confirm button. It
// only reports the choice: "Cancel" and a click on the backdrop call onCancel, the confirm button
// onConfirm; the card itself swallows clicks. The screen creates it, keeps its message current and
// removes it.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QuarantineConfirmOverlay : public QWidget {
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

    // Geometry in this widget, for hit tests and pictures.
    QRectF cardRect() const;
    QRectF cancelButtonRect() const;
    QRectF confirmButtonRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followParent();
    enum class Target { none, backdrop, card, cancel, confirm };
    Target targetAt(const QPointF& pos) const;
    double cardWidth() const;
    double messageHeight() const;
    QSizeF buttonSize(const QString& label) const;

    QString icon_;
    QColor iconColor_;
    QString title_;
    QString message_;
    QString confirmLabel_;
    QColor confirmColor_;
    std::function<void()> onConfirm_;
    std::function<void()> onCancel_;
    Target pressed_ = Target::none;
};
