/*
 * Finds the physical drive behind the root file system and renders it as a JSON report. rootDrive
 * reads the "/" mount from mountinfo under the Sources' proc root, maps it to a block folder under
 * the sys root, then walks down partitions and stacked devices to a whole disk and reads its
 * model, transport and rotational flag. The SMART verdict comes only from the Sources' optional
 * smartVerdict callback; smartctlVerdict runs smartctl for it and parseSmartctlOutput reads its
 * JSON. render writes each known field and leaves an empty array when there is no drive.
 */
#include "platform/StorageReport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVerified = "Verified";
constexpr std::string_view kFailing = "Failing";
constexpr std::string_view kRotational = "rotational";
constexpr std::string_view kMountPoint = "mount_point";
constexpr int kSmartctlTimeoutMs = 15000;
// Stacked block devices (dm-crypt on LVM on a partition) are a few levels deep; the bound only
// stops a malformed tree from looping.
constexpr int kMaxLayers = 16;

// A missing or unreadable file gives an empty string, which callers treat as unknown.
std::string readTrimmed(const fs::path& file)
{
    std::ifstream in(file);
    if (!in) return {};
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// Splits on runs of whitespace, so repeated spaces never make empty fields.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

struct RootMount {
    std::string majorMinor;
    std::string source;
};

// The mount seen at "/" by this process; a later line over-mounts an earlier one.
std::optional<RootMount> rootMount(const std::string& procRoot)
{
    std::ifstream in(fs::path(procRoot) / "self" / "mountinfo");
    std::optional<RootMount> found;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = splitFields(line);
        // Field 4 is the mount point. The optional fields after field 5 vary in number, so the "-"
        // separator is searched for, not indexed.
        if (f.size() < 5 || f[4] != "/") continue;
        const auto dash = std::find(f.begin() + 5, f.end(), "-");
        RootMount m{f[2], {}};
        // After "-" come the type, then the source. For "36 25 0:32 / / rw shared:1 - btrfs
        // /dev/nvme0n1p2 rw" this gives majorMinor "0:32" and source "/dev/nvme0n1p2". With fewer
        // than three fields from the dash, the source stays empty.
        if (std::distance(dash, f.end()) >= 3) m.source = *(dash + 2);  // "-", type, source
        // Each match overwrites the last, so the last "/" line wins.
        found = m;
    }
    return found;
}

std::optional<fs::path> resolved(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    if (ec) return std::nullopt;
    return c;
}

// The sysfs folder of the block device behind the root mount. File systems such as btrfs report
// an anonymous device number (major 0), so the mount source names the device instead.
std::optional<fs::path> rootBlockFolder(const StorageReport::Sources& s)
{
    const std::optional<RootMount> mount = rootMount(s.procRoot);
    if (!mount) return std::nullopt;
    const fs::path sys(s.sysRoot);
    // This is a starts-with test. Any major other than 0 resolves sys/dev/block/MAJ:MIN, and a
    // failed resolve falls through to the source.
    if (mount->majorMinor.rfind("0:", 0) != 0) {
        if (auto dir = resolved(sys / "dev" / "block" / mount->majorMinor)) return dir;
    }
    // Sources outside /dev, such as tmpfs, cannot name a block device.
    if (mount->source.rfind("/dev/", 0) != 0) return std::nullopt;
    std::error_code ec;
    fs::path node = fs::canonical(mount->source, ec);  // /dev/mapper/x -> /dev/dm-0
    // If the node cannot be resolved, the source's own last component names the sysfs entry.
    if (ec) node = mount->source;
    return resolved(sys / "class" / "block" / node.filename());
}

// Partition -> its disk; a mapped or RAID device -> the disk under its first member.
fs::path wholeDisk(fs::path dir)
{
    for (int layer = 0; layer < kMaxLayers; ++layer) {
        std::error_code ec;
        // A partition's folder lies inside its disk's folder, so nvme0n1/nvme0n1p2 becomes
        // nvme0n1.
        if (fs::exists(dir / "partition", ec)) dir = dir.parent_path();
        std::vector<fs::path> members;
        // A missing slaves folder only sets ec and yields no members, so dir is returned as the
        // disk.
        for (const auto& e : fs::directory_iterator(dir / "slaves", ec)) members.push_back(e.path());
        if (members.empty()) return dir;
        // Sorting makes the choice of member independent of directory order.
        std::sort(members.begin(), members.end());
        const std::optional<fs::path> next = resolved(members.front());
        if (!next) return dir;
        dir = *next;
    }
    return dir;
}

std::string transportOf(const std::string& name, const std::string& devicePath)
{
    const auto has = [&](std::string_view part) { return devicePath.find(part) != std::string::npos; };
    const auto startsWith = [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; };
    // The order matters: a USB stick named sdb matches "/usb" before the "sd" prefix could call it
    // SCSI.
    if (startsWith("nvme")) return "NVMe";
    if (has("/usb")) return "USB";
    if (has("/ata")) return "SATA";
    if (startsWith("mmcblk")) return "SD";
    if (has("/virtio")) return "Virtio";
    if (startsWith("sd")) return "SCSI";
    return {};
}

}  // namespace

std::optional<StorageReport::Drive> StorageReport::rootDrive(const Sources& sources)
{
    const std::optional<fs::path> block = rootBlockFolder(sources);
    if (!block) return std::nullopt;
    const fs::path disk = wholeDisk(*block);

    Drive d;
    d.kernelName = disk.filename().string();
    d.model = readTrimmed(disk / "device" / "model");
    if (d.model.empty()) d.model = readTrimmed(disk / "device" / "name");  // MMC cards
    d.transport = transportOf(d.kernelName, disk.string());
    const std::string rotational = readTrimmed(disk / "queue" / "rotational");
    // Any other content leaves rotational unset rather than guessed.
    if (rotational == "0" || rotational == "1") d.rotational = rotational == "1";
    // For disk nvme0n1 the callback gets "/dev/nvme0n1"; without a callback smartPassed stays
    // unset.
    if (sources.smartVerdict) d.smartPassed = sources.smartVerdict("/dev/" + d.kernelName);
    return d;
}

std::string StorageReport::forRootDrive() { return forRootDrive(Sources()); }

std::string StorageReport::render(const std::optional<Drive>& drive)
{
    nlohmann::json entries = nlohmann::json::array();
    if (drive) {
        nlohmann::json physical = nlohmann::json::object();
        // Unknown fields are left out rather than written as empty strings.
        if (!drive->model.empty()) physical[kDeviceName] = drive->model;
        if (!drive->transport.empty()) physical[kProtocol] = drive->transport;
        if (drive->smartPassed) physical[kSmartStatus] = *drive->smartPassed ? kVerified : kFailing;
        if (drive->rotational) physical[kMediumType] = *drive->rotational ? kRotational : kSolidState;
        // With no drive, entries stays an empty array under kDataType.
        entries.push_back({{kMountPoint, "/"}, {kPhysicalDrive, physical}});
    }
    const nlohmann::json report = {{kDataType, entries}};
    // Model strings come from hardware; bytes that are not UTF-8 must not make the dump throw.
    return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<bool> StorageReport::smartctlVerdict(const std::string& deviceNode)
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("smartctl"));
    if (program.isEmpty()) {
        // These sbin folders are often missing from a user's PATH.
        program = QStandardPaths::findExecutable(
            QStringLiteral("smartctl"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/local/sbin")});
    }
    if (program.isEmpty()) return std::nullopt;

    QProcess process;
    // Only stdout's JSON is parsed, so stderr is discarded.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("-H"), QStringLiteral("-j"), QString::fromStdString(deviceNode)});
    if (!process.waitForStarted()) return std::nullopt;
    // After the 15 s limit the process is killed, then waited on so that QProcess is not destroyed
    // while the child still runs.
    if (!process.waitForFinished(kSmartctlTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return parseSmartctlOutput(process.readAllStandardOutput().toStdString());
}

std::optional<bool> StorageReport::parseSmartctlOutput(std::string_view json)
{
    // With exceptions off, malformed input gives a discarded value, which is not an object and so
    // yields nullopt.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    // smartctl's own member names, not the report's.
    const auto status = doc.find("smart_status");
    // Missing or mistyped members give no verdict at all, never a failing one.
    if (status == doc.end() || !status->is_object()) return std::nullopt;
    const auto passed = status->find("passed");
    if (passed == status->end() || !passed->is_boolean()) return std::nullopt;
    return passed->get<bool>();
}
