// Relative date phrases and the medium date with short time.
#include "foundation/DateFormats.h"
#include "foundation/RelativeDateFormatter.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Noon, 15 March 2024 in UTC.
const QDateTime kNow(QDate(2024, 3, 15), QTime(12, 0), QTimeZone::utc());
// Routes both the described date and kNow through Date::fromQDateTime, so every row reaches the
// formatter in the same form the program uses.
Date at(const QDateTime& t) { return Date::fromQDateTime(t); }
}  // namespace

// Each row is read in both styles. The largest unit that is at least one whole unit is counted and
// truncated, never rounded: 3659 s is "1 hour", 13 days is "1 week" and 35 hours is "1 day". The
// named style swaps only the one-unit cases ("yesterday", "last week", "next month") and zero
// ("now") for words; every other count reads as in the numeric style.
TEST(RelativeDateFormatter, LargestDifferingUnitInBothPresentations)
{
    struct Case {
        QDateTime date;
        const char* numeric;
        const char* named;
    };
    // A zero or sub-second difference shows in the numeric style as the future form "in 0
    // seconds", while the named style says "now".
    const Case cases[] = {
        {kNow, "in 0 seconds", "now"},
        {kNow.addMSecs(-400), "in 0 seconds", "now"},  // less than a second is no second
        {kNow.addSecs(-1), "1 second ago", "1 second ago"},
        {kNow.addSecs(-59), "59 seconds ago", "59 seconds ago"},
        {kNow.addSecs(-60), "1 minute ago", "1 minute ago"},
        {kNow.addSecs(-3600 - 59), "1 hour ago", "1 hour ago"},
        {kNow.addSecs(-23 * 3600), "23 hours ago", "23 hours ago"},
        {kNow.addDays(-1), "1 day ago", "yesterday"},
        {kNow.addDays(-1).addSecs(-11 * 3600), "1 day ago", "yesterday"},
        {kNow.addDays(-2), "2 days ago", "2 days ago"},
        {kNow.addDays(-6), "6 days ago", "6 days ago"},
        {kNow.addDays(-7), "1 week ago", "last week"},
        {kNow.addDays(-13), "1 week ago", "last week"},
        {kNow.addDays(-14), "2 weeks ago", "2 weeks ago"},
        {kNow.addMonths(-1), "1 month ago", "last month"},
        {kNow.addMonths(-5), "5 months ago", "5 months ago"},
        {kNow.addYears(-1), "1 year ago", "last year"},
        {kNow.addYears(-3).addMonths(-2), "3 years ago", "3 years ago"},
        {kNow.addSecs(90), "in 1 minute", "in 1 minute"},
        {kNow.addDays(1), "in 1 day", "tomorrow"},
        {kNow.addDays(8), "in 1 week", "next week"},
        {kNow.addMonths(1), "in 1 month", "next month"},
        {kNow.addYears(2), "in 2 years", "in 2 years"},
    };
    // Both formatters count in UTC, the zone kNow is built in, so a day here is exactly 24 hours.
    const RelativeDateFormatter numeric(RelativeDateFormatter::Style::numeric, QTimeZone::utc());
    const RelativeDateFormatter named(RelativeDateFormatter::Style::named, QTimeZone::utc());
    for (const Case& c : cases) {
        // Milliseconds are traced because two rows differ by only 400 ms.
        SCOPED_TRACE(c.date.toString(Qt::ISODateWithMs).toStdString());
        // The first argument is the date being described and the second is the moment it is
        // measured from; a date before the second reads "ago".
        EXPECT_EQ(numeric.string(at(c.date), at(kNow)).toStdString(), c.numeric);
        EXPECT_EQ(named.string(at(c.date), at(kNow)).toStdString(), c.named);
    }
}

// Units are counted on the calendar of the formatter's zone. In 2024, 31 January plus 28 days is
// 28 February, still short of a month, so it reads 4 weeks (28 / 7). Plus 29 days is 29 February,
// the clamped "one month later", so it reads 1 month.
TEST(RelativeDateFormatter, CountsCalendarUnitsInItsTimeZone)
{
    // Calendar months, not 30-day ones: a month after 31 January is the last day of February.
    const QDateTime jan31(QDate(2024, 1, 31), QTime(9, 0), QTimeZone::utc());
    const RelativeDateFormatter utc(RelativeDateFormatter::Style::numeric, QTimeZone::utc());
    EXPECT_EQ(utc.string(at(jan31), at(jan31.addDays(28))).toStdString(), "4 weeks ago");
    EXPECT_EQ(utc.string(at(jan31), at(jan31.addDays(29))).toStdString(), "1 month ago");
    // With the arguments swapped, the same span reads in the future form.
    EXPECT_EQ(utc.string(at(jan31.addDays(29)), at(jan31)).toStdString(), "in 1 month");

    // Across the spring change in Berlin a calendar day has 23 hours: still "yesterday".
    const QTimeZone berlin("Europe/Berlin");
    // Stops here if the system has no data for the zone, rather than testing against an invalid
    // zone.
    ASSERT_TRUE(berlin.isValid());
    // Noon to noon across the change is only 23 elapsed hours, which elapsed-time counting would
    // call "23 hours ago".
    const QDateTime before(QDate(2024, 3, 30), QTime(12, 0), berlin);
    const QDateTime after(QDate(2024, 3, 31), QTime(12, 0), berlin);
    // The zone given to the formatter, not the zone of the dates, decides where calendar days
    // fall.
    EXPECT_EQ(RelativeDateFormatter(RelativeDateFormatter::Style::named, berlin).string(at(before), at(after)).toStdString(),
              "yesterday");
}

TEST(DateFormats, MediumDateWithShortTime)
{
    // The 59 seconds show that the short time drops seconds rather than rounding them: 15:04:59
    // must print as 15:04, not 15:05.
    const Date date = at(QDateTime(QDate(2024, 1, 5), QTime(15, 4, 59), QTimeZone::utc()));
    struct Case {
        QLocale locale;
        const char* expected;
    };
    // The C locale is expected to give the same text as US English; the German form has no joining
    // word between date and time.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Jan 5, 2024 at 3:04 PM"},
        {QLocale::c(), "Jan 5, 2024 at 3:04 PM"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "5 Jan 2024 at 15:04"},
        {QLocale(QLocale::German, QLocale::Germany), "5. Jan. 2024 15:04"},
    };
    // The locale name is streamed with a failure, since the rows share one date.
    for (const Case& c : cases)
        EXPECT_EQ(DateFormats::mediumDateShortTime(date, c.locale, QTimeZone::utc()).toStdString(), c.expected)
            << c.locale.name().toStdString();
    // The wall time of the zone given.
    EXPECT_EQ(DateFormats::mediumDateShortTime(date, QLocale(QLocale::English, QLocale::UnitedStates),
                                               QTimeZone("America/New_York"))
                  .toStdString(),
              "Jan 5, 2024 at 10:04 AM");
}

// "Without wrapping round" means a value too large for a millisecond count clamps to a far date on
// the correct side of 1970 instead of overflowing to the other sign.
TEST(Date, DatesBeyondAnyCalendarConvertWithoutWrappingRound)
{
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    EXPECT_GT(Date::fromSecondsSinceReferenceDate(1e300).toQDateTime(), epoch);
    EXPECT_LT(Date::fromSecondsSinceReferenceDate(-1e300).toQDateTime(), epoch);
    // 9.3e15 seconds is just past the largest count that 64-bit milliseconds can hold, so this is
    // where overflow would first show.
    EXPECT_GT(Date::fromSecondsSinceReferenceDate(9.3e15).toQDateTime(), epoch);  // 2^63 ms and a little more
    // NaN has no instant and must give an invalid QDateTime rather than some clamped date.
    EXPECT_FALSE(Date::fromSecondsSinceReferenceDate(std::nan("")).toQDateTime().isValid());
    // 1765307200.25 − 787000000.25 = 978307200 seconds, which is the reference date's offset from
    // 1970 as this test fixes it. The .25 must survive as 250 ms.
    EXPECT_EQ(Date::fromSecondsSinceReferenceDate(787000000.25).toQDateTime().toMSecsSinceEpoch(), 1765307200250);

    // The stored range is closed at 0 seconds since 1970 and open at 253402300800. It takes the
    // last millisecond before that bound but not the bound itself, and it takes nothing below 0.
    EXPECT_TRUE(Date::fromSecondsSince1970(0).isWithinStoredYears());
    EXPECT_TRUE(Date::fromSecondsSince1970(253402300799.999).isWithinStoredYears());
    EXPECT_FALSE(Date::fromSecondsSince1970(-0.001).isWithinStoredYears());
    EXPECT_FALSE(Date::fromSecondsSince1970(253402300800).isWithinStoredYears());
    // NaN is outside any range.
    EXPECT_FALSE(Date::fromSecondsSince1970(std::nan("")).isWithinStoredYears());
}
