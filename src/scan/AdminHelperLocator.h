// Finds the administrator helper built with the program and says whether it may be run with
// administrator rights: only a helper that nobody but root can replace is ever run. Looked for
// next to the executable, then in ../libexec/tarnby, then in /usr/local/libexec/tarnby (where
// `scripts/run` installs it when run as root). Used by the administrator scan.
#pragma once

#include <optional>
#include <string>
#include <vector>

class AdminHelperLocator {
public:
    AdminHelperLocator() = delete;

    static constexpr const char* kSystemFolder = "/usr/local/libexec/tarnby";

    // The helper for the running executable; nothing when no candidate may be run.
    static std::optional<std::string> locate();
    // The places looked in for an executable in `executableFolder`, in order.
    static std::vector<std::string> candidates(const std::string& executableFolder);
    // The first candidate that is an executable only root can replace (symbolic links resolved);
    // a candidate that fails the rule is passed over, never run.
    static std::optional<std::string> firstTrusted(const std::vector<std::string>& candidates);

    // True when `path` (resolved) is a regular file and it and every folder above it belong to
    // root and are writable by no one else.
    static bool isRootOwned(const std::string& path);
};
