#include "smartclean/CleanerHelpers.h"

#include "foundation/DiskHealthService.h"
#include "foundation/Paths.h"
#include "platform/FileReading.h"
#include "platform/PropertyList.h"

#include <QByteArray>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CleanerHelpers {

namespace {
const QString kFolderIcon = QStringLiteral("folder.fill");
const QString kFileIcon = QStringLiteral("doc.fill");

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
        entries.push_back({std::string(name), e->d_type});
    }
    ::closedir(dir);
    return entries;
}

// A folder met inside a walk is opened without following a link in its last component.
std::optional<std::vector<Entry>> listInside(const std::string& folder)
{
    return listFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool isFolderEntry(const std::string& path, unsigned char type)
{
    if (type != DT_UNKNOWN) return type == DT_DIR;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

uint64_t directorySize(const std::string& path) { return DiskHealthService::calculateFolderSize(path); }

bool isReadable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

std::optional<std::vector<Entry>> list(const std::string& folder)
{
    return listFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::string lowerExtension(std::string_view name)
{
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

std::optional<Measured> measure(const std::string& path)
{
    const std::optional<CleanerItem::DiskIdentity> identity = CleanerItem::DiskIdentity::of(path);
    if (!identity) return std::nullopt;
    Measured m{*identity, 0};
    if (identity->isDirectory()) m.size = directorySize(path);
    else if (identity->isRegularFile()) m.size = static_cast<uint64_t>(identity->size);
    return m;
}

std::vector<CleanerItem::Found> scanDirectoryContents(const std::string& folder, uint64_t minSize,
                                                      const std::set<std::string>& excludeNames)
{
    std::vector<CleanerItem::Found> items;
    if (!isReadable(folder)) return items;
    const std::optional<std::vector<Entry>> entries = list(folder);
    if (!entries) return items;
    for (const Entry& e : *entries) {
        if (e.name[0] == '.' && e.name != ".Trash") continue;
        if (excludeNames.count(e.name)) continue;
        const std::string path = Paths::join(folder, e.name);
        const std::optional<Measured> m = measure(path);
        if (!m || m->size < minSize) continue;
        const bool isFolder = m->identity.isDirectory();
        items.push_back({Paths::display(e.name), path, m->size, isFolder, isFolder ? kFolderIcon : kFileIcon, m->identity});
    }
    return items;
}

std::vector<CleanerItem::Found> scanNamedPaths(const std::vector<CleanerPlaces::Named>& paths, uint64_t minSize,
                                               const QString& icon)
{
    std::vector<CleanerItem::Found> items;
    for (const CleanerPlaces::Named& named : paths) {
        // A tool folder reached through a link would be measured elsewhere, and not removed.
        if (!isReadable(named.path) || !CleanerPlaces::linkFreeBelow(named.base, named.path)) continue;
        const std::optional<Measured> m = measure(named.path);
        if (!m || m->size <= minSize) continue;
        items.push_back({named.label, named.path, m->size, true, icon, m->identity});
    }
    return items;
}

std::set<std::string> installedAppBundleIds(const CleanerPlaces& places)
{
    std::set<std::string> ids;
    for (const std::string& folder : {places.systemPath("/Applications"), places.home() + "/Applications"}) {
        const std::optional<std::vector<Entry>> entries = list(folder);
        if (!entries) continue;
        for (const Entry& e : *entries) {
            if (!e.name.ends_with(".app")) continue;
            const std::optional<QVariant> plist =
                readPropertyList(Paths::join(Paths::join(folder, e.name), "Contents/Info.plist"));
            if (!plist || plist->typeId() != QMetaType::QVariantMap) continue;
            const QVariant id = plist->toMap().value(QStringLiteral("CFBundleIdentifier"));
            if (id.typeId() == QMetaType::QString) ids.insert(id.toString().toStdString());
        }
    }
    return ids;
}

void walkVisible(const std::string& root,
                 const std::function<bool(const std::string& path, const std::string& name, bool isFolder)>& visit,
                 const std::vector<std::string>& skipped)
{
    struct Frame {
        std::string path;
        std::vector<Entry> entries;
        size_t next = 0;
    };
    std::optional<std::vector<Entry>> top = list(root);
    if (!top) return;
    std::vector<Frame> stack;
    stack.push_back({root, std::move(*top)});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Entry& e = frame.entries[frame.next++];
        if (e.name[0] == '.') continue;
        std::string path = Paths::join(frame.path, e.name);
        if (std::find(skipped.begin(), skipped.end(), path) != skipped.end()) continue;
        const bool isFolder = isFolderEntry(path, e.type);
        if (!visit(path, e.name, isFolder)) return;
        if (!isFolder) continue;
        if (std::optional<std::vector<Entry>> inner = listInside(path))
            stack.push_back({std::move(path), std::move(*inner)});  // `frame` is not used after this
    }
}

}  // namespace CleanerHelpers
