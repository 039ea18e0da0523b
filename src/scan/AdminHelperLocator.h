// Finds the administrator helper built with the program (next to the executable, or in the
// installed libexec folder) and says whether it may be run with administrator rights: only when
// nobody but root can replace it. Used by the administrator scan.
#pragma once

#include <optional>
#include <string>

class AdminHelperLocator {
public:
    AdminHelperLocator() = delete;

    struct Helper {
        std::string path;  // absolute, symbolic links resolved
        bool elevate;      // false: run with the user's own rights
    };

    // The helper for the running executable; nothing when it is missing. When it may not be
    // elevated, says so in the scanner log at the default level.
    static std::optional<Helper> locate();
    // The same search from a given executable folder.
    static std::optional<Helper> locate(const std::string& executableFolder);

    // True when `path` (resolved) is a regular file and it and every folder above it belong to
    // root and are writable by no one else.
    static bool isRootOwned(const std::string& path);
};
