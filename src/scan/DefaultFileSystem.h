// The system's file operations for deletion staging, over the safe layer FileOperations: the
// freedesktop Trash and a removal that never follows a symbolic link out of the item nor enters a
// mount. One stateless instance for the process, never destroyed (AppLifetime.h): the scan view
// model's DeleteService, Smart Clean, Large Files.
#pragma once

#include "scan/FileSystemProviding.h"

class DefaultFileSystem : public FileSystemProviding {
public:
    static DefaultFileSystem& shared();

    // The item goes into the Trash under its own bytes, whatever they are.
    std::optional<QString> trashItem(const std::string& path) override;
    std::optional<QString> removeItem(const std::string& path) override;
};
