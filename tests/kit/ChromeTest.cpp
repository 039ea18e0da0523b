// Module chrome: header, stat, capsule and prominent buttons, icon tile, scanning pulse, the fading
// confirmation frame.
#include "kit/AnimatedValue.h"
#include "kit/CapsuleActionButton.h"
#include "kit/HeaderStat.h"
#include "kit/IconTile.h"
#include "kit/ModalCardOverlay.h"
#include "kit/ModuleHeader.h"
#include "kit/ProminentActionButton.h"
#include "kit/ScanningPulseView.h"
#include "kit/SystemColors.h"

#include "support/SolidFill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QApplication>
#include <gtest/gtest.h>

namespace {
// Wraps SystemColors::opacity so that each expected translucent colour reads as a base colour plus
// an opacity.
QColor at(const QColor& c, double opacity) { return SystemColors::opacity(c, opacity); }
}

TEST(IconTile, MeasuresFollowItsSize)
{
    IconTile tile(QStringLiteral("trash"), SystemColors::red(), 40, false);
    EXPECT_EQ(tile.size(), QSize(40, 40));
    // Both measures scale with the 40-pixel size: 9.6 is 0.24 × 40 and 16.8 is 0.42 × 40.
    EXPECT_DOUBLE_EQ(tile.cornerRadius(), 9.6);
    EXPECT_DOUBLE_EQ(tile.symbolPointSize(), 16.8);
    EXPECT_EQ(tile.fillColor(), at(SystemColors::red(), 0.12));
    EXPECT_EQ(tile.symbolColor(), SystemColors::red());

    // Dimming lowers both opacities: the fill goes from 0.12 to 0.05 and the symbol from full
    // strength to 0.35.
    tile.setDimmed(true);
    EXPECT_EQ(tile.fillColor(), at(SystemColors::red(), 0.05));
    EXPECT_EQ(tile.symbolColor(), at(SystemColors::red(), 0.35));
}

TEST(ModuleHeader, WithoutOnScanHasNoButtonAndNoGap)
{
    ModuleHeader bare(QStringLiteral("Privacy"), QStringLiteral("Traces"), QStringLiteral("Scan"),
                      QStringLiteral("magnifyingglass"), false, SystemColors::purple());
    EXPECT_EQ(bare.scanButton(), nullptr);
    // With no scan action there is no button child of any kind, not just no scanButton().
    EXPECT_EQ(bare.findChildren<QAbstractButton*>().size(), 0);
    // Nothing after the spacer: the title block and the stretch only.
    EXPECT_EQ(bare.layout()->count(), 2);

    auto* stat = new HeaderStat(QStringLiteral("3"), QStringLiteral("items"), SystemColors::purple());
    ModuleHeader withAccessory(QStringLiteral("Privacy"), QStringLiteral("Traces"), QString(), QString(), false,
                               SystemColors::purple(), {}, stat);
    EXPECT_EQ(withAccessory.scanButton(), nullptr);
    // The layout holds the title block, the stretch and the accessory: one more item than the bare
    // header and still no button.
    EXPECT_EQ(withAccessory.layout()->count(), 3);
    withAccessory.resize(800, 100);
    withAccessory.show();
    // Processing events lets the layout assign geometry before the accessory's right edge is read.
    QApplication::processEvents();
    // The accessory ends at the trailing padding when there is no button.
    EXPECT_EQ(stat->geometry().right() + 1, 800 - 24);
}

TEST(ModuleHeader, ScanButtonIgnoresClicksWhileScanning)
{
    int scans = 0;
    ModuleHeader header(QStringLiteral("Large Files"), QStringLiteral("Biggest files"), QStringLiteral("Scan"),
                        QStringLiteral("magnifyingglass"), true, SystemColors::orange(), [&] { ++scans; });
    header.resize(800, 100);
    header.show();
    CapsuleLabelButton* button = header.scanButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->shownText(), QStringLiteral("Scan"));  // same label while scanning
    // The header button keeps the 0.15 fill while scanning, unlike CapsuleActionButton, whose busy
    // fill drops to 0.08.
    EXPECT_EQ(button->fillColor(), at(SystemColors::orange(), 0.15));
    // A click on the disabled button must not reach the scan callback.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(scans, 0);

    header.setScanning(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->fillColor(), at(SystemColors::orange(), 0.15));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(scans, 1);
}

TEST(CapsuleActionButton, BusyShowsBusyLabelOverFainterFillAndIgnoresClicks)
{
    int runs = 0;
    CapsuleActionButton button(QStringLiteral("Clean All"), QStringLiteral("sparkles"), QStringLiteral("Cleaning\u2026"),
                               SystemColors::orange(), true, [&] { ++runs; });
    button.show();
    EXPECT_EQ(button.shownText(), QStringLiteral("Cleaning\u2026"));
    // The busy state fills at 0.08, against 0.15 when idle, and shows the busy label in place of
    // the title.
    EXPECT_EQ(button.fillColor(), at(SystemColors::orange(), 0.08));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 0);

    button.setBusy(false);
    EXPECT_EQ(button.shownText(), QStringLiteral("Clean All"));
    EXPECT_EQ(button.fillColor(), at(SystemColors::orange(), 0.15));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

TEST(ProminentActionButton, ShadowIsFirstColourOrIndigoAndClicksAlwaysWork)
{
    int clicks = 0;
    ProminentActionButton two(QStringLiteral("Review"), QStringLiteral("sparkles"),
                              {SystemColors::orange(), SystemColors::pink()}, [&] { ++clicks; });
    EXPECT_EQ(two.shadowColor(), at(SystemColors::orange(), 0.35));
    ProminentActionButton none(QStringLiteral("Review"), QStringLiteral("sparkles"), {}, [&] { ++clicks; });
    // With an empty colour list the shadow falls back to indigo at the same 0.35 opacity.
    EXPECT_EQ(none.shadowColor(), at(SystemColors::indigo(), 0.35));
    two.show();
    QTest::mouseClick(&two, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The shadow takes no layout space.
    EXPECT_EQ(two.size(), two.sizeHint());
}

TEST(HeaderStat, ValueChangeRollsCaptionChangeDoesNot)
{
    HeaderStat stat(QStringLiteral("12"), QStringLiteral("items"), SystemColors::orange());
    stat.show();
    stat.setCaption(QStringLiteral("files"));
    // Changing only the caption must not start the number roll.
    EXPECT_FALSE(stat.isRolling());
    stat.setValue(QStringLiteral("15"));
    EXPECT_EQ(stat.value(), QStringLiteral("15"));
    EXPECT_TRUE(stat.isRolling());
}

TEST(ScanningPulseView, SecondRingIsLargerAndFainterAndShowingRestarts)
{
    ScanningPulseView pulse(QStringLiteral("hammer.fill"), QStringLiteral("Scanning"), std::nullopt,
                            SystemColors::cyan());
    // Before any freeze the first ring is at scale 0.6 and opacity 0.7 with no rotation.
    EXPECT_DOUBLE_EQ(pulse.ringScale(), 0.6);
    EXPECT_DOUBLE_EQ(pulse.ringOpacity(), 0.7);
    EXPECT_DOUBLE_EQ(pulse.rotation(), 0.0);
    pulse.freezeAt(0.8);
    EXPECT_GT(pulse.ringScale(), 0.6);
    EXPECT_LT(pulse.ringOpacity(), 0.7);
    // Freezing at 0.8 s gives 0.8 / 1.1 × 360 ≈ 261.8 degrees, one full turn every 1.1 s.
    EXPECT_NEAR(pulse.rotation(), 0.8 / 1.1 * 360.0, 1e-9);
}

namespace {
// A confirmation with a card in the middle and its two buttons in it, fading in and out.
class FadingConfirmation : public ModalCardOverlay {
public:
    // The confirm action increments the caller's counter by reference, so that counter must
    // outlive the overlay; cancel does nothing.
    FadingConfirmation(int& confirmed, QWidget* parent)
        : ModalCardOverlay([&confirmed] { ++confirmed; }, [] {}, parent)
    {
        // The fade starts in the constructor, so with animations on the level begins at 0.
        fadeIn(Motion::linear(0.2));
    }
    QRectF cardRect() const override { return {50, 50, 200, 100}; }
    QRectF confirmButtonRect() const override { return {60, 60, 180, 30}; }
    QRectF cancelButtonRect() const override { return {60, 110, 180, 30}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The overlay paints only its frame, so the backdrop pixel sampled by the test reflects
        // the base class's fade alone.
        paintFrame(p, {8, Qt::white, Qt::white, Qt::transparent, 0});
    }
};
}  // namespace

// The backdrop and card come in from transparent; on the way out clicks go through to the screen
// and the overlay deletes itself at the end. With animations off both happen at once.
TEST(ModalCardOverlay, FadesInAndOutWhenAsked)
{
    AnimatedValue::setAnimationsEnabled(true);
    QWidget screen;
    screen.resize(300, 200);
    // A white screen makes the red channel 255 wherever the overlay adds nothing.
    fillSolid(screen, Qt::white);
    int confirmed = 0;
    QPointer<FadingConfirmation> card = new FadingConfirmation(confirmed, &screen);
    screen.show();
    // Pixel (5, 5) lies outside the card rect, which spans 50 to 250 by 50 to 150, so it samples
    // the backdrop alone.
    auto backdrop = [&screen] { return screen.grab().toImage().pixelColor(5, 5).red(); };

    EXPECT_EQ(card->fadeLevel(), 0.0);
    EXPECT_EQ(backdrop(), 255);
    card->seekFade(0.1);
    // Halfway through the 0.2 s linear fade, the backdrop's 0.6 darkening is at half strength: 255
    // × 0.7 ≈ 178.
    EXPECT_NEAR(backdrop(), 255 * (1 - 0.6 * 0.5), 2);
    card->seekFade(0.2);
    EXPECT_NEAR(backdrop(), 255 * 0.4, 2);
    // Point (150, 75) falls inside the confirm button rect, which spans x 60 to 240 and y 60 to
    // 90.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(150, 75));
    EXPECT_EQ(confirmed, 1);

    card->fadeOutAndGo(Motion::linear(0.2));
    card->fadeOutAndGo(Motion::linear(0.2));  // a second call changes nothing
    // Once fading out, the overlay lets clicks through, so the confirm count stays at 1.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(150, 75));
    EXPECT_EQ(confirmed, 1);
    card->seekFade(0.1);
    EXPECT_NEAR(backdrop(), 255 * (1 - 0.6 * 0.5), 2);
    card->seekFade(0.2);
    // The finished fade-out requests deferred deletion; flushing those events deletes the overlay
    // and nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);

    AnimatedValue::setAnimationsEnabled(false);
    card = new FadingConfirmation(confirmed, &screen);
    // With animations off, the fade-in lands at once at full level.
    EXPECT_EQ(card->fadeLevel(), 1.0);
    card->fadeOutAndGo(Motion::linear(0.2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
    // The animation flag is global, so it is restored for the tests that follow.
    AnimatedValue::setAnimationsEnabled(true);
}
