// Writes files we own so that a crash or a full disk never leaves half a file: the bytes go to a
// temporary file in the same folder, are flushed to disk, and are renamed over the target.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

namespace AtomicFile {
// Returns an empty string on success, else why the write failed (the old file is then untouched).
QString write(const std::string& path, const QByteArray& bytes, unsigned mode = 0644);
// Renames an unreadable store aside as "<path>.unreadable-<UTC yyyyMMdd-HHmmss>"; returns the new
// path, or an empty string when the rename failed.
std::string setAside(const std::string& path);
}  // namespace AtomicFile
