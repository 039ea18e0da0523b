// One file found by the large-file walk: where it is, how big and how old. A plain value; the
// list, the selection and the hover state know it by its id (a new one on every walk).
#pragma once

#include "foundation/Date.h"
#include "platform/WalkedItem.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <string>

struct LargeFileInfo {
    QUuid id;
    std::string path;   // file-system bytes
    QString name;       // last component, for display
    QString parentDir;  // the full path of the folder holding the file, no trailing "/"
    uint64_t size = 0;  // logical size, bytes
    Date modDate;       // whole seconds
    // Where the walk found it, for the move's checks: the root as walked, the root's device and
    // inode, and the file's identity.
    std::string root;
    dev_t rootDevice = 0;
    uint64_t rootStableId = 0;  // FileSystemId::stable of the root's file system
    ino_t rootInode = 0;
    FileIdentity identity;

    // The file as a move checks it against what the walk saw.
    WalkedItem walked() const;

    // "Today", "Nd ago", "Nmo ago" or "Ny ago", against Clock::shared().now().
    QString ageString() const;
    static QString ageString(Date modDate, Date now);
};
