// What the duplicates screen shows while a scan runs: a large indigo spinner, "Scanning for
// Duplicates..." and the service's progress line, which cross-fades to each new text. No buttons:
// nothing can be started or stopped here. Owned by DuplicateView.
#pragma once

#include <QWidget>

class AnimatedValue;
class SpinnerView;

class DuplicateScanningView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Scanning for Duplicates...");
    static constexpr double kSpacing = 20, kSpinnerScale = 1.5;

    explicit DuplicateScanningView(QWidget* parent = nullptr);

    void setProgress(const QString& progress);
    const QString& progress() const { return progress_; }
    SpinnerView* spinner() const { return spinner_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double contentHeight() const;

    SpinnerView* spinner_;
    QString progress_, previous_;
    AnimatedValue* change_;  // 0 the previous text … 1 the current one
};
