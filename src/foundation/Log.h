// The loggers of the program, categories "com.tarnby.app.<name>". Levels: info for progress
// and summaries, notice (shown as warning) for cancellations and refusals, error for failures.
#pragma once

#include <QLoggingCategory>
#include <QString>

namespace Log {
const QLoggingCategory& scanner();
const QLoggingCategory& cleaner();
const QLoggingCategory& deletion();  // category "delete"
const QLoggingCategory& perf();      // category "performance"
const QLoggingCategory& launch();    // the run: which one is the app of its home, and what ended it

void info(const QLoggingCategory& category, const QString& message);
void notice(const QLoggingCategory& category, const QString& message);
void error(const QLoggingCategory& category, const QString& message);
}  // namespace Log
