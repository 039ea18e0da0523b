// The card-like row shown while a batch runs: spinner, "label N of M…", the bytes handled so far
// and a thin gradient bar filling with the share of items done (at least 4 wide, not capped at
// the track). Changes of `completed` spring the bar and roll the changed digits. The caller sets
// new numbers as the batch proceeds; the screen owns it.
#pragma once

#include "kit/AnimatedValue.h"
#include "kit/NumericTextRoll.h"

#include <QColor>
#include <QWidget>
#include <cstdint>

class OperationProgressBar : public QWidget {
    Q_OBJECT
public:
    OperationProgressBar(const QString& label, int64_t completed, int64_t total, uint64_t bytesProcessed,
                         const QColor& tint, QWidget* parent = nullptr);

    void setProgress(const QString& label, int64_t completed, int64_t total, uint64_t bytesProcessed);
    void setTint(const QColor& tint);

    // "label completed of total…"
    static QString statusText(const QString& label, int64_t completed, int64_t total);
    // completed ÷ total when total ≥ 1, else 0; not capped at 1.
    static double fraction(int64_t completed, int64_t total);
    // The fill's width in a bar `areaWidth` wide: never below 4.
    static double fillWidth(double areaWidth, int64_t completed, int64_t total);
    static constexpr double kMinimumFill = 4.0;

    QString statusText() const { return status_->text(); }
    QString byteText() const { return bytes_->text(); }
    // The fraction the bar shows now (moving towards the current fraction while springing).
    double shownFraction() const { return fraction_->value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    double rowHeight() const;

    QString label_;
    int64_t completed_, total_;
    uint64_t bytesProcessed_;
    QColor tint_;
    NumericTextRoll* status_;
    NumericTextRoll* bytes_;
    AnimatedValue* fraction_;
    AnimatedValue* spin_;
};
