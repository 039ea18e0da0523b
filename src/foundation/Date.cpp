#include "foundation/Date.h"

#include <QTimeZone>
#include <cmath>

Date Date::fromQDateTime(const QDateTime& t)
{
    return fromSecondsSince1970(static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(secondsSince1970() * 1000.0)),
                                          Qt::UTC);
}
