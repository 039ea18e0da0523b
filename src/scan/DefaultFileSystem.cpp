#include "scan/DefaultFileSystem.h"

#include "platform/FileOperations.h"

namespace {
std::optional<QString> errorOf(QString error)
{
    if (error.isEmpty()) return std::nullopt;
    return error;
}
}  // namespace

DefaultFileSystem& DefaultFileSystem::shared()
{
    // Never destroyed (AppLifetime.h).
    static DefaultFileSystem* const files = new DefaultFileSystem;
    return *files;
}

std::optional<QString> DefaultFileSystem::trashItem(const std::string& path)
{
    // The item itself is renamed into the Trash: a link goes as a link, a folder's links are not followed.
    return errorOf(FileOperations::shared().moveToTrash(path));
}

std::optional<QString> DefaultFileSystem::removeItem(const std::string& path)
{
    return errorOf(FileOperations::shared().removeTree(path));
}
