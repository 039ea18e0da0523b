/*
 * Days left before the purge are `purgeDays` minus the whole days since the quarantine date, with
 * every step guarded against NaN and overflow.
 */
#include "quarantine/QuarantineItem.h"

#include "foundation/Clock.h"

#include <cmath>
#include <limits>

int64_t QuarantineItem::daysRemaining(Date now) const
{
    constexpr double kSecondsPerDay = 86400.0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // Truncated toward zero: 2.9 days since going in with purgeDays 7 leaves 5; a date 1.5 days in
    // the future counts as -1 and leaves 8.
    const double days = std::trunc(quarantineDate.secondsUntil(now) / kSecondsPerDay);
    // 2^63 as a double; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    int64_t whole = 0;
    if (std::isnan(days)) whole = 0;
    else if (days >= kLimit) whole = kMax;
    else if (days < -kLimit) whole = kMin;
    else whole = static_cast<int64_t>(days);

    int64_t left = 0;
    // Only when the signs differ can this overflow: many days elapsed gives kMin, then clamped to
    // 0.
    if (__builtin_sub_overflow(purgeDays, whole, &left)) left = whole > 0 ? kMin : kMax;
    return left < 0 ? 0 : left;
}

int64_t QuarantineItem::daysRemaining() const { return daysRemaining(Clock::shared().now()); }

QString QuarantineItem::idText() const { return id.toString(QUuid::WithoutBraces).toUpper(); }
