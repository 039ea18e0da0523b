/*
 * Builds WalkedItems for entries that no walk produced, recording the root's device, stable
 * file-system id and inode together with the entry's own identity, type and link count. ofPath
 * takes the entry's parent folder as the root and reads both by path. below reaches the entry from
 * an open root through OpenBeneath and reads it with fstatat without following a final link.
 * regularFile makes an item from stored values without touching the disk.
 */
#include "platform/WalkedItem.h"

#include "foundation/Paths.h"
#include "platform/OpenBeneath.h"

#include <fcntl.h>
#include <unistd.h>

std::optional<WalkedItem> WalkedItem::ofPath(const std::string& path, bool checkContent)
{
    const std::string parent = Paths::parentPath(path);
    struct stat entry, folder;
    // lstat describes a link at `path` itself rather than its target; the parent must be a folder,
    // since it becomes the item's root.
    if (parent.empty() || path.size() <= 1 || ::lstat(path.c_str(), &entry) != 0 || ::stat(parent.c_str(), &folder) != 0 ||
        !S_ISDIR(folder.st_mode))
        return std::nullopt;
    WalkedItem item;
    item.path = path;
    item.root = parent;
    item.rootDevice = folder.st_dev;
    // The stable id is kept only when FileSystemId sees the same device the parent's stat saw, so
    // a folder swapped between the two reads lends no id; otherwise it stays 0.
    if (const FileSystemId fs = FileSystemId::ofPath(parent); fs.device == folder.st_dev) item.rootStableId = fs.stable;
    item.rootInode = folder.st_ino;
    item.identity = FileIdentity::of(entry);
    item.type = entry.st_mode & S_IFMT;
    item.links = entry.st_nlink;
    item.checkContent = checkContent;
    // Rejects a path whose text, as relative() checks it, does not lie below the parent string it
    // was split into.
    if (item.relative().empty()) return std::nullopt;
    return item;
}

std::optional<WalkedItem> WalkedItem::below(const std::string& root, const std::string& path, bool checkContent)
{
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (rootFd < 0) return std::nullopt;
    std::optional<WalkedItem> item = below(rootFd, root, path, checkContent);
    ::close(rootFd);
    return item;
}

std::optional<WalkedItem> WalkedItem::below(int rootFd, const std::string& root, const std::string& path, bool checkContent)
{
    WalkedItem item;
    item.path = path;
    item.root = root;
    item.checkContent = checkContent;
    const std::string_view relative = item.relative();
    // Fails before any system call when `path` is not below `root`.
    if (relative.empty()) return std::nullopt;
    struct stat folder, entry;
    if (::fstat(rootFd, &folder) != 0 || !S_ISDIR(folder.st_mode)) return std::nullopt;
    const size_t slash = relative.rfind('/');
    const std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    // A path ending in "/.." would name a folder above the entry's parent, and a trailing slash
    // leaves an empty name; both are refused.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    int parent = rootFd;
    if (slash != std::string_view::npos) {
        // The way FileOperations reaches it again: no link and no other mount between root and entry.
        parent = OpenBeneath::open(rootFd, relative.substr(0, slash), O_RDONLY | O_DIRECTORY, true);
        if (parent < 0) return std::nullopt;
    }
    // AT_SYMLINK_NOFOLLOW makes a link in the last place the item itself, as lstat does in ofPath.
    const bool found = ::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
    // The intermediate folder is closed before `found` is tested so it is released on failure too;
    // rootFd stays the caller's.
    if (parent != rootFd) ::close(parent);
    if (!found) return std::nullopt;
    item.rootDevice = folder.st_dev;
    // Read from the open descriptor, so the id belongs to the same folder that fstat described.
    item.rootStableId = FileSystemId::ofOpen(rootFd).stable;
    item.rootInode = folder.st_ino;
    item.identity = FileIdentity::of(entry);
    item.type = entry.st_mode & S_IFMT;
    item.links = entry.st_nlink;
    return item;
}

WalkedItem WalkedItem::regularFile(std::string path, std::string root, const FileSystemId& rootFileSystem, ino_t rootInode,
                                   const FileIdentity& identity, nlink_t links)
{
    WalkedItem item;
    item.path = std::move(path);
    item.root = std::move(root);
    item.rootDevice = rootFileSystem.device;
    item.rootStableId = rootFileSystem.stable;
    item.rootInode = rootInode;
    item.identity = identity;
    // checkContent keeps its default of true, so isEntry also compares size and modification time
    // for these items.
    item.type = S_IFREG;
    item.links = links;
    return item;
}
