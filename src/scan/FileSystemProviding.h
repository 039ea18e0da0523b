// The file operations that deletion staging needs, as a seam: DeleteService works through one so
// tests can make the Trash or the removal fail. DefaultFileSystem is the system's. Called from a
// worker thread; an implementation keeps no state that needs a lock.
#pragma once

#include "platform/FileOperations.h"

#include <QString>
#include <optional>
#include <string>

class FileSystemProviding {
public:
    virtual ~FileSystemProviding() = default;

    // Moves the item at `path` into the current user's Trash. Empty on success, else why not.
    virtual std::optional<QString> trashItem(const std::string& path) = 0;
    // Removes the item at `path` for good, a folder with everything in it, never following a
    // symbolic link. Empty on success, else the first failure.
    virtual std::optional<QString> removeItem(const std::string& path) = 0;
    // Moves an item a walk found into the Trash, only while it is still that item.
    virtual FileOperations::MoveResult trashWalked(const WalkedItem& item, FileOperations::RecordSlot slot = {})
    {
        return FileOperations::shared().moveWalked(item, FileOperations::MoveTarget::trash(), slot);
    }
    // Removes an item a walk found for good, only while it is still that item; `slot` is its entry
    // in the batch's record.
    virtual FileOperations::MoveResult removeWalked(const WalkedItem& item, FileOperations::RecordSlot slot = {})
    {
        return FileOperations::shared().removeWalked(item, slot);
    }
};
