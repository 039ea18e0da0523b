// Says in English how far a date lies from a given now, the way the screens put "when": the
// largest calendar unit that differs (years, months, weeks, days, hours, minutes, seconds) with its
// count in full words, "5 minutes ago", "in 2 days". The named presentation gives the names English
// has for one unit away, "yesterday", "next week", "last year", and "now"; the numeric one always
// counts, "1 day ago", "in 0 seconds". Plain value; any thread.
#pragma once

#include "foundation/Date.h"

#include <QString>
#include <QTimeZone>

class RelativeDateFormatter {
public:
    enum class Style { numeric, named };

    // Calendar units are counted in `zone` (a day is a calendar day there, across daylight saving).
    explicit RelativeDateFormatter(Style style = Style::numeric, QTimeZone zone = QTimeZone::systemTimeZone());

    QString string(Date date, Date relativeTo) const;
    // Relative to Clock::shared().now().
    QString stringFromNow(Date date) const;

    static QString named(Date date, Date relativeTo) { return RelativeDateFormatter(Style::named).string(date, relativeTo); }
    static QString numeric(Date date, Date relativeTo) { return RelativeDateFormatter(Style::numeric).string(date, relativeTo); }

private:
    Style style_;
    QTimeZone zone_;
};
