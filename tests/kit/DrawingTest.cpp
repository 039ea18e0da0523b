// The drawing and motion helpers: springs, timed curves, the text roll, conic gradients,
// continuous corners, shapes blitted from the pixmap cache, the shadow cache and the cross-dissolve overlay.
#include "kit/AnimatedValue.h"
#include "kit/ConicGradient.h"
#include "kit/CrossfadeOverlay.h"
#include "kit/FadeIn.h"
#include "kit/HeldAnimationClock.h"
#include "kit/HoverPillButtonStyle.h"
#include "kit/Motion.h"
#include "kit/NumericTextRoll.h"
#include "kit/Painting.h"
#include "kit/ShadowPainter.h"
#include "kit/SlideFade.h"
#include "kit/ShapeShadowEffect.h"
#include "kit/Shapes.h"

#include "support/LogCapture.h"
#include "support/SolidFill.h"
#include "support/SteppedAnimationClock.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QImage>
#include <QWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

TEST(Motion, SpringSettlesOnTargetAndOvershootsOnlyWhenUnderdamped)
{
    auto run = [](double damping, double& peak) {
        const Motion m = Motion::spring(0.4, damping);
        double x = 0, v = 0;
        peak = 0;
        for (int i = 0; i < 240; ++i) {  // 4 s at 60 frames a second
            m.stepSpring(1.0, 1.0 / 60.0, x, v);
            peak = std::max(peak, x);
        }
        return x;
    };
    double peak = 0;
    EXPECT_NEAR(run(0.5, peak), 1.0, 1e-4);
    EXPECT_GT(peak, 1.1);  // damping fraction 0.5 overshoots by about 16 %
    EXPECT_NEAR(run(1.0, peak), 1.0, 1e-3);
    EXPECT_LE(peak, 1.0 + 1e-9);
    // Stiffness from the response: one undamped period per `response` seconds.
    EXPECT_NEAR(Motion::spring(0.5, 1).stiffness(), std::pow(2 * M_PI / 0.5, 2), 1e-9);
}

TEST(AnimatedValue, WithAnimationsOffChangesLandAtOnce)
{
    AnimatedValue::setAnimationsEnabled(false);
    AnimatedValue value(0.0);
    value.animateTo(5.0, Motion::spring(0.4, 0.8));
    EXPECT_DOUBLE_EQ(value.value(), 5.0);
    value.repeatForever(1.0, 2.0, Motion::linear(1.0), false);
    EXPECT_DOUBLE_EQ(value.value(), 1.0);
    AnimatedValue::setAnimationsEnabled(true);

    value.animateTo(3.0, Motion::easeOut(0.5));
    EXPECT_TRUE(value.isAnimating());
    value.seek(0.5);
    EXPECT_DOUBLE_EQ(value.value(), 3.0);
}

// A slow pulse capped at 20 frames a second changes 20 times in a second of a 60 Hz animation
// clock, uncapped every tick; both still land on a moment sought and on a motion's end.
TEST(AnimatedValue, AFrameIntervalCapsHowOftenAMotionChanges)
{
    SteppedAnimationClock clock;
    for (const double interval : {0.0, 1.0 / 20}) {
        SCOPED_TRACE(interval);
        AnimatedValue pulse(0.0);
        pulse.setMinimumFrameInterval(interval);
        int changes = 0;
        QObject::connect(&pulse, &AnimatedValue::changed, [&] { ++changes; });
        pulse.repeatForever(0.0, 1.0, Motion::easeInOut(1.4), true);
        // The animation timer takes the motion up two turns of the event loop later.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        clock.step(16);  // its first frame, not counted
        changes = 0;
        for (int tick = 1; tick <= 60; ++tick) clock.step(tick % 3 == 0 ? 17 : 16);  // one second
        EXPECT_NEAR(changes, interval > 0 ? 20 : 60, 1);
        pulse.seek(0.7);
        EXPECT_NEAR(pulse.value(), 0.5, 1e-9);

        AnimatedValue fade(0.0);
        fade.setMinimumFrameInterval(interval);
        fade.animateTo(1.0, Motion::linear(0.1));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        for (int tick = 0; tick < 7; ++tick) clock.step(17);
        EXPECT_FALSE(fade.isAnimating());
        EXPECT_DOUBLE_EQ(fade.value(), 1.0);
    }
}

// The paced clock ticks at the frame interval of the slowest need among the running motions: a
// pulse capped at 20 frames a second alone wakes the thread 20 times a second, a motion that
// follows every tick brings back Qt's 16 ms at once, and with nothing running the clock stops.
TEST(AnimatedValue, ThePacedClockTicksAsOftenAsTheRunningMotionsNeed)
{
    AnimatedValue::paceAnimationClock(true);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the timer takes motions up later
        return AnimatedValue::animationClockInterval();
    };
    AnimatedValue pulse(0.0), slower(0.0), fade(0.0);
    pulse.setMinimumFrameInterval(1.0 / 20);
    slower.setMinimumFrameInterval(1.0 / 10);
    pulse.repeatForever(0.0, 1.0, Motion::easeInOut(1.4), true);
    slower.repeatForever(0.0, 1.0, Motion::easeInOut(1.4), true);
    EXPECT_DOUBLE_EQ(settle(), 0.05);
    fade.animateTo(1.0, Motion::easeOut(0.3));
    EXPECT_DOUBLE_EQ(AnimatedValue::animationClockInterval(), 0.016);  // no wait for the pulse's next tick
    fade.jumpTo(1.0);
    EXPECT_DOUBLE_EQ(settle(), 0.05);
    pulse.jumpTo(0.0);
    EXPECT_DOUBLE_EQ(settle(), 0.1);
    slower.jumpTo(0.0);
    EXPECT_DOUBLE_EQ(settle(), 0.0);
    AnimatedValue::paceAnimationClock(false);
    EXPECT_DOUBLE_EQ(AnimatedValue::animationClockInterval(), 0.0);
}

TEST(NumericTextRoll, RollsOnlyOnChange)
{
    NumericTextRoll roll(QStringLiteral("12"));
    roll.setText(QStringLiteral("12"), Motion::spring(0.4, 0.85));
    EXPECT_FALSE(roll.isRolling());
    roll.setText(QStringLiteral("15"), Motion::spring(0.4, 0.85));
    EXPECT_TRUE(roll.isRolling());
    EXPECT_EQ(roll.text(), QStringLiteral("15"));
    roll.setTextImmediately(QStringLiteral("9"));
    EXPECT_FALSE(roll.isRolling());
}

TEST(ConicGradient, RunsClockwiseOnScreen)
{
    // Black at the start (3 o'clock), white a quarter turn clockwise (6 o'clock on screen).
    QImage image(101, 101, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.fillRect(image.rect(), ConicGradient::clockwise(QPointF(50.5, 50.5), 0,
                                                          {{0.0, Qt::black}, {0.25, Qt::white}, {1.0, Qt::black}}));
    }
    const int below = qGray(image.pixel(50, 95));  // 6 o'clock
    const int above = qGray(image.pixel(50, 5));   // 12 o'clock, three quarters round
    EXPECT_GT(below, 230);
    EXPECT_LT(above, 120);
}

TEST(Shapes, ContinuousCornersStayInsideAndBlendIn)
{
    const QRectF r(0, 0, 100, 60);
    const QPainterPath path = Shapes::continuousRoundedRect(r, 10);
    EXPECT_TRUE(r.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(path.boundingRect()));
    // The corner starts further along the edge than a circular one (1.53 × radius).
    EXPECT_TRUE(path.contains(QPointF(16, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(1.5, 1.5)));
    EXPECT_TRUE(path.contains(QPointF(50, 30)));
    // Too large a radius falls back to a capsule.
    const QPainterPath capsule = Shapes::continuousRoundedRect(QRectF(0, 0, 100, 20), 40);
    EXPECT_TRUE(capsule.contains(QPointF(50, 10)));
    EXPECT_FALSE(capsule.contains(QPointF(1, 1)));
}

TEST(ShadowPainter, BlurredMasksAreReusedForMovedShapes)
{
    ShadowPainter::clearCache();
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QPainterPath a;
    a.addEllipse(QPointF(40, 50), 10, 10);
    ShadowPainter::drawShadow(p, a, Qt::black, 4);
    ShadowPainter::drawShadow(p, a.translated(100, 0), QColor(255, 0, 0, 128), 4);
    EXPECT_EQ(ShadowPainter::cachedCount(), 1);
    ShadowPainter::drawShadow(p, a, Qt::black, 6);
    EXPECT_EQ(ShadowPainter::cachedCount(), 2);
    p.end();
    // Soft edge: some light beyond the shape, fading out.
    EXPECT_GT(qAlpha(image.pixel(40, 50 + 12)), 0);
    EXPECT_LT(qAlpha(image.pixel(40, 50 + 12)), qAlpha(image.pixel(40, 50)));
    EXPECT_EQ(qAlpha(image.pixel(40, 90)), 0);
}

// A long straight edge is blurred over a few lines and repeated: the shadow matches that of the
// same card with pinholes along its edge too small to see, which leave no long run to repeat.
TEST(ShadowPainter, LongEdgesCastTheShadowTheyWouldBlurredInFull)
{
    for (const double ratio : {1.0, 2.0}) {
        QPainterPath card;
        card.addRoundedRect(QRectF(30, 30, 400, 60), 14, 14);
        QPainterPath specked = card;  // odd-even filled: each square inside is a hole
        for (double x = 40; x < 420; x += 9) specked.addRect(QRectF(x, 30.5, 0.1, 0.1));
        auto shadow = [ratio](const QPainterPath& shape) {
            QImage image(QSize(460, 130) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            ShadowPainter::drawShadow(p, shape, Qt::black, 8, QPointF(0, 4));
            return image;
        };
        const QImage repeated = shadow(card), full = shadow(specked);
        int worst = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) worst = std::max(worst, std::abs(qAlpha(repeated.pixel(x, y)) - qAlpha(full.pixel(x, y))));
        EXPECT_LE(worst, 2) << ratio;
        EXPECT_GT(qAlpha(repeated.pixel(QPoint(230, 60) * ratio)), 200) << ratio;  // under the card
    }
}

TEST(CrossfadeOverlay, TheOldPictureFadesOverTheNewContentAndThenGoes)
{
    QWidget area;
    area.resize(40, 40);
    auto solid = [&area](Qt::GlobalColor color) { return solidChild(area, color, area.rect()); };
    QWidget* old = solid(Qt::red);
    area.show();
    QWidget* fresh = nullptr;
    CrossfadeOverlay::crossfade(&area, Motion::linear(1.0), [&] {
        delete old;
        fresh = solid(Qt::blue);
    });
    CrossfadeOverlay* fade = CrossfadeOverlay::over(&area);
    ASSERT_TRUE(fade);
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));  // clicks reach the new content
    fade->seek(0.5);
    const QColor middle = area.grab().toImage().pixelColor(20, 20);
    EXPECT_NEAR(middle.red(), 128, 2);
    EXPECT_NEAR(middle.blue(), 127, 2);
    // A child added during the fade goes under it.
    QWidget* late = solid(Qt::green);
    EXPECT_EQ(area.childAt(20, 20), late);  // the fade is transparent for the pointer
    EXPECT_EQ(area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).last(), fade);

    fade->seek(1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CrossfadeOverlay::over(&area));

    // Without animations the change alone happens.
    AnimatedValue::setAnimationsEnabled(false);
    CrossfadeOverlay::crossfade(&area, Motion::linear(1.0), [&] { fresh->hide(); });
    AnimatedValue::setAnimationsEnabled(true);
    EXPECT_FALSE(fresh->isVisible());
    EXPECT_FALSE(CrossfadeOverlay::over(&area));
}

// A cross-fade that starts while a leaving picture still sinks over the area leaves that picture
// out of the old picture it fades (no frozen copy stays behind), and the picture goes on sinking
// above the fade and the new content until its own motion ends.
TEST(CrossfadeOverlay, APictureStillLeavingGoesOnAboveTheFadeAndOutOfItsPicture)
{
    HeldAnimationClock held;
    QWidget area;
    area.resize(40, 80);
    fillSolid(area, Qt::black);
    QWidget* gone = solidChild(area, Qt::red, QRect(0, 0, 40, 40));
    area.show();
    LeavingPicture* leaving = LeavingPicture::leave(gone, Motion::linear(1.0), 40);
    ASSERT_TRUE(leaving);
    delete gone;
    leaving->seek(0.25);
    ASSERT_NEAR(area.grab().toImage().pixelColor(20, 20).red(), 191, 3);  // still sinking, three quarters strong

    CrossfadeOverlay::crossfade(&area, Motion::linear(1.0), [&] { solidChild(area, Qt::blue, QRect(0, 40, 40, 40)); });
    CrossfadeOverlay* fade = CrossfadeOverlay::over(&area);
    ASSERT_TRUE(fade);
    const QImage old = fade->grab().toImage();  // the fade at its first moment: the old picture alone
    EXPECT_EQ(old.pixelColor(20, 20), QColor(Qt::black));
    EXPECT_EQ(old.pixelColor(20, 60), QColor(Qt::black));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(area.findChildren<LeavingPicture*>().size(), 1);
    const QList<QWidget*> stack = area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_GT(stack.indexOf(leaving), stack.indexOf(fade));
    solidChild(area, Qt::green, QRect(0, 0, 10, 10));  // a child added later goes under both
    EXPECT_EQ(area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).last(), leaving);

    leaving->seek(0.5);  // 20 down, half strong, over the fade's old picture
    const QImage half = area.grab().toImage();
    EXPECT_EQ(half.pixelColor(20, 10), QColor(Qt::black));
    EXPECT_NEAR(half.pixelColor(20, 30).red(), 128, 3);
    QPointer<LeavingPicture> sinking = leaving;
    leaving->seek(1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sinking.isNull());
    EXPECT_TRUE(CrossfadeOverlay::over(&area));  // the fade runs on its own motion
}

// An entering card is drawn lower and fainter and ends in place with no effect left, whether it is
// drawn afresh each frame or as one picture; one that starts below the window's edge is not cut as
// it rises into sight. A leaving card's picture sinks and fades while its place is already empty,
// then goes.
TEST(SlideFade, EnteringCardsRiseIntoPlaceAndLeavingOnesSinkAway)
{
    for (const SlideFadeEffect::Content content : {SlideFadeEffect::Content::live, SlideFadeEffect::Content::still}) {
        SCOPED_TRACE(content == SlideFadeEffect::Content::live ? "live" : "still");
        QWidget area;
        area.resize(40, 80);
        fillSolid(area, Qt::black);
        QWidget* card = solidChild(area, Qt::red, QRect(0, 0, 40, 20));
        QWidget* low = solidChild(area, Qt::green, QRect(0, 60, 40, 20));
        QWidget* gone = solidChild(area, Qt::blue, QRect(0, 40, 40, 20));
        area.show();

        SlideFadeEffect* entering = SlideFadeEffect::enter(card, Motion::linear(1.0), 40, content);
        ASSERT_TRUE(entering);
        SlideFadeEffect* rising = SlideFadeEffect::enter(low, Motion::linear(1.0), 40, content);
        ASSERT_TRUE(rising);
        LeavingPicture* leaving = LeavingPicture::leave(gone, Motion::linear(1.0), 20);
        ASSERT_TRUE(leaving);
        delete gone;
        EXPECT_TRUE(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));

        rising->seek(0.25);  // first drawn wholly below the window
        area.grab();
        entering->seek(0.5);
        rising->seek(0.75);
        leaving->seek(0.5);
        const QImage half = area.grab().toImage();
        EXPECT_EQ(half.pixelColor(20, 5), QColor(Qt::black));  // the card is 20 below its place
        EXPECT_NEAR(half.pixelColor(20, 25).red(), 128, 3);    // at half opacity
        EXPECT_EQ(half.pixelColor(20, 45), QColor(Qt::black));  // the picture has sunk 10
        EXPECT_NEAR(half.pixelColor(20, 55).blue(), 128, 3);
        EXPECT_NEAR(half.pixelColor(20, 78).green(), 191, 3);  // 10 below its place, its top in sight
        QImage sharp(80, 160, QImage::Format_ARGB32_Premultiplied);  // the move scales with the pixel ratio
        sharp.setDevicePixelRatio(2.0);
        area.render(&sharp);
        EXPECT_EQ(sharp.pixelColor(40, 10), QColor(Qt::black));
        EXPECT_NEAR(sharp.pixelColor(40, 50).red(), 128, 3);
        EXPECT_NEAR(sharp.pixelColor(40, 110).blue(), 128, 3);

        entering->seek(1.0);
        rising->seek(1.0);
        leaving->seek(1.0);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(card->graphicsEffect(), nullptr);
        EXPECT_TRUE(area.findChildren<LeavingPicture*>().isEmpty());
        const QImage rest = area.grab().toImage();
        EXPECT_EQ(rest.pixelColor(20, 5), QColor(Qt::red));
        EXPECT_EQ(rest.pixelColor(20, 55), QColor(Qt::black));
        EXPECT_EQ(rest.pixelColor(20, 75), QColor(Qt::green));

        AnimatedValue::setAnimationsEnabled(false);
        EXPECT_FALSE(SlideFadeEffect::enter(card, Motion::linear(1.0), 40, content));
        EXPECT_FALSE(LeavingPicture::leave(card, Motion::linear(1.0), 40));
        AnimatedValue::setAnimationsEnabled(true);
        EXPECT_EQ(card->graphicsEffect(), nullptr);
    }
}

// Qt cannot draw an effect inside an entrance that draws its widget straight onto the window (at
// rest, or fully opaque): the inner painter fails and its widget is not drawn. An entrance inside
// another effect does not start; one started around running entrances lands them; lasting effects
// (a shadow, a hover style) draw inside one. The window paints without a warning, halfway and at
// the end.
TEST(SlideFade, EntrancesNeverNestInAnotherEffect)
{
    const struct {
        const char* name;
        std::function<void(QWidget& outer, QWidget& inner)> start;
        bool outerMoves, innerMoves;
    } cases[] = {
        {"inside a running fade",
         [](QWidget& outer, QWidget& inner) {
             FadeIn::start(&outer, Motion::linear(1.0));
             EXPECT_FALSE(SlideFadeEffect::enter(&inner, Motion::linear(1.0), 10));
             FadeIn::start(&inner, Motion::linear(1.0));
         },
         true, false},
        {"around a running slide",
         [](QWidget& outer, QWidget& inner) {
             ASSERT_TRUE(SlideFadeEffect::enter(&inner, Motion::linear(1.0), 10));
             EXPECT_TRUE(SlideFadeEffect::enter(&outer, Motion::linear(1.0), 10));
         },
         true, false},
        {"around a lasting shadow",
         [](QWidget& outer, QWidget& inner) {
             auto* shadow = new ShapeShadowEffect([] { QPainterPath p; p.addRect(0, 0, 20, 20); return p; });
             shadow->setShadow(Qt::black, 4, {0, 2});
             inner.setGraphicsEffect(shadow);
             SlideFadeEffect::enter(&outer, Motion::linear(1.0), 10);
         },
         true, true},
        {"around a lasting hover style",
         [](QWidget& outer, QWidget&) {
             auto* button = new QPushButton(&outer);
             button->setGeometry(0, 0, 10, 10);
             button->show();
             new HoverPillButtonStyle(button, [](QPainter& p) { p.fillRect(0, 0, 10, 10, Qt::blue); });
             SlideFadeEffect::enter(&outer, Motion::linear(1.0), 10);
         },
         true, false},
        {"around a lasting effect",
         [](QWidget& outer, QWidget& inner) {
             inner.setGraphicsEffect(new QGraphicsOpacityEffect);
             FadeIn::start(&outer, Motion::linear(1.0));
         },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget area;
        area.resize(40, 40);
        fillSolid(area, Qt::black);
        QWidget* outer = solidChild(area, Qt::red, area.rect());
        QWidget* inner = solidChild(*outer, Qt::green, QRect(10, 10, 20, 20));
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        LogCapture log;
        c.start(*outer, *inner);
        EXPECT_EQ(outer->graphicsEffect() != nullptr, c.outerMoves);
        EXPECT_EQ(inner->graphicsEffect() != nullptr, c.innerMoves);
        for (const double seconds : {0.5, 1.0}) {
            for (auto* effect : area.findChildren<SlideFadeEffect*>()) effect->seek(seconds);
            for (auto* value : area.findChildren<AnimatedValue*>()) value->seek(seconds);
            area.repaint();
        }
        for (const LogCapture::Line& line : log.lines()) ADD_FAILURE() << line.message.toStdString();
    }
}

// A shape drawn through the pixmap cache lands where the direct fill would, at whole and
// fractional positions and pixel ratios, and a second draw from the cache matches the first.
TEST(Painting, CachedShapesMatchTheDirectFill)
{
    const QColor color(200, 60, 40, 150);
    struct Case {
        double ratio;
        QRectF rect;
        int tolerance;  // off quarter pixels the edges move by up to an eighth of a pixel
    };
    for (const Case& c : {Case{1, {3, 4, 40, 22}, 1}, Case{2, {3, 4, 40, 22}, 1}, Case{2, {3.25, 4.5, 40.5, 21.75}, 1},
                          Case{1.5, {5.3, 2.7, 31, 17}, 20}}) {
        auto canvas = [&] {
            QImage image(int(60 * c.ratio), int(40 * c.ratio), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(QColor(20, 22, 30));
            return image;
        };
        QImage direct = canvas(), first = canvas(), second = canvas();
        {
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(Shapes::continuousRoundedRect(c.rect, 6), color);
        }
        for (QImage* image : {&first, &second}) {
            QPainter p(image);
            Painting::fillRounded(p, c.rect, 6, color);
        }
        int worst = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = direct.pixel(x, y), b = first.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, c.tolerance) << c.ratio << " " << c.rect.x();
        EXPECT_EQ(first, second);
    }
}
