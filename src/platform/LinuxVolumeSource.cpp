/*
 * Gathers volume facts on Linux from /proc/self/mountinfo, /dev/disk and sysfs. mounts() and
 * parseMountInfo parse the mount table into Mount records; the internal MountLine also keeps each
 * device's major and minor numbers. facts() starts from the capacities of FileSystemSpace, then
 * picks the mount of the path's device whose mount point most closely holds the resolved path.
 * From that mount it finds the block device, its label and UUID, and whether it is removable. Each
 * call reads these sources again, and a source that is missing only leaves its fields unset.
 */
#include "platform/LinuxVolumeSource.h"

#include "foundation/Paths.h"
#include "platform/FileSystemSpace.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// The device numbers are kept beside the Mount because facts() matches and looks up by them;
// mounts() and parseMountInfo drop them.
struct MountLine {
    VolumeSource::Mount mount;
    unsigned major = 0;
    unsigned minor = 0;
};

// Mount points in the table write space, tab, newline and backslash as "\ooo".
std::string unescapeOctal(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            // "\040" gives 0*64 + 4*8 + 0 = 32, a space, so "my\040disk" becomes "my disk".
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// udev writes unsafe bytes of labels as "\xNN".
std::string unescapeHex(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            // "\x20" gives 32, a space.
            out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<MountLine> parseMountLines(std::istream& in)
{
    std::vector<MountLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, field;
        // The fixed fields are: mount ID, parent ID, major:minor, root and mount point; a line
        // with fewer fields is skipped.
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint)) continue;
        // Optional fields run up to the "-" separator; after it come the file-system type, the
        // source device and the super options.
        while (fields >> field && field != "-") {
        }
        MountLine m;
        if (!(fields >> m.mount.fileSystemType >> m.mount.device)) continue;
        // Super options may be missing; they are then left empty.
        fields >> m.mount.superOptions;
        m.mount.mountPoint = unescapeOctal(mountPoint);
        m.mount.device = unescapeOctal(m.mount.device);
        m.mount.root = unescapeOctal(root);
        // A line whose major:minor cannot be parsed is dropped.
        if (std::sscanf(numbers.c_str(), "%u:%u", &m.major, &m.minor) != 2) continue;
        m.mount.deviceNumber = makedev(m.major, m.minor);
        lines.push_back(std::move(m));
    }
    return lines;
}

std::optional<std::vector<MountLine>> readMountTable()
{
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return std::nullopt;
    return parseMountLines(in);
}

// The entry of /dev/disk/<folder> that names the block device `rdev`.
std::optional<std::string> diskLinkName(const char* folder, dev_t rdev)
{
    DIR* dir = ::opendir(folder);
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        // Skips ".", ".." and any other name starting with a dot.
        if (e->d_name[0] == '.') continue;
        struct stat st;
        const std::string path = std::string(folder) + "/" + e->d_name;
        // stat follows the link to the device node, and the first match wins.
        if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == rdev) {
            found = unescapeHex(e->d_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::optional<std::string> readFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    // An empty or unreadable file gives nullopt.
    if (!in || !std::getline(in, line)) return std::nullopt;
    return line;
}
}  // namespace

std::vector<VolumeSource::Mount> LinuxVolumeSource::parseMountInfo(const std::string& text)
{
    std::istringstream in(text);
    std::vector<Mount> out;
    for (auto& m : parseMountLines(in)) out.push_back(std::move(m.mount));
    return out;
}

std::optional<std::vector<VolumeSource::Mount>> LinuxVolumeSource::mounts() const
{
    auto table = readMountTable();
    if (!table) return std::nullopt;
    std::vector<Mount> out;
    for (auto& m : *table) out.push_back(std::move(m.mount));
    return out;
}

std::optional<VolumeSource::Facts> LinuxVolumeSource::facts(const std::string& path) const
{
    const std::optional<FileSystemSpace> space = FileSystemSpace::of(path);
    // Without space figures there are no facts; from here on, at least the capacities are
    // returned.
    if (!space) return std::nullopt;
    Facts f;
    f.totalCapacity = space->total();
    f.availableCapacity = space->free;

    struct stat st;
    const auto table = readMountTable();
    if (!table || ::stat(path.c_str(), &st) != 0) return f;
    char resolved[PATH_MAX];
    // The mount points are real paths, so a symlinked path is resolved first; if that fails, the
    // path is used as given.
    const std::string real = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    // The mount of this device whose mount point holds the path most closely.
    const MountLine* best = nullptr;
    for (const MountLine& m : *table) {
        if (makedev(m.major, m.minor) != st.st_dev || !Paths::isSameOrBelow(real, m.mount.mountPoint)) continue;
        // Using ">=" lets the later of two equal mount points win: the mount stacked on top, which
        // mountinfo lists after the one below it.
        if (!best || m.mount.mountPoint.size() >= best->mount.mountPoint.size()) best = &m;
    }
    if (!best) return f;
    f.formatDescription = QString::fromStdString(best->mount.fileSystemType);

    // The block device: the mount's own numbers, or the device node's where the file system
    // reports other ones (btrfs subvolumes).
    dev_t device = makedev(best->major, best->minor);
    struct stat ds;
    // When the device node is missing or is not a block device, a nonzero major keeps the mount's
    // own numbers.
    if (::stat(best->mount.device.c_str(), &ds) == 0 && S_ISBLK(ds.st_mode)) device = ds.st_rdev;
    else if (best->major == 0) return f;  // not on a block device

    if (auto label = diskLinkName("/dev/disk/by-label", device)) f.name = Paths::display(*label);
    if (auto uuid = diskLinkName("/dev/disk/by-uuid", device)) f.uuid = QString::fromStdString(*uuid);

    // For example "/sys/dev/block/8:1" resolves to the device's sysfs folder. A partition's folder
    // has a "partition" file, and its parent, the whole disk, holds the "removable" file.
    const std::string sysLink = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    char sys[PATH_MAX];
    if (::realpath(sysLink.c_str(), sys)) {
        std::string disk = sys;
        if (::access((disk + "/partition").c_str(), F_OK) == 0) disk = Paths::parentPath(disk);
        if (auto removable = readFirstLine(disk + "/removable")) {
            f.isRemovable = *removable == "1";
            // Both flags are set only when "removable" could be read; a USB disk that reports "0"
            // still counts as not internal.
            f.isInternal = !*f.isRemovable && std::string(sys).find("/usb") == std::string::npos;
        }
    }
    return f;
}

std::optional<std::string> LinuxVolumeSource::symbolicLinkTarget(const std::string& path) const
{
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so the returned length n bounds the string.
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    return std::string(buffer, size_t(n));
}

bool LinuxVolumeSource::isMountOfFile(const std::string& path) const
{
    struct stat st;
    // True for any existing non-directory, such as a file bind-mounted over another; stat follows
    // symlinks.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
