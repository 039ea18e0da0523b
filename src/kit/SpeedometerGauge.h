// A speedometer dial for a score out of 100: a 270° arc in five coloured zones (lit up to the
// needle), eleven ticks, a needle on a spring, a hub, the score with "of 100" under it, and a
// "TURBO" mark that glows for scores of 85 and more. Pure view of its inputs; the health check
// screen owns it. The widget is the dial's frame (size × 0.92 size) plus kOverflow on every side,
// where the arc's stroke and glows spill over as the platform draws them.
#pragma once

#include "kit/AnimatedValue.h"
#include "kit/NumericTextRoll.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

class SpeedometerGauge : public QWidget {
    Q_OBJECT
public:
    struct Zone {
        double lower, upper;  // fractions of the arc
        QColor color;
    };

    SpeedometerGauge(double value, std::optional<int> score, double size, QWidget* parent = nullptr);

    void setValue(double value);
    void setScore(std::optional<int> score);
    double value() const { return value_; }
    std::optional<int> score() const { return score_; }
    double gaugeSize() const { return size_; }

    static constexpr double kArcFraction = 0.75;
    static constexpr double kStartAngle = 135;
    static constexpr int kOverflow = 16;
    static const QList<Zone>& zones();

    // value / 100 limited to 0…1; not-a-number counts as 0.
    static double clampedProgress(double value);
    // Degrees from straight up, −135 … +135.
    static double needleAngle(double value);
    static bool isTurbo(std::optional<int> score);
    static QColor scoreColor(int score);
    // Whether zone `index` is lit at `value`.
    static bool isZoneLit(int index, double value);

    // The angle the needle shows now (springing towards needleAngle(value)).
    double shownNeedleAngle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double value_;
    std::optional<int> score_;
    double size_;
    AnimatedValue* needle_;  // clamped progress
    NumericTextRoll* scoreText_;
};
