/*
 * Locates the thumbnail folder under the cache home and empties it, and answers the preview tool's
 * reset command with that emptying. reset() checks what the path is before emptying;
 * answerQlmanage() turns its outcome into the command runner's errors.
 */
#include "platform/ThumbnailCache.h"

#include "foundation/Paths.h"
#include "foundation/ShellRunner.h"
#include "platform/CacheFolder.h"
#include "platform/FileOperations.h"
#include "platform/LinuxPlaces.h"

#include <cerrno>

namespace {
constexpr const char* kQlmanage = "/usr/bin/qlmanage";
}

namespace ThumbnailCache {
std::string folder()
{
    const std::string cache = LinuxPlaces::place(LinuxPlaces::Kind::cache);
    return cache.empty() ? std::string() : Paths::join(cache, "thumbnails");
}

QString reset()
{
    const std::string path = folder();
    if (path.empty()) return {};
    // Only a real folder is emptied; a missing one is success, a link gets its own refusal text,
    // and anything else reports ENOTDIR.
    switch (CacheFolder::stateOf(path)) {
    case CacheFolder::State::missing: return {};
    case CacheFolder::State::link: return CacheFolder::kLinkedText;
    case CacheFolder::State::other: return FileOperations::errnoText(ENOTDIR);
    case CacheFolder::State::folder: break;
    }
    return CacheFolder::empty(path, true);
}

std::string answerQlmanage(const std::vector<std::string>& arguments)
{
    // Any arguments but exactly "-r" "cache" throw as if no program existed; a reset failure
    // throws as a failed command carrying its text.
    if (arguments != std::vector<std::string>{"-r", "cache"}) throw ShellRunner::LaunchError(kQlmanage, ENOENT);
    if (const QString error = reset(); !error.isEmpty()) throw ShellRunner::CommandError(kQlmanage, error.toStdString());
    return {};
}
}  // namespace ThumbnailCache
