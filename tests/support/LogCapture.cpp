/*
 * Replaces Qt's message handler while a capture lives, gathering every message into one
 * process-wide list under a mutex; the destructor restores the earlier handler and clears the
 * list.
 */
#include "support/LogCapture.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::vector<LogCapture::Line> g_lines;
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard lock(g_mutex);
    // A message without a category is stored under the empty category.
    g_lines.push_back({type, QString::fromUtf8(context.category ? context.category : ""), message});
}
}  // namespace

LogCapture::LogCapture()
{
    std::lock_guard lock(g_mutex);
    g_lines.clear();
    g_previous = qInstallMessageHandler(handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    std::lock_guard lock(g_mutex);
    g_lines.clear();
}

const std::vector<LogCapture::Line>& LogCapture::lines() const { return g_lines; }

QStringList LogCapture::messages(const QString& category) const
{
    std::lock_guard lock(g_mutex);
    QStringList out;
    for (const Line& l : g_lines)
        if (l.category == category) out.append(l.message);
    return out;
}

bool LogCapture::contains(const QString& category, const QString& fragment) const
{
    // A substring match in any message of the category.
    for (const QString& m : messages(category))
        if (m.contains(fragment)) return true;
    return false;
}
