// What the large-files screen shows when a scan found nothing above the threshold: a faint check,
// "No files above" the threshold, and the hint that a lower chip rescans. Owned by LargeFilesView,
// which sets the threshold text.
#pragma once

#include <QWidget>

class LargeFilesNoResultsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSymbol = QStringLiteral("checkmark.circle");
    static inline const QString kTitlePrefix = QStringLiteral("No files above ");
    static inline const QString kHint = QStringLiteral("Pick a lower threshold above — it rescans automatically.");
    static constexpr double kSpacing = 12, kSymbolSize = 40;

    explicit LargeFilesNoResultsView(QWidget* parent = nullptr);

    void setThresholdText(const QString& text);
    QString title() const { return kTitlePrefix + threshold_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString threshold_;
};
