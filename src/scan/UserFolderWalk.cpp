/*
 * Walks the folders below one root path on top of FolderWalk and hands each entry to a visit
 * callback. Each entry comes with its path below the root, its stat taken without following links,
 * its depth and its folder's descriptor. The constructor opens the root once. run() then drives
 * FolderWalk with a Visitor that maps each folder's token to that folder's relative path and
 * depth. The Visitor descends only into folders that the callback accepts and that lie on the
 * root's device. Cancellation is checked at every entry and thrown out as Cancelled, so run()
 * returns false.
 */
#include "scan/UserFolderWalk.h"

#include "scan/FolderWalk.h"

#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {
// Thrown from inside a listing so that it unwinds through FolderWalk::run to the catch in run().
struct Cancelled {};

std::mutex hookMutex;
// Both readers and writers of the hook take hookMutex first.
UserFolderWalk::ListingHook& testHook()
{
    static UserFolderWalk::ListingHook hook;
    return hook;
}
}  // namespace

void UserFolderWalk::setListingHookForTests(ListingHook hook)
{
    std::lock_guard lock(hookMutex);
    testHook() = std::move(hook);
}

class UserFolderWalk::Visitor final : public FolderWalk::Visitor {
public:
    // Token 0 is the root, with an empty relative path and depth 0, so the root's entries get
    // depth 1 and a bare name.
    Visitor(const UserFolderWalk& walk, const Visit& visit) : walk_(walk), visit_(visit) { folders_[0] = {std::string(), 0}; }

    void read(FolderWalk::Reader& reader, int fd, uint64_t token, std::span<const FolderWalk::Entry> entries) override
    {
        // at() throws for a token that was never recorded; a token is added just before its
        // descend and erased in finished().
        const auto [folder, depth] = folders_.at(token);
        struct Sub {
            std::string_view name;
            dev_t device;
            ino_t inode;
            std::string relative;
        };
        std::vector<Sub> subs;
        std::string relative;
        for (const FolderWalk::Entry& e : entries) {
            if (walk_.options_.cancel && walk_.options_.cancel->load(std::memory_order_relaxed)) throw Cancelled{};
            const std::string_view name(e.name, e.length);
            if (walk_.options_.wants && !walk_.options_.wants(name, e.type)) continue;
            struct stat st;
            if (::fstatat(fd, e.name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since the listing
            relative = folder;
            if (!relative.empty()) relative += '/';
            relative += name;
            const bool enter = visit_(Entry{relative, name, st, depth + 1, fd});
            // Only folders on the root's device are entered, so the walk stays on one file system
            // even when the callback says yes.
            if (enter && S_ISDIR(st.st_mode) && st.st_dev == walk_.rootStat_.st_dev)
                subs.push_back({name, st.st_dev, st.st_ino, relative});
        }
        // Runs once a folder's entries have all been visited, before any of its subfolders is
        // opened.
        if (walk_.options_.afterListing) walk_.options_.afterListing(folder);
        if (walk_.testHook_) walk_.testHook_(walk_.root_, folder);
        // Handed over last first: the walk takes the newest first, so they are read in listing order.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            const std::string name(it->name);
            // O_NOFOLLOW together with the device and inode check below makes sure that only the
            // folder stat'd during the listing is descended into.
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;  // swapped for a link, or gone
            struct stat now;
            if (::fstat(sub, &now) != 0 || now.st_dev != it->device || now.st_ino != it->inode) {
                ::close(sub);  // not the folder that was listed
                continue;
            }
            // Tokens start at 1 and only grow, so no child ever reuses the root's 0 or the token
            // of a finished folder.
            const uint64_t child = nextToken_++;
            folders_[child] = {std::move(it->relative), depth + 1};
            reader.descend(sub, now.st_dev, now.st_ino, it->name, child);
        }
    }

    void finished(unsigned, uint64_t token) override { folders_.erase(token); }

private:
    const UserFolderWalk& walk_;
    const Visit& visit_;
    // Each folder waiting or being read: its path below the root and its depth.
    std::unordered_map<uint64_t, std::pair<std::string, int>> folders_;
    uint64_t nextToken_ = 1;
};

// Trailing slashes are trimmed, but a lone "/" stays: "/Users/a//" becomes "/Users/a".
UserFolderWalk::UserFolderWalk(std::string root, Options options) : root_(std::move(root)), options_(std::move(options))
{
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    {
        std::lock_guard lock(hookMutex);
        // Copied once, so a later setListingHookForTests call does not change this walk.
        testHook_ = testHook();
    }
    // A relative root, an empty root or a root containing NUL returns before anything is opened.
    if (root_.empty() || root_[0] != '/' || root_.find('\0') != std::string::npos) return;
    // A root that is a link is followed here, once; nothing below it is.
    rootFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    // A root whose fstat fails is closed and then treated like one that could not be opened.
    if (rootFd_ >= 0 && ::fstat(rootFd_, &rootStat_) != 0) {
        ::close(rootFd_);
        rootFd_ = -1;
    }
    if (rootFd_ >= 0) rootStableId_ = FileSystemId::ofOpen(rootFd_).stable;
}

UserFolderWalk::~UserFolderWalk()
{
    if (rootFd_ >= 0) ::close(rootFd_);
}

bool UserFolderWalk::run(const Visit& visit)
{
    if (rootFd_ < 0) return false;
    // FolderWalk gets a duplicate descriptor, and rootFd_ itself is left for the destructor to
    // close.
    const int fd = ::fcntl(rootFd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    Visitor visitor(*this, visit);
    try {
        FolderWalk::run(fd, rootStat_, 0, visitor, FolderWalk::Options{1});
    } catch (const Cancelled&) {
        return false;
    }
    // A cancel raised after the last per-entry check still makes the walk report false.
    return !(options_.cancel && options_.cancel->load());
}

std::string UserFolderWalk::pathOf(const Entry& entry) const
{
    // Root "/" with relative "a/b" gives "/a/b"; root "/x" gives "/x/a/b".
    std::string path = root_;
    if (path != "/") path += '/';
    path += entry.relative;
    return path;
}

WalkedItem UserFolderWalk::item(const Entry& entry) const
{
    WalkedItem item;
    item.path = pathOf(entry);
    item.root = root_;
    item.rootDevice = rootStat_.st_dev;
    item.rootStableId = rootStableId_;
    item.rootInode = rootStat_.st_ino;
    item.identity = FileIdentity::of(entry.st);
    // Keeps only the file-type bits of the mode and drops the permission bits.
    item.type = entry.st.st_mode & S_IFMT;
    item.links = entry.st.st_nlink;
    return item;
}
