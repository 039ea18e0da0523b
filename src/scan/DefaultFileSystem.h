// The system's file operations for deletion staging: the freedesktop Trash (QFile::moveToTrash)
// and a removal that never follows a symbolic link out of the item. One shared instance, used by
// the scan view model's DeleteService.
#pragma once

#include "scan/FileSystemProviding.h"

class DefaultFileSystem : public FileSystemProviding {
public:
    static DefaultFileSystem& shared();

    // A path whose bytes a text cannot carry is refused rather than trashed under another name.
    std::optional<QString> trashItem(const std::string& path) override;
    std::optional<QString> removeItem(const std::string& path) override;
};
