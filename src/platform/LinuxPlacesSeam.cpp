/*
 * Returns the cache, data or config base folder from its XDG variable, or a default below home,
 * and empty when that folder is home or holds it.
 */
#include "platform/LinuxPlacesSeam.h"

#include "foundation/Paths.h"

#include <cstdlib>

namespace LinuxPlaces {
std::string place(Kind kind)
{
    const char* variable = kind == Kind::cache ? "XDG_CACHE_HOME" : kind == Kind::dataHome ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME";
    const char* fallback = kind == Kind::cache ? ".cache" : kind == Kind::dataHome ? ".local/share" : ".config";
    const std::string home = Paths::standardizePath(Paths::homeDirectory());
    const char* value = std::getenv(variable);
    const std::string folder = value && value[0] == '/' ? Paths::standardizePath(value) : Paths::join(home, fallback);
    // The comparison is textual only; links are not resolved.
    if (folder.empty() || Paths::isSameOrBelow(home, folder)) return {};
    return folder;
}
}  // namespace LinuxPlaces
