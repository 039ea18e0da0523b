// The hover and press feedback: targets by state, its timing, what it draws and that clicks pass.
#include "kit/AnimatedValue.h"
#include "kit/HoverPillButtonStyle.h"

#include "support/SolidFill.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A button that fills itself grey to its edges, drawn only through the style.
class GreyButton : public QAbstractButton {
public:
    GreyButton()
    {
        resize(100, 40);
        style = new HoverPillButtonStyle(this, [this](QPainter& p) { p.fillRect(rect(), QColor(100, 100, 100)); });
    }
    HoverPillButtonStyle* style;

protected:
    void paintEvent(QPaintEvent*) override { ADD_FAILURE() << "the style paints the label"; }
};

void enter(QWidget& w)
{
    QEnterEvent e(QPointF(50, 20), QPointF(50, 20), QPointF(50, 20));
    QCoreApplication::sendEvent(&w, &e);
}
void leave(QWidget& w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &e);
}
}  // namespace

TEST(HoverPillButtonStyle, ScaleAndBrightnessFollowPointerAndPress)
{
    AnimatedValue::setAnimationsEnabled(false);
    GreyButton button;
    button.show();
    HoverPillButtonStyle& s = *button.style;
    EXPECT_FALSE(s.isHovered());
    EXPECT_EQ(s.scale(), 1.0);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool hovered, pressed;
        double scale, brightness;
    };
    const Step steps[] = {
        {"enter", [&] { enter(button); }, true, false, 1.03, 0.08},
        {"press while hovered", [&] { QTest::mousePress(&button, Qt::LeftButton); }, true, true, 0.96, 0.08},
        {"release", [&] { QTest::mouseRelease(&button, Qt::LeftButton); }, true, false, 1.03, 0.08},
        {"leave", [&] { leave(button); }, false, false, 1.0, 0.0},
        {"press without hover", [&] { QTest::mousePress(&button, Qt::LeftButton); }, false, true, 0.96, 0.0},
        {"release", [&] { QTest::mouseRelease(&button, Qt::LeftButton); }, false, false, 1.0, 0.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(s.isHovered(), step.hovered);
        EXPECT_EQ(s.isPressed(), step.pressed);
        EXPECT_DOUBLE_EQ(s.scale(), step.scale);
        EXPECT_DOUBLE_EQ(s.brightness(), step.brightness);
    }
    AnimatedValue::setAnimationsEnabled(true);
}

TEST(HoverPillButtonStyle, HoverEasesOutOverItsDurationAndClicksStillRun)
{
    GreyButton button;
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    enter(button);
    EXPECT_DOUBLE_EQ(button.style->scale(), 1.0);  // starts from where it was
    auto* scale = button.style->findChildren<AnimatedValue*>().at(0);
    scale->seek(0.075);
    EXPECT_GT(button.style->scale(), 1.015);  // ease-out: past half way at half time
    EXPECT_LT(button.style->scale(), 1.03);
    scale->seek(HoverPillButtonStyle::hoverMotion().duration());
    EXPECT_DOUBLE_EQ(button.style->scale(), 1.03);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(HoverPillButtonStyle, DrawsTheLabelGrownAndBrightenedPastItsEdges)
{
    AnimatedValue::setAnimationsEnabled(false);
    QWidget parent;
    parent.resize(200, 100);
    fillSolid(parent, Qt::black);
    auto* button = new GreyButton;
    button->setParent(&parent);
    button->move(50, 30);
    parent.show();

    const QImage idle = parent.grab().toImage();
    EXPECT_EQ(idle.pixelColor(100, 50), QColor(100, 100, 100));
    EXPECT_EQ(idle.pixelColor(49, 50), QColor(Qt::black));

    enter(*button);
    const QImage hovered = parent.grab().toImage();
    // 100 × 1.03 is 103 wide: a pixel and a half beyond each edge, brightened by 0.08 of white.
    const int lifted = 100 + 20;
    EXPECT_NEAR(hovered.pixelColor(100, 50).red(), lifted, 1);
    EXPECT_NEAR(hovered.pixelColor(49, 50).red(), lifted, 1);
    EXPECT_EQ(hovered.pixelColor(47, 50), QColor(Qt::black));
    AnimatedValue::setAnimationsEnabled(true);
}

// ~QWidget hides the button and deletes its effect after the QAbstractButton part is gone: the
// style then sees a plain QWidget, and taking it as a button there was undefined behaviour.
TEST(HoverPillButtonStyle, GoesWithItsButtonWhileHoveredAndPressed)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new GreyButton;
    button->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPointer<HoverPillButtonStyle> style = button->style;
    enter(*button);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseMove(button, QPoint(60, 20));  // leaves a press check queued
    ASSERT_TRUE(style->isPressed());
    delete button;
    EXPECT_TRUE(style.isNull());
    QCoreApplication::processEvents();
    window.repaint();
}

TEST(HoverPillButtonStyle, BrightenLeavesTransparencyAndClamps)
{
    QImage image(3, 1, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(50, 60, 70, 128));  // premultiplied, half covered
    image.setPixel(2, 0, qRgba(250, 250, 250, 255));
    HoverPillButtonStyle::brighten(image, 0.08);
    EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgba(60, 70, 80, 128));
    EXPECT_EQ(image.pixel(2, 0), qRgba(255, 255, 255, 255));
}
