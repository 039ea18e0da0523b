/*
 * Defines five logging categories and writes messages under them through Qt's logger, checking
 * each level first. Notice is sent as a warning and error as critical.
 */
#include "foundation/Log.h"

namespace Log {
Q_LOGGING_CATEGORY(scannerCategory, "com.tarnby.app.scanner")
Q_LOGGING_CATEGORY(cleanerCategory, "com.tarnby.app.cleaner")
Q_LOGGING_CATEGORY(deleteCategory, "com.tarnby.app.delete")
Q_LOGGING_CATEGORY(perfCategory, "com.tarnby.app.performance")
Q_LOGGING_CATEGORY(launchCategory, "com.tarnby.app.launch")

const QLoggingCategory& scanner() { return scannerCategory(); }
const QLoggingCategory& cleaner() { return cleanerCategory(); }
const QLoggingCategory& deletion() { return deleteCategory(); }
const QLoggingCategory& perf() { return perfCategory(); }
const QLoggingCategory& launch() { return launchCategory(); }

void info(const QLoggingCategory& category, const QString& message)
{
    // The null file, line and function give the record no source location. noquote keeps the
    // message text from being quoted and escaped.
    if (category.isInfoEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).info().noquote() << message;
}

void notice(const QLoggingCategory& category, const QString& message)
{
    if (category.isWarningEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).warning().noquote() << message;
}

void error(const QLoggingCategory& category, const QString& message)
{
    if (category.isCriticalEnabled())
        QMessageLogger(nullptr, 0, nullptr, category.categoryName()).critical().noquote() << message;
}
}  // namespace Log
