/*
 * Locates the administrator helper by trying three places in order and returning the resolved path
 * of the first one this process can execute and only root can replace, judged by owner and write
 * bits of the file and every folder above it.
 */
#include "scan/AdminHelperLocator.h"

#include "foundation/Paths.h"
#include "scan/AdminHelperScript.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string executableFolder()
{
    const std::string self = Paths::resolved("/proc/self/exe");
    return self.empty() ? std::string() : Paths::parentPath(self);
}

bool ownedByRootAlone(const std::string& path, bool mustBeFile)
{
    struct stat st;
    // lstat does not follow links, so a path still naming a link fails the type check.
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (mustBeFile ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return false;
    // Group and others must lack write permission; the owner's own write bit is allowed.
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
}  // namespace

bool AdminHelperLocator::isRootOwned(const std::string& path)
{
    const std::string real = Paths::resolved(path);
    if (real.empty() || !ownedByRootAlone(real, true)) return false;
    // Climbs one folder per step, stopping with true once / itself passes.
    for (std::string folder = Paths::parentPath(real);; folder = Paths::parentPath(folder)) {
        if (!ownedByRootAlone(folder, false)) return false;
        if (folder == "/") return true;
    }
}

std::vector<std::string> AdminHelperLocator::candidates(const std::string& folder)
{
    // For /opt/app/bin the second candidate lies in /opt/app/libexec/tarnby.
    return {Paths::join(folder, AdminHelperScript::helperName),
            Paths::join(Paths::join(Paths::parentPath(folder), "libexec/tarnby"), AdminHelperScript::helperName),
            Paths::join(kSystemFolder, AdminHelperScript::helperName)};
}

std::optional<std::string> AdminHelperLocator::firstTrusted(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates) {
        const std::string real = Paths::resolved(candidate);
        // Returns the resolved path, not the candidate as given.
        if (!real.empty() && ::access(real.c_str(), X_OK) == 0 && isRootOwned(real)) return real;
    }
    return std::nullopt;
}

std::optional<std::string> AdminHelperLocator::locate() { return firstTrusted(candidates(executableFolder())); }
