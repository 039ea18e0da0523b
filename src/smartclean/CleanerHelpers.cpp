/*
 * Implements the shared scanner helpers over file descriptors: plain path-based listings, walks
 * through UserFolderWalk whose visit callback picks enter, pass or stop, and size or property-list
 * reads of a walked entry. Those reads reopen the entry below the folder that listed it and check
 * its device and inode against what the walk recorded. scanDirectoryContents builds each
 * CleanerItem::Found through Seen::finding and the walk. scanNamedPaths instead reaches each
 * labelled path from its base folder itself and fills the WalkedItem by hand.
 * installedAppBundleIds reads each bundle's Info.plist by path.
 */
#include "smartclean/CleanerHelpers.h"

#include "foundation/DiskHealthService.h"
#include "foundation/Paths.h"
#include "platform/FileReading.h"
#include "platform/OpenBeneath.h"
#include "platform/PropertyList.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CleanerHelpers {

namespace {
const QString kFolderIcon = QStringLiteral("folder.fill");
const QString kFileIcon = QStringLiteral("doc.fill");

// Takes ownership of fd: a negative fd returns nullopt with nothing to close, a failed fdopendir
// closes it here, and otherwise closedir closes it along with the stream.
std::optional<std::vector<Entry>> listFd(int fd)
{
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<Entry> entries;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        // d_type is copied as the listing gave it, so DT_UNKNOWN reaches callers unchanged.
        entries.push_back({std::string(name), e->d_type});
    }
    ::closedir(dir);
    return entries;
}

// The listed folder `entry`, opened below the folder that listed it; -1 with errno ESTALE when
// another folder is there now.
int openListed(const UserFolderWalk::Entry& entry)
{
    const std::string name(entry.name);
    // O_NOFOLLOW makes a link now standing at the name fail instead of being followed into another
    // folder.
    const int fd = ::openat(entry.folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    // entry.st is what the walk recorded when it listed the name, so a different folder renamed
    // into place since then fails here; ESTALE lets measure() tell this apart from a folder that
    // merely cannot be read.
    if (::fstat(fd, &st) != 0 || st.st_dev != entry.st.st_dev || st.st_ino != entry.st.st_ino) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// A labelled path's entry reached from its base folder: the status of both.
struct NamedEntry {
    struct stat base {};
    uint64_t baseStableId = 0;
    struct stat entry {};
    uint64_t size = 0;
};

// The labelled path opened from its base (a link at the base followed once) with no link and no
// other mount on the way, measured; nothing when it cannot be reached that way or read.
std::optional<NamedEntry> reachNamed(const CleanerPlaces::Named& named)
{
    // The path must lie strictly below base with a separating slash: base "/a" passes "/a/b" but
    // rejects "/ab/c" (the character at index 2 is 'b') and "/a/" (size 3 is not above 2 + 1).
    if (named.path.size() <= named.base.size() + 1 || !named.path.starts_with(named.base) ||
        named.path[named.base.size()] != '/')
        return std::nullopt;
    const std::string relative = named.path.substr(named.base.size() + 1);
    NamedEntry out;
    // Opened without O_NOFOLLOW, so a link at the base is followed once; its stat and stable id
    // become the root a cleanup later holds the item against.
    const UniqueFd base(::open(named.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!base.valid() || ::fstat(base.get(), &out.base) != 0) return std::nullopt;
    out.baseStableId = FileSystemId::ofOpen(base.get()).stable;
    const size_t slash = relative.rfind('/');
    // With no slash the parent is a duplicate of base, so each UniqueFd closes its own descriptor;
    // otherwise OpenBeneath opens the intermediate folders below base, e.g. "Library/Caches/x"
    // gives parent "Library/Caches" and name "x".
    const UniqueFd parent(slash == std::string::npos
                        ? ::fcntl(base.get(), F_DUPFD_CLOEXEC, 0)
                        : OpenBeneath::open(base.get(), relative.substr(0, slash), O_RDONLY | O_DIRECTORY, true));
    if (!parent.valid()) return std::nullopt;
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    // AT_SYMLINK_NOFOLLOW stats a link itself, so a link at the name is neither regular nor a
    // folder and is rejected below.
    if (::fstatat(parent.get(), name.c_str(), &out.entry, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (S_ISREG(out.entry.st_mode)) {
        // A regular file counts only when this process can read it, and its size is taken from the
        // same fstatat reading.
        if (::faccessat(parent.get(), name.c_str(), R_OK, 0) != 0) return std::nullopt;
        out.size = static_cast<uint64_t>(out.entry.st_size);
        return out;
    }
    if (!S_ISDIR(out.entry.st_mode)) return std::nullopt;  // a link there is no tool folder
    // The folder is reopened without following links and must match the fstatat reading, so the
    // folder measured is the one stat'ed and not one swapped in between.
    const UniqueFd folder(::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat now;
    if (!folder.valid() || ::fstat(folder.get(), &now) != 0 || now.st_dev != out.entry.st_dev ||
        now.st_ino != out.entry.st_ino)
        return std::nullopt;
    out.size = DiskHealthService::calculateOpenFolderSize(folder.get());
    return out;
}
}  // namespace

std::optional<std::vector<Entry>> list(const std::string& folder)
{
    // Opens by path and follows links, unlike the walks; listFd takes over the descriptor,
    // including the -1 of a failed open.
    return listFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::string lowerExtension(std::string_view name)
{
    // Uses the last dot, and a dot at index 0 means a hidden name with no extension: "Photo.JPG"
    // gives "jpg", ".bashrc" and "a." give empty. Only ASCII letters are lowered.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::optional<QVariant> readPropertyList(const std::string& path)
{
    const std::optional<std::string> bytes = FileReading::readSmallFile(path, static_cast<size_t>(kMaxPropertyListBytes));
    if (!bytes) return std::nullopt;
    return PropertyList::parse(QByteArray::fromStdString(*bytes));
}

CleanerItem::Found Seen::finding(QString name, uint64_t size, bool isDirectory, QString icon) const
{
    // The display path comes from the walk, the identity from the status the walk recorded for the
    // entry, and walk.item(entry) is the WalkedItem a cleanup checks against.
    return {std::move(name), path(), size, isDirectory, std::move(icon), CleanerItem::DiskIdentity::of(entry.st),
            walk.item(entry)};
}

std::optional<uint64_t> measure(const UserFolderWalk::Entry& entry)
{
    // A regular file uses the walk's recorded st_size without reopening; links and other kinds
    // fall through to 0, so only folders are opened.
    if (entry.isRegularFile()) return static_cast<uint64_t>(entry.st.st_size);
    if (!entry.isFolder()) return 0;
    const UniqueFd folder(openListed(entry));
    if (!folder.valid()) {
        // Gone, or something else in its place; one that cannot be read measures 0.
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR || errno == ESTALE) return std::nullopt;
        return 0;
    }
    return DiskHealthService::calculateOpenFolderSize(folder.get());
}

std::optional<QVariant> readPropertyListIn(const UserFolderWalk::Entry& entry, const std::string& name)
{
    if (!entry.isFolder()) return std::nullopt;
    // The file is read relative to the reopened and verified folder, so the property list comes
    // from the folder the walk listed and not from whatever is at its path now.
    const UniqueFd folder(openListed(entry));
    if (!folder.valid()) return std::nullopt;
    const std::optional<std::string> bytes =
        FileReading::readSmallFileAt(folder.get(), name, static_cast<size_t>(kMaxPropertyListBytes));
    if (!bytes) return std::nullopt;
    return PropertyList::parse(QByteArray::fromStdString(*bytes));
}

bool walk(const std::string& root, const std::function<Step(const Seen&)>& visit, Wants wants)
{
    // One flag serves both as the walk's cancel flag and as a check in the callback, so after a
    // visit returns stop no later entry is visited.
    std::atomic<bool> stopped{false};
    UserFolderWalk::Options options;
    options.cancel = &stopped;
    options.wants = std::move(wants);
    UserFolderWalk folders(root, std::move(options));
    // False only when the root cannot be opened; a walk stopped early still returns true.
    if (!folders.isOpen()) return false;
    folders.run([&](const UserFolderWalk::Entry& e) {
        if (stopped.load(std::memory_order_relaxed)) return false;
        const Step step = visit(Seen{folders, e});
        if (step == Step::stop) stopped.store(true, std::memory_order_relaxed);
        // Only Step::enter descends into a folder; pass and stop both leave it unentered.
        return step == Step::enter;
    });
    return true;
}

bool eachEntry(const std::string& folder, const std::function<void(const Seen&)>& visit)
{
    // Returning pass for every entry keeps the walk from entering any subfolder, which limits it
    // to the folder's immediate entries.
    return walk(folder, [&](const Seen& seen) {
        visit(seen);
        return Step::pass;
    });
}

void walkVisible(const std::string& root, const std::function<bool(const Seen&)>& visit,
                 const std::vector<std::string>& skipped, const std::function<bool(std::string_view name)>& fileNamed)
{
    walk(
        root,
        [&](const Seen& seen) {
            // Compares the walk's full path string exactly, so the same folder spelled with a
            // trailing slash or through a link does not match.
            if (!skipped.empty() && std::find(skipped.begin(), skipped.end(), seen.path()) != skipped.end())
                return Step::pass;
            // A false visit stops the whole walk rather than passing one entry.
            return visit(seen) ? Step::enter : Step::stop;
        },
        [&](std::string_view name, unsigned char type) {
            // Hidden names are refused before anything is read of them; listing names are never
            // empty, so name[0] exists.
            if (name[0] == '.') return false;
            // Folders and entries of unknown type are always wanted so the walk can still descend;
            // fileNamed filters only the other kinds, and without it every visible entry is
            // wanted.
            return !fileNamed || type == DT_DIR || type == DT_UNKNOWN || fileNamed(name);
        });
}

std::vector<CleanerItem::Found> scanDirectoryContents(const std::string& folder, uint64_t minSize,
                                                      const std::set<std::string>& excludeNames)
{
    std::vector<CleanerItem::Found> items;
    eachEntry(folder, [&](const Seen& seen) {
        const std::string_view name = seen.entry.name;
        // ".Trash" is kept despite its leading dot; excludeNames matches whole names exactly.
        if ((name[0] == '.' && name != ".Trash") || excludeNames.count(std::string(name))) return;
        const std::optional<uint64_t> size = measure(seen.entry);
        // Entries that are gone or replaced (nullopt) are dropped, and the bound is inclusive: a
        // size equal to minSize is kept.
        if (!size || *size < minSize) return;
        const bool isFolder = seen.entry.isFolder();
        items.push_back(seen.finding(Paths::display(name), *size, isFolder, isFolder ? kFolderIcon : kFileIcon));
    });
    return items;
}

std::vector<CleanerItem::Found> scanNamedPaths(const std::vector<CleanerPlaces::Named>& paths, uint64_t minSize,
                                               const QString& icon)
{
    std::vector<CleanerItem::Found> items;
    for (const CleanerPlaces::Named& named : paths) {
        // A tool folder reached through a link would be measured elsewhere, and not removed.
        const std::optional<NamedEntry> reached = reachNamed(named);
        // Unlike scanDirectoryContents the bound is strict, so with minSize 0 an empty file or a
        // folder measuring 0 is still dropped.
        if (!reached || reached->size <= minSize) continue;
        // The WalkedItem is built from reachNamed's readings: the base as root with its device,
        // stable id and inode, and the entry's identity, type and link count as fstatat saw them.
        WalkedItem walked;
        walked.path = named.path;
        walked.root = named.base;
        walked.rootDevice = reached->base.st_dev;
        walked.rootStableId = reached->baseStableId;
        walked.rootInode = reached->base.st_ino;
        walked.identity = FileIdentity::of(reached->entry);
        walked.type = reached->entry.st_mode & S_IFMT;
        walked.links = reached->entry.st_nlink;
        items.push_back({named.label, named.path, reached->size, true, icon, CleanerItem::DiskIdentity::of(reached->entry),
                         std::move(walked)});
    }
    return items;
}

std::set<std::string> installedAppBundleIds(const CleanerPlaces& places)
{
    std::set<std::string> ids;
    // The system Applications folder comes from places.systemPath and the user's from the home
    // folder; a folder that cannot be listed is skipped.
    for (const std::string& folder : {places.systemPath("/Applications"), places.home() + "/Applications"}) {
        const std::optional<std::vector<Entry>> entries = list(folder);
        if (!entries) continue;
        for (const Entry& e : *entries) {
            // Bundles are matched by name only; list and readPropertyList both go by path, so a
            // bundle that is a link is read through it.
            if (!e.name.ends_with(".app")) continue;
            const std::optional<QVariant> plist =
                readPropertyList(Paths::join(Paths::join(folder, e.name), "Contents/Info.plist"));
            // The property list must be a dictionary and the identifier a string; anything else is
            // ignored, and the set merges identifiers found in both folders.
            if (!plist || plist->typeId() != QMetaType::QVariantMap) continue;
            const QVariant id = plist->toMap().value(QStringLiteral("CFBundleIdentifier"));
            if (id.typeId() == QMetaType::QString) ids.insert(id.toString().toStdString());
        }
    }
    return ids;
}

}  // namespace CleanerHelpers
