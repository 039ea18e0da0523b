// The absolute date texts the screens show, in the user's locale: one helper per style, so every
// list that shows a file's or a snapshot's date writes it the same way. Any thread.
#pragma once

#include "foundation/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace DateFormats {
// The medium date and the short time of the locale, "Jan 5, 2024 at 3:04 PM" in American English:
// the locale's long date without its weekday and with the month abbreviated, then its short time
// (English joins them with " at "). The C locale counts as American English.
QString mediumDateShortTime(Date date, const QLocale& locale = QLocale(),
                            const QTimeZone& zone = QTimeZone::systemTimeZone());
}  // namespace DateFormats
