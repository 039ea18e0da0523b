// One file found by the large-file walk: where it is, how big and how old. A plain value; the
// list, the selection and the hover state know it by its id (a new one on every walk).
#pragma once

#include "foundation/Date.h"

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

    // "Today", "Nd ago", "Nmo ago" or "Ny ago", against Clock::shared().now().
    QString ageString() const;
    static QString ageString(Date modDate, Date now);
};
