// What a walk of the user's folders saw of one entry, kept with the entry so that whatever later
// opens, moves or removes it can prove it is still that entry: the root it was reached from with the
// root's identity, and the entry's own identity. Plain values, made by UserFolderWalk (or, for items
// found by a listing, by WalkedItem::ofPath) and checked by FileOperations.
#pragma once

#include "platform/FileSystemId.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// What lstat or fstat said about a file. Two readings of one unchanged file compare equal.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t size = 0;
    int64_t mtimeNs = 0;  // modification time, nanoseconds since 1970

    bool operator==(const FileIdentity&) const = default;
    static FileIdentity of(const struct stat& st)
    {
        return {st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size),
                static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
};

struct WalkedItem {
    std::string path;  // the root followed by the entry's path below it (file-system bytes)
    std::string root;  // the folder the walk started from, as given (a link there was followed once)
    dev_t rootDevice = 0;
    // The root's file system as a later start knows it again (FileSystemId::stable; 0: by its device
    // alone), read when the walk opened the root: a record names the item's folder by it.
    uint64_t rootStableId = 0;
    ino_t rootInode = 0;
    FileIdentity identity;
    mode_t type = 0;         // S_IFMT bits of the entry
    nlink_t links = 1;       // names the file had when walked
    bool checkContent = true;  // a regular file must also keep its size and modification time

    bool operator==(const WalkedItem&) const = default;

    // The entry's path below the root; empty when `path` does not lie below `root`.
    std::string_view relative() const
    {
        const std::string_view p(path);
        if (root == "/") return p.size() > 1 && p[0] == '/' ? p.substr(1) : std::string_view();
        if (p.size() <= root.size() + 1 || !p.starts_with(root) || p[root.size()] != '/') return {};
        return p.substr(root.size() + 1);
    }
    bool isRegularFile() const { return S_ISREG(type); }
    // Whether a reading of an entry (lstat, fstat) is this item: device, inode and type, and for a
    // regular file whose content is checked, its size and time too.
    bool isEntry(const struct stat& st) const
    {
        if (st.st_dev != identity.device || st.st_ino != identity.inode || (st.st_mode & S_IFMT) != type) return false;
        return !checkContent || !S_ISREG(st.st_mode) || FileIdentity::of(st) == identity;
    }
    FileSystemId rootFileSystem() const { return {rootDevice, rootStableId}; }

    // The entry at `path` as it is now, its parent folder taken as the root: for items that a
    // listing found rather than a walk. Nothing when either cannot be read.
    static std::optional<WalkedItem> ofPath(const std::string& path, bool checkContent = true);
    // The entry at `path` as it is now, reached below the folder `root` (a link at the root itself is
    // followed once) without a link or another mount on the way: for items found below a known place
    // rather than by a walk. Nothing when `path` is not below `root` or either cannot be read.
    static std::optional<WalkedItem> below(const std::string& root, const std::string& path, bool checkContent = true);
    // The same below a root the caller opened from `root` and holds as `rootFd`.
    static std::optional<WalkedItem> below(int rootFd, const std::string& root, const std::string& path,
                                           bool checkContent = true);
    // A regular file a walk found, made again from what the finder's record of it kept.
    static WalkedItem regularFile(std::string path, std::string root, const FileSystemId& rootFileSystem, ino_t rootInode,
                                  const FileIdentity& identity, nlink_t links = 1);
};
