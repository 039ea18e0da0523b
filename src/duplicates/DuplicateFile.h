// One member of a group of files with identical content, as the duplicate finder publishes it, and
// the identity of the file it read, which removal checks again before anything moves. A plain value.
#pragma once

#include "foundation/Date.h"
#include "platform/WalkedItem.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

struct DuplicateFile {
    QUuid id;
    std::string path;   // file-system bytes: the root followed by the entry's relative path
    QString name;       // last component, for display
    Date modDate;       // Date::distantPast() when unknown
    QString parentDir;  // the name (last component only) of the folder holding the file
    FileIdentity identity;

    // Records are the same member when their paths are.
    bool operator==(const DuplicateFile& other) const { return path == other.path; }

    // A new record with a fresh id; `name`, `parentDir` and `modDate` come from the path and identity.
    static DuplicateFile make(std::string path, const FileIdentity& identity);
};

template <>
struct std::hash<DuplicateFile> {
    size_t operator()(const DuplicateFile& f) const noexcept { return std::hash<std::string>()(f.path); }
};
