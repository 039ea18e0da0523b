// The bar under the large-files list: while files are selected, how many and their total size, and
// "Move to Trash", which turns into the mini spinner and "Moving to Trash..." while a move runs.
// With nothing selected it keeps its place and shows nothing. Owned by LargeFilesView.
#pragma once

#include <QWidget>
#include <cstdint>

class TintedButton;

class LargeFilesBottomBar : public QWidget {
    Q_OBJECT
public:
    // "%1" the count, "%2" the total size.
    static inline const QString kSummaryFormat = QStringLiteral("%1 selected · %2");
    static inline const QString kMoveLabel = QStringLiteral("Move to Trash");
    static inline const QString kMovingLabel = QStringLiteral("Moving to Trash...");
    static inline const QString kMoveSymbol = QStringLiteral("trash");

    explicit LargeFilesBottomBar(QWidget* parent = nullptr);

    void setState(qsizetype selected, uint64_t selectedBytes, bool deleting);
    // Empty while nothing is selected.
    QString summary() const;
    TintedButton* moveButton() const { return move_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void moveRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    qsizetype selected_ = 0;
    uint64_t bytes_ = 0;
    TintedButton* move_;
};
