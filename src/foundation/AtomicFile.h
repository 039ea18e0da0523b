// Writes files we own so that a crash or a full disk never leaves half a file: the bytes go to a
// temporary file in the same folder, ".<name>.tmp-XXXXXX", are flushed to disk, and are renamed over
// the target. The writer holds a lock on its temporary until it is renamed, so a temporary that a
// kill left can be told from one being written, and removeLeftovers() takes it away.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

namespace AtomicFile {
// Returns an empty string on success, else why the write failed (the old file is then untouched).
QString write(const std::string& path, const QByteArray& bytes, unsigned mode = 0644);
// The same with the bytes written by `writeBytes` into the open temporary (empty, or why not), into
// the folder open as `folder` (a descriptor the caller holds) under `name` there: whatever folder
// its path names meanwhile, nothing is written anywhere else. `path` names the file in messages and
// for the step hook. With `previousName`, the file being replaced is kept under that name beside it
// (renamed, not copied; an older one there goes), so for a moment between the two renames only
// the previous one exists.
QString writeAt(int folder, const std::string& name, const std::string& path, const std::function<QString(int fd)>& writeBytes,
                unsigned mode = 0644, const std::string& previousName = {});
// Removes the temporaries of writes of `path` that a kill or a crash cut short: those no running
// writer holds.
void removeLeftovers(const std::string& path);
// The same for every file written into `folder`, a folder only we write.
void removeLeftoversIn(const std::string& folder);
// For tests: called with the target's path once the temporary is written and flushed, and once the
// file replaced is kept as the previous one, before the temporary takes the name.
enum class Step { written, previousKept };
void setStepHookForTests(std::function<void(Step, const std::string& path)> hook);

// Renames an unreadable store aside as "<path>.unreadable-<UTC yyyyMMdd-HHmmss>"; returns the new
// path, or an empty string when the rename failed.
std::string setAside(const std::string& path);
}  // namespace AtomicFile
