// The switch: it asks for the other state and shows only what its owner sets.
#include "kit/AnimatedValue.h"
#include "kit/SystemColors.h"
#include "kit/ToggleSwitch.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(ToggleSwitch, ClickAsksForTheOtherStateWithoutFlippingItself)
{
    // Starts on, at the mini size, tinted blue.
    ToggleSwitch toggle(ToggleSwitch::ControlSize::Mini, SystemColors::blue(), true);
    toggle.show();
    QSignalSpy requests(&toggle, &ToggleSwitch::toggleRequested);

    QTest::mouseClick(&toggle, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1);
    // The request carries the state asked for: off, the opposite of the current on.
    EXPECT_FALSE(requests.at(0).at(0).toBool());
    EXPECT_TRUE(toggle.isOn());  // the owner has not answered yet
    EXPECT_EQ(toggle.knobPosition(), 1.0);

    toggle.setOn(false);
    // With animations on, the knob is still on its way from 1 towards 0 just after setOn.
    EXPECT_GT(toggle.knobPosition(), 0.0);  // slides over, from where it was
    // With animations off, the following setOn calls land at once, so the end position can be
    // checked exactly.
    AnimatedValue::setAnimationsEnabled(false);
    toggle.setOn(true);
    toggle.setOn(false);
    AnimatedValue::setAnimationsEnabled(true);
    EXPECT_EQ(toggle.knobPosition(), 0.0);
    // When off, the track uses translucent white instead of the tint.
    EXPECT_EQ(toggle.trackColor(), SystemColors::opacity(Qt::white, 0.16));
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests.at(1).at(0).toBool());

    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    // A disabled switch sends no request when clicked.
    EXPECT_EQ(requests.size(), 2);
}

TEST(ToggleSwitch, SizesAndTint)
{
    struct Case {
        ToggleSwitch::ControlSize size;
        QSize hint;
    };
    // Expected size hints: mini 26 by 15, regular 38 by 22; when on, the track shows the tint
    // passed in.
    for (const Case& c : {Case{ToggleSwitch::ControlSize::Mini, {26, 15}}, Case{ToggleSwitch::ControlSize::Regular, {38, 22}}}) {
        ToggleSwitch toggle(c.size, SystemColors::green(), true);
        EXPECT_EQ(toggle.sizeHint(), c.hint);
        EXPECT_EQ(toggle.trackColor(), SystemColors::green());
    }
}
