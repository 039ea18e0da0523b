#include "platform/SystemTools.h"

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
    {"/bin/launchctl", {}},
    {"/usr/bin/tmutil", {}},
    {"/usr/sbin/system_profiler", {}},
    {"/usr/bin/osascript", {}},
    {"/usr/bin/qlmanage", {}},
    {"/usr/bin/xcrun", {}},
    {"/usr/bin/swiftc", {}},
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
}  // namespace SystemTools
