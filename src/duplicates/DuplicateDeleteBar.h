// The bar under the duplicate groups while copies are ticked: how many, "Clear", and the delete
// button that opens the confirmation. Shows the count the screen sets; reports clicks. Owned by
// DuplicateView.
#pragma once

#include <QWidget>

class TintedButton;

class DuplicateDeleteBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCountFormat = QStringLiteral("%1 files selected for deletion");
    static inline const QString kClearLabel = QStringLiteral("Clear");
    static inline const QString kDeleteFormat = QStringLiteral("Delete %1 Duplicates");
    static inline const QString kDeleteSymbol = QStringLiteral("trash");

    explicit DuplicateDeleteBar(QWidget* parent = nullptr);

    void setCount(qsizetype count);
    QString countText() const { return kCountFormat.arg(count_); }
    TintedButton* clearButton() const { return clear_; }
    TintedButton* deleteButton() const { return delete_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void clearRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    qsizetype count_ = 0;
    TintedButton* clear_;
    TintedButton* delete_;
};
