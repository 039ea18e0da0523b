// A small dot and a word in one colour, for the scanner's toolbars: while a scan runs, "Scanning..."
// with an accent dot pulsing between 0.7 and 1.3 of its size, or "Paused" with a resting warning
// dot; on a finished scan, the green "Completed" mark (which does not pulse).
#pragma once

#include <QColor>
#include <QWidget>

class AnimatedValue;

class ScanStatusIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kScanning = "Scanning...";
    static constexpr const char* kPaused = "Paused";
    static constexpr const char* kCompleted = "Completed";

    enum class Kind { running, completed };
    explicit ScanStatusIndicator(Kind kind, QWidget* parent = nullptr);

    void setPaused(bool paused);
    bool isPaused() const { return paused_; }
    QString text() const;
    QColor dotColor() const;
    QColor textColor() const;
    double dotScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void pulse();

    Kind kind_;
    bool paused_ = false;
    bool shown_ = false;
    AnimatedValue* scale_;
};
