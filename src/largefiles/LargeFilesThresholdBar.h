// The row under the large-files header: "Larger than", one chip per size threshold (the active one
// orange; all disabled while a scan runs) and, once a scan found files, how long it took. Shows what
// the screen sets and reports the chip chosen. Owned by LargeFilesView.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class TintedButton;

class LargeFilesThresholdBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLabel = QStringLiteral("Larger than");
    // "%1" the seconds with one decimal.
    static inline const QString kScanTimeFormat = QStringLiteral("scanned in %1s");

    explicit LargeFilesThresholdBar(QWidget* parent = nullptr);

    // `scanTime` absent: no time shown.
    void setState(int64_t activeMegabytes, bool scanning, std::optional<double> scanTime);
    const std::vector<TintedButton*>& chips() const { return chips_; }
    QString scanTimeText() const { return scanTime_ ? kScanTimeFormat.arg(*scanTime_, 0, 'f', 1) : QString(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void thresholdChosen(int64_t megabytes);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    std::vector<TintedButton*> chips_;
    std::optional<double> scanTime_;
};
