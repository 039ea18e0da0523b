/*
 * Formats the gap between two instants as English words. Both instants are converted to the
 * formatter's zone with the earlier one first, and componentsBetween splits the gap into calendar
 * units. The largest non-zero unit and its count then pick the phrase, with the direction taken
 * from which instant came first.
 */
#include "foundation/RelativeDateFormatter.h"

#include "foundation/Clock.h"

#include <array>
#include <cstdint>

namespace {

enum Unit { year, month, week, day, hour, minute, second };

struct UnitWords {
    const char* singular;
    const char* plural;
    const char* last;  // the name for one unit back, or nullptr
    const char* next;
};

constexpr std::array<UnitWords, 7> kWords = {{
    {"year", "years", "last year", "next year"},
    {"month", "months", "last month", "next month"},
    {"week", "weeks", "last week", "next week"},
    {"day", "days", "yesterday", "tomorrow"},
    {"hour", "hours", nullptr, nullptr},
    {"minute", "minutes", nullptr, nullptr},
    {"second", "seconds", nullptr, nullptr},
}};

// Whole calendar units from `from` to the later `to`, largest first: each step takes as many of
// its unit as fit, the rest goes on to the next.
std::array<int64_t, 7> componentsBetween(const QDateTime& from, const QDateTime& to)
{
    std::array<int64_t, 7> c{};
    QDateTime at = from;
    int64_t years = to.date().year() - at.date().year();
    // Differing year numbers can overshoot: from 2020-12-31 to 2021-01-01 the difference is 1, but
    // adding it passes `to`, so it drops to 0.
    if (years > 0 && at.addYears(int(years)) > to) --years;
    at = at.addYears(int(years));
    // Months count by month number from the point after the whole years, with the same overshoot
    // check: Jan 31 to Feb 15 is one by number, but Jan 31 plus one month lands past Feb 15, so 0.
    int64_t months = (to.date().year() - at.date().year()) * 12 + (to.date().month() - at.date().month());
    if (months > 0 && at.addMonths(int(months)) > to) --months;
    at = at.addMonths(int(months));
    int64_t days = at.date().daysTo(to.date());
    // Days likewise: 23:00 to 01:00 the next day is one calendar day by date, but adding it
    // overshoots, leaving two hours as seconds.
    if (days > 0 && at.addDays(days) > to) --days;
    at = at.addDays(days);
    int64_t seconds = at.secsTo(to);
    c[year] = years;
    c[month] = months;
    // Remaining days split into weeks and days, so a gap of ten days reads as "1 week", the
    // largest non-zero unit.
    c[week] = days / 7;
    c[day] = days % 7;
    c[hour] = seconds / 3600;
    c[minute] = seconds % 3600 / 60;
    c[second] = seconds % 60;
    return c;
}

}  // namespace

RelativeDateFormatter::RelativeDateFormatter(Style style, QTimeZone zone) : style_(style), zone_(std::move(zone)) {}

QString RelativeDateFormatter::stringFromNow(Date date) const { return string(date, Clock::shared().now()); }

QString RelativeDateFormatter::string(Date date, Date relativeTo) const
{
    // Equal instants count as future, so both instants are the same and every component is zero.
    const bool future = date >= relativeTo;
    const QDateTime a = (future ? relativeTo : date).toQDateTime().toTimeZone(zone_);
    const QDateTime b = (future ? date : relativeTo).toQDateTime().toTimeZone(zone_);
    const auto components = componentsBetween(a, b);

    // When every component is zero the loop leaves the unit at seconds with count 0.
    int unit = second;
    int64_t count = 0;
    for (int u = year; u <= second; ++u) {
        if (components[u] != 0) {
            unit = u;
            count = components[u];
            break;
        }
    }
    const UnitWords& words = kWords[unit];
    if (style_ == Style::named) {
        if (count == 0) return QStringLiteral("now");
        // Only year, month, week and day have a word for one unit; "1 hour" is still counted.
        if (count == 1 && words.last) return QString::fromLatin1(future ? words.next : words.last);
    }
    // No difference at all counts forward, as the platform's formatter says it.
    const bool forward = future || count == 0;
    const QString phrase = QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? words.singular : words.plural));
    return forward ? QStringLiteral("in %1").arg(phrase) : QStringLiteral("%1 ago").arg(phrase);
}
