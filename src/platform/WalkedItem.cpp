#include "platform/WalkedItem.h"

#include "foundation/Paths.h"

std::optional<WalkedItem> WalkedItem::ofPath(const std::string& path, bool checkContent)
{
    const std::string parent = Paths::parentPath(path);
    struct stat entry, folder;
    if (parent.empty() || path.size() <= 1 || ::lstat(path.c_str(), &entry) != 0 || ::stat(parent.c_str(), &folder) != 0 ||
        !S_ISDIR(folder.st_mode))
        return std::nullopt;
    WalkedItem item;
    item.path = path;
    item.root = parent;
    item.rootDevice = folder.st_dev;
    item.rootInode = folder.st_ino;
    item.identity = FileIdentity::of(entry);
    item.type = entry.st_mode & S_IFMT;
    item.links = entry.st_nlink;
    item.checkContent = checkContent;
    if (item.relative().empty()) return std::nullopt;
    return item;
}

WalkedItem WalkedItem::regularFile(std::string path, std::string root, dev_t rootDevice, ino_t rootInode,
                                   const FileIdentity& identity, nlink_t links)
{
    WalkedItem item;
    item.path = std::move(path);
    item.root = std::move(root);
    item.rootDevice = rootDevice;
    item.rootInode = rootInode;
    item.identity = identity;
    item.type = S_IFREG;
    item.links = links;
    return item;
}
