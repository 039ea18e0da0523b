// The freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails), which stands in for the system's
// preview cache: resetting it empties it in place. Privacy and maintenance reach it through the
// command runner, where it answers the preview tool's reset command. Stateless.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace ThumbnailCache {
// The cache folder; empty when there is no cache home.
std::string folder();

// Removes every thumbnail, keeping the folders. Empty on success (also when there is no cache);
// otherwise the first failure's text. A linked cache folder is refused untouched.
QString reset();

// The stand-in of "/usr/bin/qlmanage": "-r" "cache" resets the cache; other arguments find no
// program. Returns or throws as ShellRunner::run.
std::string answerQlmanage(const std::vector<std::string>& arguments);
}  // namespace ThumbnailCache
