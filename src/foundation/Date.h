// A point in time as seconds since 2001-01-01 00:00:00 UTC, the form stored files use.
// Kept as a double so a stored date reads back and writes out to the same number.
#pragma once

#include <QDateTime>
#include <compare>

class Date {
public:
    static constexpr double kReferenceDateSince1970 = 978307200.0;
    static constexpr double kYear10000Since1970 = 253402300800.0;

    constexpr Date() = default;
    static constexpr Date fromSecondsSinceReferenceDate(double s) { return Date(s); }
    static constexpr Date fromSecondsSince1970(double s) { return Date(s - kReferenceDateSince1970); }
    static Date fromQDateTime(const QDateTime& t);
    // Year 1 of the common era: the date of records whose real date is unknown.
    static constexpr Date distantPast() { return Date(-63114076800.0); }

    constexpr double secondsSinceReferenceDate() const { return seconds_; }
    constexpr double secondsSince1970() const { return seconds_ + kReferenceDateSince1970; }
    // The nearest millisecond below (an invalid QDateTime for a date that is not a number; one far
    // beyond any calendar reads as the farthest QDateTime holds, never wrapping round).
    QDateTime toQDateTime() const;

    // Whether the date lies in the years 1970 to 9999 (UTC): a stored record dated outside them
    // is unreadable.
    constexpr bool isWithinStoredYears() const
    {
        return secondsSince1970() >= 0 && secondsSince1970() < kYear10000Since1970;
    }

    constexpr Date addingSeconds(double s) const { return Date(seconds_ + s); }
    // Seconds from this date to `later` (negative when `later` is earlier).
    constexpr double secondsUntil(Date later) const { return later.seconds_ - seconds_; }

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(double s) : seconds_(s) {}
    double seconds_ = 0;
};
