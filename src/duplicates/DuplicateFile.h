// One member of a group of files with identical content, as the duplicate finder publishes it, and
// what the walk saw of it (its root, the root's identity, the file's identity and its number of
// names), which every later open and the removal check again. A plain value.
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
    // The folder the walk reached it from and that folder's device and inode; a record without a
    // root was not walked, and a removal takes it as changed.
    std::string root;
    dev_t rootDevice = 0;
    uint64_t rootStableId = 0;  // FileSystemId::stable of the root's file system
    ino_t rootInode = 0;
    // Names the file had when walked. The finder lists one name per file, so a file with more
    // has names outside its group: moving this one frees nothing.
    nlink_t links = 1;

    bool freesSpace() const { return links <= 1; }
    // The member as a removal checks it against what the walk saw.
    WalkedItem walked() const;

    // Records are the same member when their paths are.
    bool operator==(const DuplicateFile& other) const { return path == other.path; }

    // A new record with a fresh id; `name`, `parentDir` and `modDate` come from the path and identity.
    static DuplicateFile make(std::string path, const FileIdentity& identity);
    // The same for a file a walk found, keeping where and how it was found.
    static DuplicateFile make(const WalkedItem& item);
};

template <>
struct std::hash<DuplicateFile> {
    size_t operator()(const DuplicateFile& f) const noexcept { return std::hash<std::string>()(f.path); }
};
