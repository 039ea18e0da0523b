#include "scan/AdminHelperLocator.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "scan/AdminHelperScript.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString notElevatedText =
    QStringLiteral("Admin helper %1 is not owned by root or is writable by others; running it without administrator rights");

std::optional<std::string> resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

std::string executableFolder()
{
    const auto self = resolved("/proc/self/exe");
    return self ? Paths::parentPath(*self) : std::string();
}

bool ownedByRootAlone(const std::string& path, bool mustBeFile)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (mustBeFile ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
}  // namespace

bool AdminHelperLocator::isRootOwned(const std::string& path)
{
    const auto real = resolved(path);
    if (!real || !ownedByRootAlone(*real, true)) return false;
    for (std::string folder = Paths::parentPath(*real);; folder = Paths::parentPath(folder)) {
        if (!ownedByRootAlone(folder, false)) return false;
        if (folder == "/") return true;
    }
}

std::optional<AdminHelperLocator::Helper> AdminHelperLocator::locate(const std::string& folder)
{
    const std::string candidates[] = {
        Paths::join(folder, AdminHelperScript::helperName),
        Paths::join(Paths::join(Paths::parentPath(folder), "libexec/tarnby"), AdminHelperScript::helperName)};
    for (const std::string& candidate : candidates) {
        const auto real = resolved(candidate);
        if (!real || ::access(real->c_str(), X_OK) != 0) continue;
        const bool elevate = isRootOwned(*real);
        if (!elevate) Log::notice(Log::scanner(), notElevatedText.arg(Paths::display(*real)));
        return Helper{*real, elevate};
    }
    return std::nullopt;
}

std::optional<AdminHelperLocator::Helper> AdminHelperLocator::locate() { return locate(executableFolder()); }
