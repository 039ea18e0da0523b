/*
 * Formats a duration in seconds at three scales: milliseconds under one second, tenths of a second
 * under a minute, and otherwise whole minutes with truncated seconds.
 */
#include "scan/ScanResult.h"

#include "foundation/NumberText.h"

#include <cmath>

QString ScanResult::formattedDuration() const
{
    const double d = scanDuration;
    if (d < 1.0) return NumberText::fixed(d * 1000.0, 0) + QStringLiteral(" ms");
    if (d < 60.0) return NumberText::fixed(d, 1) + QStringLiteral(" s");
    // For 125.7 s: minutes = trunc(2.095) = 2 and seconds = trunc(5.7) = 5, which gives "2m 5s".
    const auto minutes = static_cast<int64_t>(std::trunc(d / 60.0));
    const auto seconds = static_cast<int64_t>(std::trunc(std::fmod(d, 60.0)));
    return QString::number(minutes) + QStringLiteral("m ") + QString::number(seconds) + QStringLiteral("s");
}
