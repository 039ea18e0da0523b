/*
 * Builds CleanerItem values from scanner findings and keeps the process-wide selection counter.
 * DiskIdentity::of records an entry's own status, and ScannedRoot::of records a folder's device,
 * file-system stable id and inode from one open descriptor. make() uses that folder reading on a
 * finding's parent folder to make a WalkedItem for a finding with an identity but no walk.
 * setSelected bumps the shared counter only on a real change.
 */
#include "smartclean/CleanerItem.h"

#include "foundation/Paths.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Items are made and preselected on the scan's worker, hence atomic.
std::atomic<uint64_t> g_selectionGeneration{0};
}  // namespace

std::optional<CleanerItem::DiskIdentity> CleanerItem::DiskIdentity::of(const std::string& path)
{
    struct stat st {};
    // lstat describes a link itself rather than its target; any failure gives nullopt.
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return of(st);
}

CleanerItem::DiskIdentity CleanerItem::DiskIdentity::of(const struct stat& st)
{
    DiskIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.kind = st.st_mode & S_IFMT;
    id.size = st.st_size;
    id.mtimeSeconds = st.st_mtim.tv_sec;
    id.mtimeNanoseconds = st.st_mtim.tv_nsec;
    return id;
}

std::optional<CleanerItem::ScannedRoot> CleanerItem::ScannedRoot::of(const std::string& path)
{
    // Both readings from one open folder, whatever is renamed meanwhile.
    const UniqueFd fd(path.empty() ? -1 : ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    // An empty path yields -1 and so nullopt without trying an open.
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return ScannedRoot{path, st.st_dev, FileSystemId::ofOpen(fd.get()).stable, st.st_ino};
}

bool CleanerItem::DiskIdentity::isRegularFile() const { return kind == S_IFREG; }
bool CleanerItem::DiskIdentity::isDirectory() const { return kind == S_IFDIR; }

CleanerItem::CleanerItem(QString name, std::string path, uint64_t size, bool isDirectory, QString iconName,
                         std::optional<QString> appBundleIdentifier)
    : name_(std::move(name)),
      path_(std::move(path)),
      size_(size),
      isDirectory_(isDirectory),
      iconName_(std::move(iconName)),
      appBundleIdentifier_(std::move(appBundleIdentifier))
{
}

std::shared_ptr<CleanerItem> CleanerItem::make(Found found, bool checkContent)
{
    std::optional<WalkedItem> walked = std::move(found.walked);
    if (!walked && found.identity) {
        // The finding's parent folder, read now, becomes its root; when that folder cannot be
        // opened the item gets no WalkedItem.
        if (const std::optional<ScannedRoot> root = ScannedRoot::of(Paths::parentPath(found.path))) {
            const DiskIdentity& id = *found.identity;
            // The modification time becomes one nanosecond count, e.g. 2 s and 500 ns give
            // 2000000500.
            walked = WalkedItem{.path = found.path,
                                .root = root->path,
                                .rootDevice = root->device,
                                .rootStableId = root->stableId,
                                .rootInode = root->inode,
                                .identity = {id.device, id.inode, static_cast<uint64_t>(id.size),
                                             id.mtimeSeconds * 1000000000 + id.mtimeNanoseconds},
                                .type = id.kind};
        }
    }
    if (walked) walked->checkContent = checkContent;
    // A WalkedItem with an empty relative() is dropped, so such an item carries no walked entry.
    if (walked && walked->relative().empty()) walked.reset();
    auto item = std::make_shared<CleanerItem>(std::move(found.name), std::move(found.path), found.size,
                                              found.isDirectory, std::move(found.iconName));
    // Identity and walked entry are set after construction because the constructor takes neither.
    item->identity_ = found.identity;
    item->walked_ = std::move(walked);
    return item;
}

QString CleanerItem::displayPath() const { return Paths::display(path_); }

void CleanerItem::setSelected(bool selected)
{
    // Relaxed ordering is enough because readers only compare the counter for change.
    if (selected != isSelected_) g_selectionGeneration.fetch_add(1, std::memory_order_relaxed);
    isSelected_ = selected;
    emit changed();
}

uint64_t CleanerItem::selectionGeneration() { return g_selectionGeneration.load(std::memory_order_relaxed); }
