// The bar under the Similar Photos results: how many photos are selected and their size (or the
// hint), "Clear", and the remove button that opens the confirmation. Shows what the screen sets;
// reports clicks. Owned by the screen.
#pragma once

#include <QWidget>
#include <cstdint>

class SimilarPhotosBottomBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHint = QStringLiteral("Select copies to remove, or use Keep Best");
    static inline const QString kSelectedFormat = QStringLiteral("%1 selected · %2");
    static inline const QString kClearLabel = QStringLiteral("Clear");
    static inline const QString kRemoveFormat = QStringLiteral("Remove %1");
    static inline const QString kRemoveSymbol = QStringLiteral("trash");

    explicit SimilarPhotosBottomBar(QWidget* parent = nullptr);

    void setSelection(qsizetype count, uint64_t bytes);
    QString statusText() const;
    QString removeText() const { return kRemoveFormat.arg(count_); }
    bool showsClear() const { return count_ > 0; }
    bool canRemove() const { return count_ > 0; }
    QRectF clearRect() const;
    QRectF removeRect() const;

    QSize sizeHint() const override;

signals:
    void clearRequested();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    enum class Target { none, clear, remove };
    Target targetAt(const QPointF& pos) const;

    qsizetype count_ = 0;
    uint64_t bytes_ = 0;
    Target pressed_ = Target::none;
};
