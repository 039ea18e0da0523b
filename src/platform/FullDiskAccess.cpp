/*
 * check asks the probe installed by setProbe, kept in a function-local static, or else
 * systemProbe. systemProbe answers true at the first readable path, and tests the home folder only
 * when none of the paths exists.
 */
#include "platform/FullDiskAccess.h"

#include "foundation/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FullDiskAccess {
namespace {
Probe& installed()
{
    static Probe probe;
    return probe;
}

bool homeIsReadable()
{
    const std::string home = Paths::homeDirectory();
    if (home.empty()) return false;
    DIR* dir = ::opendir(home.c_str());
    if (!dir) return false;
    ::closedir(dir);
    return ::access(home.c_str(), R_OK | X_OK) == 0;
}
}  // namespace

bool check(const std::vector<std::string>& paths)
{
    return installed() ? installed()(paths) : systemProbe(paths);
}

bool systemProbe(const std::vector<std::string>& paths)
{
    bool anyExists = false;
    for (const std::string& path : paths) {
        if (::access(path.c_str(), R_OK) == 0) return true;
        struct stat st;
        anyExists = anyExists || ::lstat(path.c_str(), &st) == 0;
    }
    // A path that exists but cannot be read means access is withheld, so the answer is false
    // without looking at home.
    return anyExists ? false : homeIsReadable();
}

void setProbe(Probe probe) { installed() = std::move(probe); }
}  // namespace FullDiskAccess
