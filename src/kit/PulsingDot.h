// A 12-pt activity light: a small dot with a glow inside a faint halo, breathing from dim to
// bright and back (1 s each way) from the moment it is shown for as long as it exists. Owned by
// the row that shows it; the caller stops it by removing it.
#pragma once

#include "kit/AnimatedValue.h"

#include <QColor>
#include <QWidget>

class PulsingDot : public QWidget {
    Q_OBJECT
public:
    explicit PulsingDot(const QColor& color, QWidget* parent = nullptr);

    // 0 at the dim end, 1 at the bright end.
    double pulse() const { return pulse_->value(); }
    bool isPulsing() const { return isPulsing_; }
    double haloOpacity() const;
    double coreOpacity() const;
    double glowOpacity() const;
    double glowRadius() const;
    // Stops the breathing at `seconds` after it started (pictures show a chosen moment).
    void freezeAt(double seconds);
    // How far the dot has appeared, 0 to 1: it grows from its centre and fades in with it
    // (callers animate this when the dot comes and goes).
    void setPresence(double presence);
    double presence() const { return presence_; }

    static constexpr int kSize = 12;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QColor color_;
    bool isPulsing_ = false;
    bool frozen_ = false;
    double presence_ = 1.0;
    AnimatedValue* pulse_;
};
