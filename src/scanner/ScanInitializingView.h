// The chart area of a scan that has not reported a tree yet: a turning accent arc over a faint
// ring (one turn each 1.5 s) above "Initializing scan...". Starts turning when shown.
#pragma once

#include <QWidget>

class AnimatedValue;

class ScanInitializingView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kText = "Initializing scan...";
    explicit ScanInitializingView(QWidget* parent = nullptr);

    double rotation() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    AnimatedValue* rotation_;  // degrees
};
