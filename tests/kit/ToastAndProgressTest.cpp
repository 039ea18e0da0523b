// The operation progress bar's texts and fill, and the result toast's rules and layout on a manual clock.
#include "foundation/FileStyleByteFormatter.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/OperationProgressBar.h"
#include "kit/ResultToastModifier.h"
#include "kit/SystemColors.h"
#include "support/ManualClock.h"
#include "support/SteppedAnimationClock.h"

#include <QApplication>
#include <QFontMetricsF>
#include <gtest/gtest.h>

TEST(OperationProgressBar, StatusTextAndBytes)
{
    EXPECT_EQ(OperationProgressBar::statusText(QStringLiteral("Deleting"), 1234, 5000),
              QStringLiteral("Deleting 1234 of 5000\u2026"));  // no digit grouping
    OperationProgressBar bar(QStringLiteral("Restoring"), 3, 10, 1'500'000, SystemColors::blue());
    EXPECT_EQ(bar.statusText(), QStringLiteral("Restoring 3 of 10\u2026"));
    EXPECT_EQ(bar.byteText(), FileStyleByteFormatter::format(1'500'000));
    bar.setProgress(QStringLiteral("Restoring"), 4, 10, 2'000'000);
    EXPECT_EQ(bar.statusText(), QStringLiteral("Restoring 4 of 10\u2026"));
    EXPECT_EQ(bar.byteText(), FileStyleByteFormatter::format(2'000'000));
    // Counts of 2^63 bytes or more show as the largest count the formatter takes.
    bar.setProgress(QStringLiteral("Restoring"), 4, 10, UINT64_MAX);
    EXPECT_EQ(bar.byteText(), FileStyleByteFormatter::format(INT64_MAX));
}

TEST(OperationProgressBar, FillFractionAndMinimumWidth)
{
    struct Case {
        int64_t completed, total;
        double width;
    };
    const Case cases[] = {
        {0, 10, 4.0},     // nothing done: the 4 pt minimum
        {5, 0, 4.0},      // no total: fraction 0
        {5, -3, 4.0},     // a total below 1 counts as none
        {1, 100, 4.0},    // 2 pt of 200 is below the minimum
        {1, 2, 100.0},
        {3, 2, 300.0},    // not capped at the track
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(OperationProgressBar::fillWidth(200, c.completed, c.total), c.width)
            << c.completed << " of " << c.total;
}

TEST(OperationProgressBar, CompletedChangeSpringsTheBar)
{
    OperationProgressBar bar(QStringLiteral("Deleting"), 0, 10, 0, SystemColors::red());
    bar.show();
    bar.setProgress(QStringLiteral("Deleting"), 5, 10, 100);
    // Moving towards one half, not there at once.
    EXPECT_LT(bar.shownFraction(), 0.5);
    bar.setProgress(QStringLiteral("Deleting"), 5, 20, 100);  // total alone: lands at once
    EXPECT_DOUBLE_EQ(bar.shownFraction(), 0.25);
}

// A batch of 1,587 items reports one every 4 ms, each in its own turn of the event loop, while the
// animation clock gives frames every 16 ms, or every 60 ms on a thread too busy for Qt's 16. From
// half a second on, the fill is never behind the count the text showed half a second before: a
// new count turns the spring without restarting its clock, which lost the time since the last
// frame at every count and left the bar half full at "Restoring 1511 of 1587".
TEST(OperationProgressBar, TheFillKeepsUpWithItsCountThroughManyQuickUpdates)
{
    constexpr int kTotal = 1587, kUpdateMs = 4, kHalfSecond = 500 / kUpdateMs;
    for (const int frameMs : {16, 60}) {
        SCOPED_TRACE(frameMs);
        SteppedAnimationClock clock;
        OperationProgressBar bar(QStringLiteral("Restoring"), 0, kTotal, 0, SystemColors::blue());
        bar.show();  // its spinner keeps the clock running, as on screen
        QCoreApplication::processEvents();
        clock.step(frameMs);
        int worstAt = -1;
        double worst = 0;
        for (int i = 1; i <= kTotal + kHalfSecond; ++i) {
            if (i <= kTotal) bar.setProgress(QStringLiteral("Restoring"), i, kTotal, 0);
            QCoreApplication::processEvents();
            clock.pass(kUpdateMs);
            if (i * kUpdateMs % frameMs == 0) clock.step(0);
            if (i < kHalfSecond) continue;
            const double behind = OperationProgressBar::fraction(std::min(i - kHalfSecond, kTotal), kTotal) - bar.shownFraction();
            if (behind > worst) {
                worst = behind;
                worstAt = i;
            }
        }
        // A thousandth of the track: under a pixel of a bar a window wide.
        EXPECT_LT(worst, 1e-3) << "behind at update " << worstAt;
    }
}

class ResultToast : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setShared(&clock);
        content.resize(600, 300);
    }
    ManualClock clock;
    QWidget content;
};

TEST_F(ResultToast, InitialMessageShowsNothing)
{
    ResultToastModifier toast(&content, QStringLiteral("Moved 3 items"), QStringLiteral("checkmark.circle.fill"),
                              SystemColors::green());
    EXPECT_FALSE(toast.visibleMessage());
    toast.setMessage(QStringLiteral("Moved 3 items"));
    EXPECT_FALSE(toast.visibleMessage());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(ResultToast, NewMessageShowsFor3Point5Seconds)
{
    ResultToastModifier toast(&content, std::nullopt, QStringLiteral("checkmark.circle.fill"), SystemColors::green());
    toast.setMessage(QStringLiteral("Moved 3 items"));
    ASSERT_TRUE(toast.visibleMessage());
    EXPECT_EQ(*toast.visibleMessage(), QStringLiteral("Moved 3 items"));
    // Floats 20 above the content's bottom edge.
    EXPECT_DOUBLE_EQ(toast.toastRect().bottom(), 300.0 - 20.0);
    clock.advance(3.49);
    EXPECT_TRUE(toast.visibleMessage());
    clock.advance(0.02);
    EXPECT_FALSE(toast.visibleMessage());
}

TEST_F(ResultToast, SameTextDoesNotRestartAbsentIsIgnored)
{
    ResultToastModifier toast(&content, std::nullopt, QStringLiteral("checkmark.circle.fill"), SystemColors::green());
    toast.setMessage(QStringLiteral("Done"));
    clock.advance(2.0);
    toast.setMessage(QStringLiteral("Done"));  // unchanged: timer keeps running
    clock.advance(1.6);
    EXPECT_FALSE(toast.visibleMessage());

    toast.setMessage(QStringLiteral("Again"));
    clock.advance(1.0);
    toast.setMessage(std::nullopt);  // absent: the shown toast stays until its own time
    EXPECT_TRUE(toast.visibleMessage());
    clock.advance(2.6);
    EXPECT_FALSE(toast.visibleMessage());

    // The same text again after a change in between shows once more.
    toast.setMessage(QStringLiteral("Again"));
    EXPECT_TRUE(toast.visibleMessage());
}

TEST_F(ResultToast, SecondMessageReplacesTheFirstAndRestartsTheTime)
{
    ResultToastModifier toast(&content, std::nullopt, QStringLiteral("checkmark.circle.fill"), SystemColors::green());
    toast.setMessage(QStringLiteral("First"));
    clock.advance(2.0);
    toast.setMessage(QStringLiteral("Second"));
    EXPECT_EQ(*toast.visibleMessage(), QStringLiteral("Second"));
    clock.advance(3.4);  // 5.4 s after the first
    EXPECT_TRUE(toast.visibleMessage());
    clock.advance(0.2);  // 5.6 s after the first, 3.6 after the second
    EXPECT_FALSE(toast.visibleMessage());
}

TEST_F(ResultToast, FollowsItsContentsSize)
{
    ResultToastModifier toast(&content, std::nullopt, QStringLiteral("checkmark.circle.fill"), SystemColors::green());
    content.show();
    content.resize(800, 500);
    QApplication::sendPostedEvents();
    EXPECT_EQ(toast.geometry(), QRect(0, 0, 800, 500));
}

TEST_F(ResultToast, TheLookChangesOnlyWithANewMessage)
{
    const QString warning = QStringLiteral("exclamationmark.triangle.fill"), check = QStringLiteral("checkmark.circle.fill");
    ResultToastModifier toast(&content, std::nullopt, check, SystemColors::green());
    toast.setMessage(QStringLiteral("Cleaned 0 items · 1 failed"), warning, SystemColors::orange());
    EXPECT_EQ(toast.icon(), warning);
    // Later refreshes with another look and the same or no message leave the shown one as it is.
    toast.setMessage(QStringLiteral("Cleaned 0 items · 1 failed"), check, SystemColors::green());
    toast.setMessage(std::nullopt, check, SystemColors::green());
    EXPECT_EQ(toast.icon(), warning);
    EXPECT_EQ(toast.tint(), SystemColors::orange());
    EXPECT_EQ(*toast.visibleMessage(), QStringLiteral("Cleaned 0 items · 1 failed"));
    // A new message brings its own look.
    toast.setMessage(QStringLiteral("Cleaned 2 items"), check, SystemColors::green());
    EXPECT_EQ(toast.icon(), check);
    EXPECT_EQ(toast.tint(), SystemColors::green());
}

TEST_F(ResultToast, LinesBreakWhereTheMessageBreaksAndLongTextWraps)
{
    AnimatedValue::setAnimationsEnabled(false);
    ResultToastModifier toast(&content, std::nullopt, QStringLiteral("checkmark.circle.fill"), SystemColors::green());
    toast.setMessage(QStringLiteral("Could not move 2 items"));
    const QRectF one = toast.toastRect();
    toast.setMessage(QStringLiteral("Could not move 2 items\nPermission denied"));
    const QRectF two = toast.toastRect();
    const QFontMetricsF fm(AppFonts::font(12, QFont::Medium));
    // A second line: taller by a line, as wide as the longer line rather than both together.
    EXPECT_GE(two.height(), one.height() + fm.lineSpacing() - 1);
    EXPECT_NEAR(two.width(), one.width(), 1.0);
    EXPECT_DOUBLE_EQ(two.bottom(), 300.0 - 20.0);

    // Both lines are drawn, one above the other.
    content.show();
    const QImage picture = content.grab().toImage();
    auto textRows = [&](double top, double bottom) {
        int bright = 0;
        for (int y = int(top); y < int(bottom); ++y)
            for (int x = int(two.left() + 40); x < int(two.right() - 16); ++x)
                if (qGray(picture.pixel(x, y)) > 160) ++bright;
        return bright;
    };
    EXPECT_GT(textRows(two.top(), two.center().y()), 20);
    EXPECT_GT(textRows(two.center().y(), two.bottom()), 20);

    // A sentence longer than the content wraps inside it, 20 from each side at least.
    toast.setMessage(QString(QStringLiteral("Could not move the folder ")).repeated(6));
    const QRectF wrapped = toast.toastRect();
    EXPECT_GE(wrapped.left(), 20.0 - 0.5);
    EXPECT_LE(wrapped.right(), 600.0 - 20.0 + 0.5);
    EXPECT_GE(wrapped.height(), one.height() + fm.lineSpacing() - 1);
    AnimatedValue::setAnimationsEnabled(true);
}
