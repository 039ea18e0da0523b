/*
 * Writes a date as the locale's medium date and short time. The medium pattern is derived from the
 * locale's long date pattern, and the date is converted into the given zone before formatting.
 */
#include "foundation/DateFormats.h"

#include <QRegularExpression>

namespace DateFormats {

QString mediumDateShortTime(Date date, const QLocale& requested, const QTimeZone& zone)
{
    const QLocale locale = requested.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                              : requested;
    // Qt has no medium date: it is the long one without the weekday, with a short month name.
    static const QRegularExpression weekday(QStringLiteral("dddd[,\\s]*"));
    // Only a run of exactly four M's is shortened, so longer runs of M are left as they are.
    static const QRegularExpression fullMonth(QStringLiteral("(?<!M)MMMM(?!M)"));
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    pattern.remove(weekday);
    pattern.replace(fullMonth, QStringLiteral("MMM"));
    pattern = pattern.trimmed();
    while (pattern.endsWith(QLatin1Char(','))) pattern.chop(1);

    const QDateTime local = date.toQDateTime().toTimeZone(zone);
    const QString joiner = locale.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(" ");
    return locale.toString(local.date(), pattern) + joiner + locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace DateFormats
