#include "platform/LocalSnapshotTool.h"

#include "platform/FileReading.h"
#include "platform/LinuxVolumeSource.h"
#include "platform/SystemTools.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <unistd.h>

namespace {
constexpr std::string_view kListVerb = "listlocalsnapshots";
constexpr std::string_view kDeleteVerb = "deletelocalsnapshots";
// Read-only snapshots only: backup tools make them read-only, and a writable snapshot is somebody's
// working copy.
constexpr const char* kListArguments[] = {"subvolume", "list", "-s", "-r", "/"};

ShellRunner::Exit exitWith(int status, std::string text) { return {status, std::move(text), {}}; }

ShellRunner::Exit notFound(const std::string& stamp)
{
    return exitWith(1, "No local snapshot dated '" + stamp + "'\n");
}

bool allDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Container engines keep image layers as snapshots below /var/lib/<engine>.
bool isBelowVarLib(std::string_view path)
{
    return path.starts_with("var/lib/") || path.find("/var/lib/") != std::string_view::npos;
}

// "YYYY-MM-DD HH:MM:SS" as "YYYY-MM-DD-HHMMSS", or empty when it is not that.
std::string stampOf(std::string_view date, std::string_view time)
{
    if (time.size() != 8 || time[2] != ':' || time[5] != ':') return {};
    std::string stamp(date);
    stamp += '-';
    stamp.append(time.substr(0, 2)).append(time.substr(3, 2)).append(time.substr(6, 2));
    return LocalSnapshotTool::isStamp(stamp) ? stamp : std::string();
}

// The value of "subvolid=" among a mount's options; none when absent or not a number.
std::optional<std::string> subvolumeIdOf(std::string_view options)
{
    constexpr std::string_view key = "subvolid=";
    while (!options.empty()) {
        const size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
        if (!option.starts_with(key)) continue;
        const std::string_view id = option.substr(key.size());
        if (id.empty() || !allDigits(id)) return std::nullopt;
        return std::string(id);
    }
    return std::nullopt;
}

bool contains(const std::vector<std::string>& ids, const std::string& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The subvolume IDs of the mounts of the btrfs file system numbered `device`; nothing when one of
// them does not name its subvolume. Another btrfs file system numbers its subvolumes on its own.
bool addSubvolumesOf(const std::vector<VolumeSource::Mount>& mounts, uint64_t device, std::vector<std::string>& ids)
{
    for (const VolumeSource::Mount& mount : mounts) {
        if (mount.fileSystemType != "btrfs" || mount.deviceNumber != device) continue;
        std::optional<std::string> id = subvolumeIdOf(mount.superOptions);
        if (!id) return false;
        if (!contains(ids, *id)) ids.push_back(std::move(*id));
    }
    return true;
}

// The mount namespace of a process folder ("mnt:[4026531841]"); empty when it cannot be read
// (another user's process, or one that has ended).
std::string mountNamespaceOf(const std::string& process)
{
    char target[128];
    const ssize_t n = ::readlink((process + "/ns/mnt").c_str(), target, sizeof target);
    return n > 0 && size_t(n) < sizeof target ? std::string(target, size_t(n)) : std::string();
}
}  // namespace

LocalSnapshotTool::Sources LocalSnapshotTool::defaultSources()
{
    Sources s;
    s.mountinfo = [] { return readMountInfo("/proc/self/mountinfo"); };
    s.procRoot = "/proc";
    s.btrfs = SystemTools::resolve(kBtrfs);
    s.run = [](const std::string& program, const std::vector<std::string>& arguments) {
        // The creation time follows the locale's time format otherwise.
        return ShellRunner::execute(program, arguments, nullptr, {.mergeStreams = true, .environment = {"LC_ALL=C"}});
    };
    return s;
}

LocalSnapshotTool::LocalSnapshotTool(Sources sources) : sources_(std::move(sources)) {}

bool LocalSnapshotTool::isStamp(std::string_view text)
{
    return text.size() == 17 && text[4] == '-' && text[7] == '-' && text[10] == '-' && allDigits(text.substr(0, 4)) &&
           allDigits(text.substr(5, 2)) && allDigits(text.substr(8, 2)) && allDigits(text.substr(11, 6));
}

std::optional<std::string> LocalSnapshotTool::readMountInfo(const std::string& path)
{
    return FileReading::readSmallFile(path, kMountInfoLimit);
}

std::optional<std::vector<std::string>> LocalSnapshotTool::mountedSubvolumes(const std::string& mountinfo,
                                                                             const std::vector<std::string>& others)
{
    const std::vector<VolumeSource::Mount> mounts = LinuxVolumeSource::parseMountInfo(mountinfo);
    const VolumeSource::Mount* root = nullptr;
    for (const VolumeSource::Mount& mount : mounts)
        if (mount.mountPoint == "/") root = &mount;
    if (!root || root->fileSystemType != "btrfs" || root->deviceNumber == 0) return std::nullopt;
    // Every subvolume mount of one btrfs file system shows the same major:minor, in every namespace.
    std::vector<std::string> ids;
    if (!addSubvolumesOf(mounts, root->deviceNumber, ids)) return std::nullopt;
    for (const std::string& other : others)
        if (!addSubvolumesOf(LinuxVolumeSource::parseMountInfo(other), root->deviceNumber, ids)) return std::nullopt;
    return ids;
}

std::vector<std::string> LocalSnapshotTool::otherMountTables(const std::string& procRoot)
{
    std::vector<std::string> tables;
    const std::optional<std::vector<std::string>> names = FileReading::listNames(procRoot);
    if (!names) return tables;
    // Thousands of processes share a handful of namespaces: each namespace's table is read once,
    // and a table whose namespace cannot be told is parsed once per distinct text.
    std::set<std::string> namespaces;
    std::set<std::string> unnamedTables;
    if (std::string own = mountNamespaceOf(procRoot + "/self"); !own.empty()) namespaces.insert(std::move(own));
    for (const std::string& name : *names) {
        if (name.empty() || !allDigits(name)) continue;
        const std::string process = procRoot + "/" + name;
        const std::string space = mountNamespaceOf(process);
        if (!space.empty() && namespaces.contains(space)) continue;
        // A process that has ended leaves its namespace to the next one that shares it.
        std::optional<std::string> table = readMountInfo(process + "/mountinfo");
        if (!table) continue;
        if (!space.empty()) namespaces.insert(space);
        else if (!unnamedTables.insert(*table).second) continue;
        tables.push_back(std::move(*table));
    }
    return tables;
}

std::vector<LocalSnapshotTool::Snapshot> LocalSnapshotTool::parseListing(std::string_view listing)
{
    // "ID 258 gen 9 cgen 9 top level 5 otime 2024-01-05 10:20:30 path snapshots/1/snapshot"
    std::vector<Snapshot> snapshots;
    while (!listing.empty()) {
        const size_t end = listing.find('\n');
        const std::string_view line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);

        if (!line.starts_with("ID ")) continue;
        const size_t idEnd = line.find(' ', 3);
        const std::string_view id = line.substr(3, idEnd == std::string_view::npos ? std::string_view::npos : idEnd - 3);
        const size_t otime = line.find(" otime ");
        const size_t path = line.find(" path ", otime == std::string_view::npos ? 0 : otime);
        if (id.empty() || !allDigits(id) || otime == std::string_view::npos || path == std::string_view::npos) continue;
        const std::string_view when = line.substr(otime + 7, path - otime - 7);
        const size_t blank = when.find(' ');
        if (blank == std::string_view::npos) continue;
        std::string stamp = stampOf(when.substr(0, blank), when.substr(blank + 1));
        if (stamp.empty() || isBelowVarLib(line.substr(path + 6))) continue;
        snapshots.push_back({std::string(id), std::move(stamp)});
    }
    return snapshots;
}

// Any failure, a failed start included, as a non-zero exit with its text.
ShellRunner::Exit LocalSnapshotTool::runBtrfs(const std::vector<std::string>& arguments) const
{
    try {
        if (sources_.btrfs.empty()) throw ShellRunner::LaunchError(kBtrfs, ENOENT);
        ShellRunner::Exit exit = sources_.run(sources_.btrfs, arguments);
        if (exit.status != 0) exit.status = 1;
        return exit;
    } catch (const ShellRunner::LaunchError& e) {
        return exitWith(1, e.description().toStdString() + "\n");
    }
}

std::optional<std::vector<std::string>> LocalSnapshotTool::mountedNow() const
{
    const std::optional<std::string> mounts = sources_.mountinfo();
    if (!mounts) return std::nullopt;
    return mountedSubvolumes(*mounts, sources_.procRoot.empty() ? std::vector<std::string>()
                                                                : otherMountTables(sources_.procRoot));
}

LocalSnapshotTool::Listing LocalSnapshotTool::list() const
{
    const std::optional<std::vector<std::string>> mounted = mountedNow();
    if (!mounted) return {};
    ShellRunner::Exit exit = runBtrfs({std::begin(kListArguments), std::end(kListArguments)});
    if (exit.status != 0) return {{}, std::move(exit)};
    std::vector<Snapshot> snapshots = parseListing(exit.out);
    std::erase_if(snapshots, [&](const Snapshot& s) { return contains(*mounted, s.id); });
    return {std::move(snapshots), std::nullopt};
}

std::optional<LocalSnapshotTool::Snapshot> LocalSnapshotTool::single(const std::string& stamp,
                                                                      ShellRunner::Exit& refusal) const
{
    refusal = notFound(stamp);
    if (!isStamp(stamp)) return std::nullopt;
    Listing listing = list();
    if (listing.failure) {
        refusal = *listing.failure;
        return std::nullopt;
    }
    std::optional<Snapshot> found;
    for (Snapshot& s : listing.snapshots) {
        if (s.stamp != stamp) continue;
        // Two snapshots of one second cannot be told apart by their name: neither is deleted.
        if (found) return std::nullopt;
        found = std::move(s);
    }
    // It may have been mounted since the table was read for the listing.
    if (found) {
        const std::optional<std::vector<std::string>> mounted = mountedNow();
        if (!mounted || contains(*mounted, found->id)) return std::nullopt;
    }
    return found;
}

ShellRunner::Exit LocalSnapshotTool::remove(const std::string& stamp) const
{
    ShellRunner::Exit refusal;
    const std::optional<Snapshot> snapshot = single(stamp, refusal);
    if (!snapshot) return refusal;
    ShellRunner::Exit exit = runBtrfs({"subvolume", "delete", "--subvolid", snapshot->id, "/"});
    if (exit.status != 0) return exit;
    return exitWith(0, "Deleted local snapshot '" + stamp + "'\n");
}

ShellRunner::Exit LocalSnapshotTool::answer(const std::vector<std::string>& arguments) const
{
    if (arguments.size() == 2 && arguments[0] == kListVerb && arguments[1] == "/") {
        const Listing listing = list();
        if (listing.failure) return *listing.failure;
        std::string text(kListHeader);
        for (const Snapshot& s : listing.snapshots)
            text.append(kNamePrefix).append(s.stamp).append(kNameSuffix).append("\n");
        return exitWith(0, std::move(text));
    }
    if (arguments.size() == 2 && arguments[0] == kDeleteVerb) return remove(arguments[1]);
    return exitWith(1, "Usage: tmutil listlocalsnapshots / | tmutil deletelocalsnapshots <date>\n");
}

std::optional<LocalSnapshotTool::Command> LocalSnapshotTool::deletionCommand(const std::string& stamp) const
{
    ShellRunner::Exit refusal;
    const std::optional<Snapshot> snapshot = single(stamp, refusal);
    if (!snapshot || sources_.btrfs.empty()) return std::nullopt;
    return Command{sources_.btrfs, {"subvolume", "delete", "--subvolid", snapshot->id, "/"}};
}

std::string LocalSnapshotTool::program() const { return sources_.btrfs.empty() ? std::string(kBtrfs) : sources_.btrfs; }
