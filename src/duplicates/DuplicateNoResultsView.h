// What the duplicates screen shows after a scan, or a removal, left no group: a green check, "No
// Duplicates Found!", how long the scan took and "Scan Again". Owned by DuplicateView, which gives
// the button's action and the scan time.
#pragma once

#include <QWidget>
#include <functional>

class TintedButton;

class DuplicateNoResultsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSymbol = QStringLiteral("checkmark.circle.fill");
    static inline const QString kTitle = QStringLiteral("No Duplicates Found!");
    static inline const QString kFirstLine = QStringLiteral("Your files are clean — no duplicate files detected.");
    // "%1" the scan time in seconds with one decimal.
    static inline const QString kScannedInFormat = QStringLiteral("Scanned in %1s");
    static inline const QString kScanAgainLabel = QStringLiteral("Scan Again");
    static constexpr double kSpacing = 16, kSymbolSize = 48;

    explicit DuplicateNoResultsView(std::function<void()> onScanAgain, QWidget* parent = nullptr);

    void setScanTime(double seconds);
    // Both lines, joined by a line feed.
    QString message() const;
    TintedButton* scanAgainButton() const { return scanAgain_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double contentHeight() const;
    double messageHeight() const;

    double scanTime_ = 0;
    TintedButton* scanAgain_;
};
