// Card and column styles, the card's eased emphasis, and the segmented pills.
#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/ModuleCard.h"
#include "kit/ModuleContentColumn.h"
#include "kit/AppFonts.h"
#include "kit/SegmentedPills.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QTest>
#include <QApplication>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Plain white at the given opacity, which is the untinted card look.
QColor white(double opacity) { return SystemColors::opacity(Qt::white, opacity); }
}

TEST(ModuleCard, FillAndBorderByCase)
{
    struct Case {
        std::optional<QColor> tint;
        bool emphasized;
        QColor fill, border;
    };
    const QColor tint = SystemColors::orange();
    // Untinted, the card uses white at 0.03 fill and 0.06 border, or 0.06 and 0.25 when
    // emphasized. An emphasized tinted card uses the tint at those same two emphasized opacities.
    const Case cases[] = {
        {std::nullopt, false, white(0.03), white(0.06)},
        {tint, false, white(0.03), white(0.06)},  // tint ignored unless emphasized
        {tint, true, SystemColors::opacity(tint, 0.06), SystemColors::opacity(tint, 0.25)},
        {std::nullopt, true, white(0.06), white(0.25)},
    };
    for (const Case& c : cases) {
        ModuleCard card(c.tint, c.emphasized);
        EXPECT_EQ(card.fillColor(), c.fill);
        EXPECT_EQ(card.borderColor(), c.border);
    }
    auto* content = new QWidget;
    ModuleCard* card = moduleCard(content, std::nullopt, false);
    card->resize(300, 100);
    card->show();
    QApplication::processEvents();
    // moduleCard insets its content by 14 on every side, so a 300×100 card gives a content area of
    // 272×72 at (14, 14).
    EXPECT_EQ(content->geometry(), QRect(14, 14, 300 - 28, 100 - 28));
    delete card;
}

// A change of emphasis eases out from the look shown to the other one and lands on it exactly, in
// the colours and in the picture. It lands at once on a hidden card, when the caller asks (a card
// reused for another item) or with animations off; a card that never changes builds no animation.
TEST(ModuleCard, EmphasisEasesBetweenTheTwoLooks)
{
    // Animations are switched on explicitly, whatever an earlier test left set.
    AnimatedValue::setAnimationsEnabled(true);
    const QColor tint = SystemColors::pink();
    const QColor fill = SystemColors::opacity(tint, 0.06), border = SystemColors::opacity(tint, 0.25);
    ModuleCard emphasized(tint, true), card(tint, false);
    for (ModuleCard* c : {&emphasized, &card}) {
        c->resize(200, 60);
        c->show();
    }
    // The card has not changed emphasis yet, so it has no AnimatedValue child.
    EXPECT_TRUE(card.findChildren<AnimatedValue*>().isEmpty());

    card.setEmphasized(true);
    // Right after the change, the colours still show the old look until time advances.
    EXPECT_EQ(card.fillColor(), white(0.03));
    card.seekEmphasis(0.05);
    EXPECT_GT(card.emphasis(), 0.6);  // ease-out: most of the way after a third of the time
    EXPECT_LT(card.emphasis(), 1.0);
    EXPECT_NE(card.fillColor(), fill);
    EXPECT_NE(card.borderColor(), border);
    // At 0.15 the animation has reached its end, so both colours equal the target exactly.
    card.seekEmphasis(0.15);
    EXPECT_EQ(card.fillColor(), fill);
    EXPECT_EQ(card.borderColor(), border);
    // The eased card must match, pixel for pixel, a card built emphasized.
    EXPECT_EQ(card.grab().toImage(), emphasized.grab().toImage());

    card.setEmphasized(false);
    // The reverse change starts from the look currently shown, which is full emphasis.
    EXPECT_EQ(card.emphasis(), 1.0);
    card.seekEmphasis(0.15);
    EXPECT_EQ(card.fillColor(), white(0.03));
    EXPECT_EQ(card.borderColor(), white(0.06));

    // Passing false as the second argument jumps straight to the new look.
    card.setEmphasized(true, false);
    EXPECT_EQ(card.fillColor(), fill);
    card.hide();
    // While hidden, the change lands at once, so the border is already the plain one.
    card.setEmphasized(false);
    EXPECT_EQ(card.borderColor(), white(0.06));
    card.show();
    AnimatedValue::setAnimationsEnabled(false);
    card.setEmphasized(true);
    EXPECT_EQ(card.borderColor(), border);
    // Restored for the tests that follow.
    AnimatedValue::setAnimationsEnabled(true);
}

TEST(ModuleContentColumn, LimitedWidthCentredWithSideMargins)
{
    auto* content = new QWidget;
    std::unique_ptr<QWidget> holder(moduleContentColumn(content, 700));
    auto* column = static_cast<ModuleContentColumn*>(holder->layout());

    // A 700-wide column is centred in 900, so it starts at (900 − 700) / 2 = 100.
    EXPECT_EQ(column->columnRect(QRect(0, 0, 900, 400)), QRect(100, 0, 700, 400));
    holder->resize(900, 400);
    holder->show();
    QApplication::processEvents();
    // The content sits 24 in from each side of the column and ends 16 above the bottom: 652×384 at
    // (124, 0).
    EXPECT_EQ(content->geometry(), QRect(100 + 24, 0, 700 - 48, 400 - 16));

    holder->resize(600, 400);
    QApplication::processEvents();
    // When the width is below 700, the column takes the whole width.
    EXPECT_EQ(column->columnRect(QRect(0, 0, 600, 400)), QRect(0, 0, 600, 400));
    EXPECT_EQ(content->geometry(), QRect(24, 0, 600 - 48, 400 - 16));

    // Narrower content keeps to the column's leading edge.
    content->setMaximumWidth(200);
    holder->resize(900, 400);
    QApplication::processEvents();
    // A narrower widget stays at the column's left edge plus 24, which is 124, rather than being
    // centred.
    EXPECT_EQ(content->geometry().topLeft(), QPoint(124, 0));
    EXPECT_EQ(content->width(), 200);
}

TEST(SegmentedPills, HighlightFollowsTheBindingAndTapsWriteThroughIt)
{
    // "loose" matches none of the three option values.
    QVariant selection = QStringLiteral("loose");
    int writes = 0;
    // The getter supplies the highlighted value, and every tap goes through the setter, which
    // counts its calls in writes.
    SegmentedPills::Binding binding{[&] { return selection; },
                                    [&](const QVariant& v) {
                                        selection = v;
                                        ++writes;
                                    }};
    const QColor accent = SystemColors::purple();
    // The second and third options share the value "balanced".
    SegmentedPills pills({{QStringLiteral("strict"), QStringLiteral("Strict")},
                          {QStringLiteral("balanced"), QStringLiteral("Balanced")},
                          {QStringLiteral("balanced"), QStringLiteral("Balanced again")}},
                         binding, accent);
    pills.resize(360, pills.sizeHint().height());
    pills.show();

    // A value matching no option highlights nothing.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(pills.isSelected(i));
        EXPECT_EQ(pills.pillFill(i).alpha(), 0);
        EXPECT_EQ(pills.textColor(i), ColorPalette::subtleText());
    }
    QTest::mouseClick(&pills, Qt::LeftButton, {}, pills.pillRect(1).center().toPoint());
    EXPECT_EQ(selection, QVariant(QStringLiteral("balanced")));
    // Both options with the selected value are highlighted.
    EXPECT_TRUE(pills.isSelected(1));
    EXPECT_TRUE(pills.isSelected(2));
    EXPECT_FALSE(pills.isSelected(0));
    // Selected look: accent fill at 0.28, stroke at 0.5, text in the accent colour and a DemiBold
    // font, against Medium when unselected.
    EXPECT_EQ(pills.pillFill(1), SystemColors::opacity(accent, 0.28));
    EXPECT_EQ(pills.pillStroke(1), SystemColors::opacity(accent, 0.5));
    EXPECT_EQ(pills.textColor(1), accent);
    EXPECT_EQ(pills.labelFont(1).weight(), QFont::DemiBold);
    EXPECT_EQ(pills.labelFont(0).weight(), QFont::Medium);

    // Tapping the selected pill writes the same value again.
    QTest::mouseClick(&pills, Qt::LeftButton, {}, pills.pillRect(1).center().toPoint());
    // The first tap and the repeated tap on the selected pill each wrote once.
    EXPECT_EQ(writes, 2);

    // The pills share the width: 3 inside the track, 3 between pills.
    EXPECT_DOUBLE_EQ(pills.pillRect(0).left(), 3.0);
    EXPECT_DOUBLE_EQ(pills.pillRect(1).left() - pills.pillRect(0).right(), 3.0);
    EXPECT_DOUBLE_EQ(pills.pillRect(2).right(), 360.0 - 3.0);
}

TEST(SegmentedPills, LongLabelShrinksTo85PercentAtMostAndEmptyListIsOnlyTheTrack)
{
    QVariant selection = 0;
    SegmentedPills::Binding binding{[&] { return selection; }, [&](const QVariant& v) { selection = v; }};
    SegmentedPills pills({{1, QStringLiteral("A label far too long to fit into a narrow pill at all")}}, binding,
                         SystemColors::orange());
    pills.resize(120, pills.sizeHint().height());
    // Starting from 11 px, the font may shrink to ceil(11 × 0.85) = 10 at the least, and here it
    // must shrink below 11.
    EXPECT_GE(pills.labelFont(0).pixelSize(), static_cast<int>(std::ceil(11 * 0.85)));
    EXPECT_LT(pills.labelFont(0).pixelSize(), 11);

    SegmentedPills empty({}, binding, SystemColors::orange());
    // With no options, only the 3-pixel inset on each side remains, giving 6 by 6.
    EXPECT_EQ(empty.sizeHint(), QSize(6, 6));
}

// Extra line spacing adds exactly its points between two lines, none above the first or below the
// last, and draws every later line that much lower; without it nothing moves.
TEST(TextBlock, LineSpacingAddsItsPointsBetweenLinesOnly)
{
    const QString text = QStringLiteral("Biggest gains: Junk Files, Upkeep. Fix the recommendations below and check again.");
    const QFont font = AppFonts::font(11.5);
    TextBlock plain(text, font, Qt::white), spaced(text, font, Qt::white);
    spaced.setLineSpacing(3);
    // At 4000 the text may fit on one line, in which case the expected difference is 3 × 0.
    for (int width : {80, 160, 320, 4000}) {
        const auto lines = plain.lines(width).size();
        EXPECT_EQ(spaced.lines(width).size(), lines) << width;
        // For example, four lines must make the spaced block exactly 9 taller.
        EXPECT_EQ(spaced.heightForWidth(width) - plain.heightForWidth(width), 3 * (lines - 1)) << width;
    }

    // Each block is rendered at width 160 onto a transparent image, so the two pictures differ
    // only where the text itself moved.
    auto picture = [](TextBlock& block) {
        block.resize(160, block.heightForWidth(160));
        QImage image(block.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        block.render(&image);
        return image;
    };
    const QImage a = picture(plain), b = picture(spaced);
    // The line height can be fractional, so each loop below runs from ceil to floor inside a line
    // and skips the rows that straddle two lines.
    const double line = QFontMetricsF(font).height();
    // The third-line comparison needs at least three lines at this width.
    ASSERT_GE(plain.lines(160).size(), 3);
    auto sameRow = [&](int rowOfA, int rowOfB) {
        // Compares whole raw rows byte for byte; both images share a size and format, so their row
        // lengths are equal.
        return std::equal(a.constScanLine(rowOfA), a.constScanLine(rowOfA) + a.bytesPerLine(), b.constScanLine(rowOfB));
    };
    // The first line's rows are unshifted, the second line's are 3 lower and the third line's are
    // 6 lower.
    for (int y = 0; y < static_cast<int>(std::floor(line)); ++y) EXPECT_TRUE(sameRow(y, y)) << "first line, row " << y;
    for (int y = static_cast<int>(std::ceil(line)); y < static_cast<int>(std::floor(2 * line)); ++y)
        EXPECT_TRUE(sameRow(y, y + 3)) << "second line, row " << y;
    for (int y = static_cast<int>(std::ceil(2 * line)); y < static_cast<int>(std::floor(3 * line)); ++y)
        EXPECT_TRUE(sameRow(y, y + 6)) << "third line, row " << y;
}
