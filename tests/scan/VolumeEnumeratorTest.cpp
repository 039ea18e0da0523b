/*
 * Tests how volumes are listed from a machine described by hand, and how the scan records turn
 * numbers into text. A fixture VolumeSource answers every query from plain containers that each
 * test fills: a mount table, facts per mount point, link targets and mounted files.
 * VolumeEnumerator reads the fixture through those overrides. The tests check which mounts become
 * rows and in what order, the defaults that fill empty facts, that each reading makes new records,
 * and that the real system source reports the startup volume.
 */
#include "scan/ScanProgress.h"
#include "scan/ScanResult.h"
#include "scan/SnapshotInfo.h"
#include "scan/VolumeEnumerator.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {
// A machine described by hand: its mount table, the facts of each mount point, its links.
class FixtureVolumeSource final : public VolumeSource {
public:
    // Starts as an empty list rather than nullopt; resetting it later stands for a machine whose
    // mount table cannot be read.
    std::optional<std::vector<Mount>> table = std::vector<Mount>{};
    // Keyed by exact mount point; a point missing here makes facts() return nullopt, as for /proc
    // and /media/unreadable.
    std::map<std::string, Facts> facts_;
    std::map<std::string, std::string> links;
    std::set<std::string> files;  // mount points where a file is mounted

    // Hands back the table as the test last set it, or nullopt once it has been reset.
    std::optional<std::vector<Mount>> mounts() const override { return table; }
    std::optional<Facts> facts(const std::string& path) const override
    {
        const auto it = facts_.find(path);
        if (it == facts_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> symbolicLinkTarget(const std::string& path) const override
    {
        const auto it = links.find(path);
        if (it == links.end()) return std::nullopt;
        return it->second;
    }
    // True only for paths the test put in files, as /etc/hostname in OneRowPerFileSystem.
    bool isMountOfFile(const std::string& path) const override { return files.contains(path); }
};

// Fills every field, so any default seen in a row comes from the enumerator, not from here; 1000
// total and 400 free unless given.
VolumeSource::Facts named(const char* name, uint64_t total = 1000, uint64_t free = 400)
{
    VolumeSource::Facts f;
    f.name = QString::fromUtf8(name);
    f.totalCapacity = total;
    f.availableCapacity = free;
    f.formatDescription = QStringLiteral("ext4");
    f.isRemovable = false;
    f.isInternal = true;
    f.uuid = QStringLiteral("1234-ABCD");
    return f;
}

// Reduces rows to their mount points so that both order and membership can be compared in one
// expectation.
std::vector<std::string> mountPoints(const std::vector<DiskInfo>& volumes)
{
    std::vector<std::string> out;
    for (const DiskInfo& v : volumes) out.push_back(v.mountPoint);
    return out;
}
}  // namespace

TEST(VolumeEnumerator, StartupVolumeFirstThenTheMountsThatStandForVolumes)
{
    FixtureVolumeSource source;
    source.facts_["/"] = named("System");
    for (const char* p : {"/media/usb", "/home", "/boot", "/boot/efi", "/mnt/img", "/mnt/.hidden", "/srv/alias",
                          "/run/user/0", "/media/gone"})
        source.facts_[p] = named("V");
    // The only link in this machine: /srv/alias names "/", and it is not among the rows expected
    // below.
    source.links["/srv/alias"] = "/";
    source.table = std::vector<VolumeSource::Mount>{
        {"/dev/vda", "/", "ext4"},
        {"proc", "/proc", "proc"},
        {"/dev/sdb1", "/media/usb", "vfat"},
        {"/dev/sda2", "/boot", "ext4"},
        {"/dev/sda1", "/boot/efi", "vfat"},
        {"/dev/loop3", "/mnt/img", "squashfs"},
        {"/dev/sda3", "/home", "ext4"},
        {"/dev/sda4", "/mnt/.hidden", "ext4"},
        {"/dev/sda5", "/srv/alias", "ext4"},
        {"tmpfs", "/run/user/0", "tmpfs"},
        {"/dev/sda6", "none", "swap"},
        {"/dev/sdb1", "/media/usb", "vfat"},  // mounted twice: listed once
        {"/dev/sdc1", "/media/gone", "ext4"},
        {"/dev/sdd1", "/media/unreadable", "ext4"},  // no facts: left out
    };
    // Of fourteen table lines only four rows remain; swap's "none" and the second /media/usb line
    // add nothing.
    const auto volumes = VolumeEnumerator::enumerateVolumes(source);
    EXPECT_EQ(mountPoints(volumes), (std::vector<std::string>{"/", "/media/usb", "/home", "/media/gone"}));
    EXPECT_EQ(volumes[0].name, QStringLiteral("System"));

    // No mount table: the startup volume alone. No startup volume: the others alone.
    source.table.reset();
    // With no table, "/" still comes from its facts alone.
    EXPECT_EQ(mountPoints(VolumeEnumerator::enumerateVolumes(source)), (std::vector<std::string>{"/"}));
    source.table = std::vector<VolumeSource::Mount>{{"/dev/sdb1", "/media/usb", "vfat"}};
    // Once "/" has no facts, the one-line table yields just its own mount.
    source.facts_.erase("/");
    EXPECT_EQ(mountPoints(VolumeEnumerator::enumerateVolumes(source)), (std::vector<std::string>{"/media/usb"}));
}

TEST(VolumeEnumerator, OneRowPerFileSystem)
{
    FixtureVolumeSource source;
    source.facts_["/"] = named("System");
    // Mounts that share a nonzero number are one file system; root is the folder of it mounted at
    // mountPoint, and listed marks the expected survivor.
    const struct {
        const char* device;
        const char* mountPoint;
        uint64_t number;
        const char* root;
        bool listed;
    } mounts[] = {
        {"/dev/sda1", "/", 801, "/@", true},
        {"/dev/sda1", "/home", 801, "/@home", false},       // a subvolume of the startup file system
        {"/dev/sda1", "/srv/www", 801, "/srv/www", false},  // a bind mount of a folder of it
        {"/dev/sdb1", "/media/data/photos", 817, "/photos", false},
        {"/dev/sdb1", "/media/data", 817, "/", true},  // its top folder is kept, not the first mount
        {"/dev/sdc1", "/mnt/a", 833, "/a", true},      // no mount of its top: the first
        {"/dev/sdc1", "/mnt/b", 833, "/b", false},
        {"/dev/sdd1", "/etc/hostname", 849, "/hostname", false},  // a mounted file
        {"/dev/sdd1", "/media/disk", 849, "/", true},
        {"/dev/sde1", "/media/old", 0, "", true},  // numbers unknown: each mount stands alone
        {"/dev/sde1", "/media/old2", 0, "", true},
    };
    source.table = std::vector<VolumeSource::Mount>{};
    std::vector<std::string> expected;
    for (const auto& m : mounts) {
        source.table->push_back({m.device, m.mountPoint, "btrfs", m.number, m.root});
        // "/" keeps its "System" facts; every other point gets facts, so only the file-system rule
        // decides what is dropped.
        if (std::string(m.mountPoint) != "/") source.facts_[m.mountPoint] = named("V");
        if (m.listed) expected.push_back(m.mountPoint);
    }
    // /etc/hostname shares number 849 with /media/disk and is marked as a mounted file.
    source.files.insert("/etc/hostname");
    // The table order is kept; /media/data takes the place of its file system's first mount.
    EXPECT_EQ(mountPoints(VolumeEnumerator::enumerateVolumes(source)),
              (std::vector<std::string>{"/", "/media/data", "/mnt/a", "/media/disk", "/media/old", "/media/old2"}));
    // Sorting both sides checks the listed flags apart from order, which the expectation above
    // already covers.
    std::sort(expected.begin(), expected.end());
    auto listed = mountPoints(VolumeEnumerator::enumerateVolumes(source));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

TEST(VolumeEnumerator, FactsAndTheirDefaults)
{
    FixtureVolumeSource source;
    source.facts_["/"] = named("System", 500, 200);
    // Empty facts: no name, zero sizes, no format or uuid.
    source.facts_["/media/Backup Disk"] = VolumeSource::Facts{};
    const DiskInfo full = *VolumeEnumerator::getVolumeInfo("/", source);
    EXPECT_EQ(full.name, QStringLiteral("System"));
    EXPECT_EQ(full.mountPoint, "/");
    EXPECT_EQ(full.totalSize, 500u);
    EXPECT_EQ(full.freeSize, 200u);
    EXPECT_EQ(full.fileSystem, QStringLiteral("ext4"));
    EXPECT_EQ(full.volumeUUID, QStringLiteral("1234-ABCD"));

    const DiskInfo bare = *VolumeEnumerator::getVolumeInfo("/media/Backup Disk", source);
    // With no name given, the last part of the mount point is used.
    EXPECT_EQ(bare.name, QStringLiteral("Backup Disk"));
    EXPECT_EQ(bare.totalSize, 0u);
    EXPECT_EQ(bare.freeSize, 0u);
    EXPECT_EQ(bare.fileSystem, QStringLiteral("Unknown"));
    EXPECT_FALSE(bare.isRemovable);
    EXPECT_TRUE(bare.isInternal);
    EXPECT_FALSE(bare.volumeUUID.has_value());
    // A path with no facts gives no record at all.
    EXPECT_FALSE(VolumeEnumerator::getVolumeInfo("/nowhere", source).has_value());

    // Every reading makes new records: same volume, not equal.
    const auto first = VolumeEnumerator::enumerateVolumes(source);
    const auto second = VolumeEnumerator::enumerateVolumes(source);
    ASSERT_EQ(first.size(), 1u);
    // Each reading gives its record a new id, so equal facts still make unequal records, while a
    // copy compares equal and hashes the same.
    EXPECT_NE(first[0].id, second[0].id);
    EXPECT_NE(first[0], second[0]);
    DiskInfo copy = first[0];
    EXPECT_EQ(copy, first[0]);
    EXPECT_EQ(std::hash<DiskInfo>()(copy), std::hash<DiskInfo>()(first[0]));
}

TEST(VolumeEnumerator, TheSystemStartupVolumeIsReadable)
{
    // Reads the real host, so it depends on the machine running the test having a readable "/".
    const auto volumes = VolumeEnumerator::enumerateVolumes(VolumeSource::system());
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes[0].mountPoint, "/");
    EXPECT_GT(volumes[0].totalSize, 0u);
    EXPECT_LE(volumes[0].freeSize, volumes[0].totalSize);
    EXPECT_NE(volumes[0].fileSystem, QStringLiteral("Unknown"));
}

TEST(ScanRecords, DurationAndCountTexts)
{
    // 0.0004 s is 0.4 ms and shows as "0 ms"; 59.96 stays in seconds as "60.0 s"; from 60 on,
    // minutes with whole seconds: 125.7 gives "2m 5s", and 3600 stays "60m 0s" with no hours.
    const std::pair<double, const char*> durations[] = {
        {0.0004, "0 ms"}, {0.25, "250 ms"}, {12.34, "12.3 s"}, {59.96, "60.0 s"},
        {60.0, "1m 0s"},  {125.7, "2m 5s"}, {3600.0, "60m 0s"},
    };
    for (auto [seconds, text] : durations) {
        ScanResult r;
        r.scanDuration = seconds;
        EXPECT_EQ(r.formattedDuration(), QString::fromLatin1(text)) << seconds;
    }
    // Thousands are grouped with commas: 1234567 becomes "1,234,567".
    const std::pair<int64_t, const char*> counts[] = {{0, "0"}, {999, "999"}, {1234567, "1,234,567"}};
    for (auto [count, text] : counts) {
        ScanProgress p;
        p.filesScanned = count;
        EXPECT_EQ(p.formattedFilesScanned(), QString::fromLatin1(text));
    }
    ScanProgress fresh;
    EXPECT_EQ(fresh.filesScanned, 0);
    EXPECT_EQ(fresh.currentPath, "");
    EXPECT_FALSE(fresh.isComplete);
    EXPECT_FALSE(fresh.partialTree.has_value());

    SnapshotInfo a{QUuid::createUuid(), QStringLiteral("snap"), Date::fromSecondsSinceReferenceDate(5), 10, QStringLiteral("Data")};
    SnapshotInfo b = a;
    EXPECT_EQ(a, b);
    // Changing the id alone is enough to make two snapshots unequal.
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
}
