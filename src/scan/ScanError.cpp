/*
 * Turns a ScanError into the text the user sees, chosen by its kind. The stored path is shown
 * through Paths::display, and the open failure adds the system's message for its error number.
 */
#include "scan/ScanError.h"

#include "foundation/Paths.h"

#include <cstring>

QString ScanError::description() const
{
    const QString path = Paths::display(path_);
    switch (kind_) {
    case Kind::invalidPath:
        return QStringLiteral("Invalid path: ") + path;
    case Kind::ftsOpenFailed: {
        char buffer[256];
        // The GNU form of strerror_r returns a pointer that may be the buffer or a static string,
        // so the text is read from that returned pointer.
        const char* text = strerror_r(errorNumber_, buffer, sizeof buffer);
        return QStringLiteral("Failed to open ") + path + QStringLiteral(" for scanning: ") + QString::fromLocal8Bit(text);
    }
    case Kind::cancelled:
        return QStringLiteral("Scan was cancelled.");
    case Kind::permissionDenied:
        return QStringLiteral("Permission denied: ") + path + QStringLiteral(". Try scanning as Administrator.");
    }
    // Reached only for a value outside the four kinds, which gives an empty string.
    return {};
}
