// The speedometer gauge's lit zones, needle angle, score colours and turbo at the band edges.
#include "kit/SpeedometerGauge.h"
#include "kit/SystemColors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// The cases test each zone boundary from both sides: 29.9 lights one zone and 30 lights two. The
// angle is value / 100 × 270 − 135, so 55 gives 148.5 − 135 = 13.5, 75 gives 67.5 and 88 gives
// 102.6. 150 is held at 135, while −20 and NaN are held at −135 with one zone lit.
TEST(SpeedometerGauge, LitZonesAndNeedleAngle)
{
    struct Case {
        double value;
        int litZones;  // zones 0 … litZones-1 lit, the rest dim
        double angle;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 1, -135},      {29.9, 1, 29.9 / 100 * 270 - 135}, {30, 2, 30.0 / 100 * 270 - 135},
        {55, 3, 13.5},     {74.99, 3, 74.99 / 100 * 270 - 135}, {75, 4, 67.5},
        {88, 5, 102.6},    {100, 5, 135},         {150, 5, 135},
        {-20, 1, -135},    {nan, 1, -135},
    };
    for (const Case& c : cases) {
        // All five zones are checked for every value, so a zone lit out of order fails as well as
        // a wrong count.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(SpeedometerGauge::isZoneLit(i, c.value), i < c.litZones) << "value " << c.value << " zone " << i;
        EXPECT_NEAR(SpeedometerGauge::needleAngle(c.value), c.angle, 1e-9) << "value " << c.value;
    }
}

// Score bands as tested: 85 and above is mint and turbo, 65–84 is green, 40–64 is orange, and
// below 40 is red. Every edge is checked one step on each side.
TEST(SpeedometerGauge, ScoreColoursAndTurbo)
{
    struct Case {
        int score;
        QColor color;
        bool turbo;
    };
    const Case cases[] = {
        {100, SystemColors::mint(), true},  {85, SystemColors::mint(), true},  {84, SystemColors::green(), false},
        {65, SystemColors::green(), false}, {64, SystemColors::orange(), false}, {40, SystemColors::orange(), false},
        {39, SystemColors::red(), false},   {0, SystemColors::red(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpeedometerGauge::scoreColor(c.score), c.color) << c.score;
        EXPECT_EQ(SpeedometerGauge::isTurbo(c.score), c.turbo) << c.score;
    }
    // No score at all never counts as turbo.
    EXPECT_FALSE(SpeedometerGauge::isTurbo(std::nullopt));
}

TEST(SpeedometerGauge, ZonesAndFrame)
{
    const auto& zones = SpeedometerGauge::zones();
    ASSERT_EQ(zones.size(), 5);
    const QColor colors[] = {SystemColors::red(), SystemColors::orange(), SystemColors::yellow(), SystemColors::green(),
                             SystemColors::mint()};
    // Zone i's upper bound is zone i+1's lower bound, so the five zones cover 0 to 1 with no gap
    // or overlap.
    const double bounds[] = {0, 0.3, 0.55, 0.75, 0.88, 1.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(zones[i].color, colors[i]);
        EXPECT_DOUBLE_EQ(zones[i].lower, bounds[i]);
        EXPECT_DOUBLE_EQ(zones[i].upper, bounds[i + 1]);
    }
    // With 250 as the last argument, the gauge measures 250 by 230, plus kOverflow on every side.
    SpeedometerGauge gauge(50, 70, 250);
    EXPECT_EQ(gauge.size(), QSize(250 + 2 * SpeedometerGauge::kOverflow, 230 + 2 * SpeedometerGauge::kOverflow));
}

// A score change leaves the needle at −135. Only setValue moves it, and just after setValue(100)
// the angle is still short of 135.
TEST(SpeedometerGauge, ValueSwingsTheNeedleScoreAloneDoesNot)
{
    SpeedometerGauge gauge(0, 50, 250);
    gauge.show();
    EXPECT_DOUBLE_EQ(gauge.shownNeedleAngle(), -135);
    gauge.setScore(90);
    EXPECT_DOUBLE_EQ(gauge.shownNeedleAngle(), -135);
    gauge.setValue(100);
    // On its way: the spring has only just started.
    EXPECT_LT(gauge.shownNeedleAngle(), 135);
}
