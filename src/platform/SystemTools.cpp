#include "platform/SystemTools.h"

#include "platform/ThumbnailCache.h"

#include <string_view>
#include <unistd.h>

namespace {
struct Tool {
    std::string_view path;
    std::initializer_list<std::string_view> candidates;  // none: the tool does not exist on Linux
};

// Tools of another system whose path here is either missing or something else entirely are
// listed with no candidate, so nothing that happens to sit at that path is ever run in their place.
const Tool table[] = {
    {"/bin/ps", {"/bin/ps", "/usr/bin/ps"}},
    {"/bin/sh", {"/bin/sh", "/usr/bin/sh"}},
    {"/usr/bin/pkexec", {"/usr/bin/pkexec", "/bin/pkexec"}},
    {"/usr/bin/sqlite3", {"/usr/bin/sqlite3"}},
    {"/usr/bin/npm", {"/usr/bin/npm", "/usr/local/bin/npm"}},
    {"/usr/local/bin/docker", {"/usr/local/bin/docker", "/usr/bin/docker"}},
    {"/usr/local/bin/brew", {"/usr/local/bin/brew", "/home/linuxbrew/.linuxbrew/bin/brew"}},
    {"/usr/bin/resolvectl", {"/usr/bin/resolvectl"}},
    {"/usr/bin/update-desktop-database", {"/usr/bin/update-desktop-database"}},
    {"/usr/bin/systemctl", {"/usr/bin/systemctl", "/bin/systemctl"}},
    {"/usr/bin/btrfs", {"/usr/bin/btrfs", "/bin/btrfs", "/usr/sbin/btrfs", "/sbin/btrfs"}},
    {"/bin/launchctl", {}},
    {"/usr/bin/tmutil", {}},
    {"/usr/sbin/system_profiler", {}},
    {"/usr/bin/osascript", {}},
    {"/usr/bin/qlmanage", {}},
    {"/usr/bin/xcrun", {}},
    {"/usr/bin/swiftc", {}},
    {"/usr/bin/mdutil", {}},
    {"/usr/bin/dscacheutil", {}},
    {"/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister", {}},
};
}  // namespace

namespace SystemTools {
std::string resolve(const std::string& tool)
{
    for (const Tool& entry : table) {
        if (entry.path != tool) continue;
        for (std::string_view candidate : entry.candidates) {
            const std::string path(candidate);
            if (::access(path.c_str(), X_OK) == 0) return path;
        }
        return {};
    }
    return tool;
}

StandIn standIn(const std::string& tool)
{
    if (tool == "/usr/bin/qlmanage") return ThumbnailCache::answerQlmanage;
    return nullptr;
}

bool isAvailable(const std::string& tool) { return standIn(tool) || !resolve(tool).empty(); }
}  // namespace SystemTools
