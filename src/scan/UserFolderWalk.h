// The one walk of the user's folders for the finders (large files, duplicates, similar photos): one
// root at a time, on the calling thread, over FolderWalk's link-proof engine. Every folder is opened
// below its parent with links refused and must still be the folder that was listed; a root that is
// itself a link is resolved once and its target walked; no other device is entered. Each entry comes
// with its path below the root and its identity, from which a WalkedItem can be made for the checks
// of every later open, move or removal.
//
//   UserFolderWalk walk(root);
//   walk.run([&](const UserFolderWalk::Entry& e) { if (e.isRegularFile()) keep(walk.item(e)); return true; });
#pragma once

#include "platform/WalkedItem.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

class UserFolderWalk {
public:
    struct Entry {
        std::string_view relative;  // below the root, components joined by "/"
        std::string_view name;      // the last component
        const struct stat& st;      // the entry itself (a link is not followed)
        int depth;                  // 1 for the root's own entries
        int folderFd;               // the open folder holding it, while the visit runs: to reach it below there
        bool isFolder() const { return S_ISDIR(st.st_mode); }
        bool isRegularFile() const { return S_ISREG(st.st_mode); }
    };
    // Called for every entry in walk order; for a folder, false keeps the walk out of it (a folder
    // on another device is never entered, whatever it returns).
    using Visit = std::function<bool(const Entry&)>;

    struct Options {
        const std::atomic<bool>* cancel = nullptr;
        // For tests: called with a folder's path below the root ("" for the root) after the folder is
        // listed and before any of its entries is looked at or its subfolders opened.
        std::function<void(std::string_view folder)> afterListing;
        // Called with each entry's name and its type as the listing gives it (DT_DIR, DT_REG, ...;
        // DT_UNKNOWN when the file system does not say) before its status is read: false passes
        // the entry by, neither visited nor entered. Spares a walk that wants few of its entries
        // a status read of every one.
        std::function<bool(std::string_view name, unsigned char type)> wants;
    };

    // Opens the root (following a link there once); isOpen() tells whether it is a folder that
    // could be opened.
    explicit UserFolderWalk(std::string root) : UserFolderWalk(std::move(root), Options()) {}
    UserFolderWalk(std::string root, Options options);
    ~UserFolderWalk();
    UserFolderWalk(const UserFolderWalk&) = delete;
    UserFolderWalk& operator=(const UserFolderWalk&) = delete;

    bool isOpen() const { return rootFd_ >= 0; }
    const std::string& root() const { return root_; }
    // The root folder's status (of the link's target when the root is a link).
    const struct stat& rootStatus() const { return rootStat_; }
    // The root's file system as a later start knows it again (FileSystemId::stable; 0: none).
    uint64_t rootStableId() const { return rootStableId_; }

    // Walks once: folders before what is in them, each folder's entries in the file system's order
    // and its subfolders in that order. False when the walk was cancelled (or never opened).
    bool run(const Visit& visit);

    // For tests of the finders, which make their walks themselves: called with the root as given and
    // the folder's path below it at the same moment as Options::afterListing, in every walk of the
    // process until it is cleared (an empty function).
    using ListingHook = std::function<void(const std::string& root, std::string_view folder)>;
    static void setListingHookForTests(ListingHook hook);

    // The entry as the removal and the later opens check it.
    WalkedItem item(const Entry& entry) const;
    // The absolute path of an entry: the root as given followed by the entry's relative path.
    std::string pathOf(const Entry& entry) const;

private:
    class Visitor;
    std::string root_;
    Options options_;
    ListingHook testHook_;
    int rootFd_ = -1;
    struct stat rootStat_ {};
    uint64_t rootStableId_ = 0;
};
