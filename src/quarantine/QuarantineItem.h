// One quarantined file or folder as the quarantine store records it: where it came from, where it
// sits in the store, how big it was and when it went in, and the file that belongs to it (a Trash
// item's info file), if any. A plain value; QuarantineService owns the list.
#pragma once

#include "foundation/Date.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <string>

struct QuarantineItem {
    // A file that goes wherever the item goes: the info file of a freedesktop Trash item, which
    // alone says where the item came from. Restored, deleted and purged with the item.
    struct Companion {
        std::string originalPath;    // valid UTF-8, as the item's
        std::string quarantinePath;  // directly inside the quarantine folder
        bool operator==(const Companion&) const = default;
    };

    QUuid id;
    std::string originalPath;    // file-system bytes, always valid UTF-8 (the manifest is JSON)
    std::string quarantinePath;  // directly inside the quarantine folder
    uint64_t size = 0;
    Date quarantineDate;
    QString categoryName;
    QString fileName;
    int64_t purgeDays = 0;
    std::optional<Companion> companion;

    // Days left before the automatic purge, never below 0; a date in the future can give more
    // than `purgeDays`. Whole days are counted toward zero and saturate instead of overflowing.
    int64_t daysRemaining(Date now) const;
    int64_t daysRemaining() const;

    // The 36-character upper-case text form the manifest stores.
    QString idText() const;

    bool operator==(const QuarantineItem&) const = default;
};
