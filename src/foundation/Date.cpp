#include "foundation/Date.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

Date Date::fromQDateTime(const QDateTime& t)
{
    return fromSecondsSince1970(static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toQDateTime() const
{
    const double ms = std::floor(secondsSince1970() * 1000.0);
    if (std::isnan(ms)) return {};
    // Clamped before the conversion, which is undefined outside the integer's range.
    constexpr double kLowest = -9223372036854775808.0;    // -2^63
    constexpr double kHighest = 9223372036854774784.0;    // the largest double below 2^63
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::clamp(ms, kLowest, kHighest)), Qt::UTC);
}
