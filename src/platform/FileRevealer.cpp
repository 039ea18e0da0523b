/*
 * Hands screens the revealer installed with setShared, else a single DesktopFileRevealer made on
 * first use; also builds file URLs from raw path bytes.
 */
#include "platform/FileRevealer.h"

#include "platform/DesktopFileRevealer.h"

#include <QByteArray>

namespace {
FileRevealer* g_shared = nullptr;
}

FileRevealer& FileRevealer::system()
{
    static DesktopFileRevealer revealer;
    return revealer;
}

FileRevealer& FileRevealer::shared() { return g_shared ? *g_shared : system(); }

void FileRevealer::setShared(FileRevealer* revealer) { g_shared = revealer; }

QUrl FileRevealer::fileUrl(const std::string& path)
{
    const QByteArray bytes(path.data(), qsizetype(path.size()));
    // Every byte outside the unreserved set except "/" is percent-encoded, so StrictMode parsing
    // sees only ASCII.
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}
