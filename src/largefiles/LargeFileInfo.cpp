/*
 * Formats a file's age from whole days since its modification, and builds the walked-item record
 * that a move checks against.
 */
#include "largefiles/LargeFileInfo.h"

#include "foundation/Clock.h"

#include <algorithm>
#include <cmath>

QString LargeFileInfo::ageString() const { return ageString(modDate, Clock::shared().now()); }

QString LargeFileInfo::ageString(Date modDate, Date now)
{
    // Whole days, truncated toward zero. For example, 45 days gives "1mo ago" (45 / 30), and 400
    // days gives "1y ago" (400 / 365).
    const double days = std::trunc(modDate.secondsUntil(now) / 86400.0);
    // Far-off dates saturate instead of overflowing the whole-number conversion.
    const auto d = static_cast<int64_t>(std::clamp(days, -1e15, 1e15));
    if (d == 0) return QStringLiteral("Today");
    if (d <= 29) return QStringLiteral("%1d ago").arg(d);
    if (d <= 364) return QStringLiteral("%1mo ago").arg(d / 30);
    return QStringLiteral("%1y ago").arg(d / 365);
}

WalkedItem LargeFileInfo::walked() const
{
    return WalkedItem::regularFile(path, root, {rootDevice, rootStableId}, rootInode, identity);
}
