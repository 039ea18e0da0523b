// The confirmation before selected photos go to the quarantine: a dark backdrop over the screen and
// a card with the symbol, "Remove <count> Photos?", the purge period, "Move to Quarantine" and
// "Cancel" stacked full width. Reports the choice only: a click on the backdrop or "Cancel" calls
// onCancel, the confirm button onConfirm. The screen creates it and removes it.
#pragma once

#include <QWidget>
#include <functional>

class AnimatedValue;

class SimilarPhotosConfirmOverlay : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSymbol = QStringLiteral("photo.badge.arrow.down.fill");
    static inline const QString kTitleFormat = QStringLiteral("Remove %1 Photos?");
    static inline const QString kMessageFormat = QStringLiteral("Selected photos move to Quarantine — restore within %1 days.");
    static inline const QString kConfirmLabel = QStringLiteral("Move to Quarantine");
    static inline const QString kCancelLabel = QStringLiteral("Cancel");
    static constexpr double kCardWidth = 320;

    SimilarPhotosConfirmOverlay(qsizetype count, std::function<void()> onConfirm, std::function<void()> onCancel,
                                QWidget* parent = nullptr);

    QString title() const { return kTitleFormat.arg(count_); }
    // With the purge period as the store uses it, read each time the card is drawn.
    QString message() const;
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
    double buttonHeight() const;

    qsizetype count_;
    AnimatedValue* presence_;  // fades the whole overlay in
    std::function<void()> onConfirm_, onCancel_;
    Target pressed_ = Target::none;
};
