#include "scan/DefaultFileSystem.h"

#include "foundation/SharedInstances.h"
#include "platform/FreedesktopTrash.h"
#include "quarantine/QuarantineFileSystem.h"

DefaultFileSystem& DefaultFileSystem::shared()
{
    return SharedHolder<DefaultFileSystem>::get([] { return new DefaultFileSystem; });
}

std::optional<QString> DefaultFileSystem::trashItem(const std::string& path)
{
    // The item itself is renamed into the Trash: a link goes as a link, a folder's links are not followed.
    QString error = FreedesktopTrash::moveToTrash(path);
    if (error.isEmpty()) return std::nullopt;
    return error;
}

std::optional<QString> DefaultFileSystem::removeItem(const std::string& path)
{
    QString error = QuarantineFileSystem().removeTree(path);
    if (error.isEmpty()) return std::nullopt;
    return error;
}
