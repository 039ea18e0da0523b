// The question before traces are removed for good: a dimmed backdrop and a card with the shield,
// "Remove <n> Privacy Traces?", the warning and two stacked buttons. A click on the backdrop or
// "Cancel" calls onCancel, "Remove Permanently" onConfirm; the card swallows other clicks. The
// screen creates and removes it.
#pragma once

#include <QWidget>
#include <functional>

class PrivacyConfirmOverlay : public QWidget {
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
    QRectF cardRect() const;
    QRectF confirmRect() const;
    QRectF cancelRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Target { none, backdrop, card, confirm, cancel };
    Target targetAt(const QPointF& pos) const;
    double messageHeight() const;

    QString title_;
    std::function<void()> onConfirm_;
    std::function<void()> onCancel_;
    Target pressed_ = Target::none;
};
