// The strip above the Smart Clean results: while a scan runs, a spinner, "Analyzing your
// system..." and Stop; after it, how much junk was found and a rescan button (disabled while a
// cleanup runs). Owned by CleanerView, which sets its state.
#pragma once

#include <QWidget>
#include <functional>

class AnimatedValue;
class CleanerPaintedButton;

class CleanerStatusStrip : public QWidget {
    Q_OBJECT
public:
    static inline const QString kScanningText = QStringLiteral("Analyzing your system...");
    static inline const QString kFoundSuffix = QStringLiteral(" of junk found");
    static inline const QString kStopLabel = QStringLiteral("Stop");

    CleanerStatusStrip(std::function<void()> onStop, std::function<void()> onRescan, QWidget* parent = nullptr);

    // `totalText` is the formatted size of everything found.
    void setState(bool scanning, const QString& totalText, bool cleaning);
    QString text() const;
    bool isScanning() const { return scanning_; }
    CleanerPaintedButton* stopButton() const { return stop_; }
    CleanerPaintedButton* rescanButton() const { return rescan_; }
    // Shows a chosen moment of the spinner's turn (pictures).
    void freezeSpinner(double phase);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void syncSpinner();

    bool scanning_ = false;
    QString totalText_;
    bool frozen_ = false;
    AnimatedValue* spin_;
    CleanerPaintedButton* stop_;
    CleanerPaintedButton* rescan_;
};
