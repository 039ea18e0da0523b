// The storage report: its reader on hand-written reports, and its Linux writer on fixture
// /proc and sysfs trees, read back through the same reader.
#include "foundation/DiskHealthService.h"
#include "platform/StorageReport.h"
#include "support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Facts = DiskHealthService::DriveFacts;

namespace {
// The placeholder text the reader puts in any string field it could not read.
const QString kUnknown = DiskHealthService::kUnknown;

// Builds the expected drive facts in the order device name, protocol, SMART status, SSD flag.
Facts facts(QString name, QString protocol, QString smart, bool ssd) { return {name, protocol, smart, ssd}; }

// Compares two optional fact sets field by field. When no facts are wanted it checks only that
// none came back, so an empty optional is never dereferenced.
void expectFacts(const std::optional<Facts>& got, const std::optional<Facts>& want, const std::string& label)
{
    // The label shows up in any failure below, so a table row can be told apart from its
    // neighbours.
    SCOPED_TRACE(label);
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!want) return;
    EXPECT_EQ(got->deviceName, want->deviceName);
    EXPECT_EQ(got->protocol, want->protocol);
    EXPECT_EQ(got->smartStatus, want->smartStatus);
    EXPECT_EQ(got->isSSD, want->isSSD);
}
}  // namespace

// Across the cases, a missing or non-string medium type leaves the SSD flag true. Medium types are
// matched without regard to case but are not trimmed: "SSD" counts as solid state, while "ssd "
// and "rotational" do not. An entry that is not an object, anywhere in the array, rejects the
// whole report.
TEST(StorageReportParser, ReadsTheFirstEntrysDriveWithDefaultsForMissingFields)
{
    const struct {
        std::string report;
        std::optional<Facts> want;
    } cases[] = {
        {R"({"SPStorageDataType":[{"_name":"Macintosh HD","mount_point":"/","physical_drive":
            {"device_name":"APPLE SSD AP1024Q","protocol":"Apple Fabric","smart_status":"Verified","medium_type":"ssd"}}]})",
         facts("APPLE SSD AP1024Q", "Apple Fabric", "Verified", true)},
        {R"({"SPStorageDataType":[{"physical_drive":{}}]})", facts(kUnknown, kUnknown, kUnknown, true)},
        // Values of the wrong kind count as missing.
        {R"({"SPStorageDataType":[{"physical_drive":{"device_name":7,"protocol":null,"smart_status":["x"],"medium_type":1}}]})",
         facts(kUnknown, kUnknown, kUnknown, true)},
        {R"({"SPStorageDataType":[{"physical_drive":{"medium_type":"SSD"}}]})", facts(kUnknown, kUnknown, kUnknown, true)},
        {R"({"SPStorageDataType":[{"physical_drive":{"medium_type":"rotational"}}]})", facts(kUnknown, kUnknown, kUnknown, false)},
        {R"({"SPStorageDataType":[{"physical_drive":{"medium_type":"ssd "}}]})", facts(kUnknown, kUnknown, kUnknown, false)},
        // The first entry is used whatever volume it describes.
        {R"({"SPStorageDataType":[{"mount_point":"/Volumes/X","physical_drive":{"device_name":"First","smart_status":"Failing"}},
                                  {"mount_point":"/","physical_drive":{"device_name":"Second"}}]})",
         facts("First", kUnknown, "Failing", true)},
        // Unusable reports give nothing.
        {"", std::nullopt},
        {"system_profiler: not found", std::nullopt},
        {R"([{"physical_drive":{}}])", std::nullopt},
        {R"({"other":[]})", std::nullopt},
        {R"({"SPStorageDataType":{}})", std::nullopt},
        {R"({"SPStorageDataType":[]})", std::nullopt},
        {R"({"SPStorageDataType":[{"physical_drive":{}}, 3]})", std::nullopt},
        {R"({"SPStorageDataType":[{"_name":"no drive"}]})", std::nullopt},
        {R"({"SPStorageDataType":[{"physical_drive":"ssd"}]})", std::nullopt},
    };
    // The report text itself serves as the trace label.
    for (const auto& c : cases) expectFacts(DiskHealthService::parseStorageReport(c.report), c.want, c.report);
}

// Only a JSON boolean at smart_status.passed gives a verdict. A missing status, a string value or
// output that is not JSON gives no verdict at all.
TEST(StorageReport, ReadsSmartctlVerdicts)
{
    EXPECT_EQ(StorageReport::parseSmartctlOutput(R"({"smart_status":{"passed":true}})"), true);
    EXPECT_EQ(StorageReport::parseSmartctlOutput(R"({"smart_status":{"passed":false}})"), false);
    EXPECT_EQ(StorageReport::parseSmartctlOutput(R"({"smartctl":{"exit_status":2}})"), std::nullopt);
    EXPECT_EQ(StorageReport::parseSmartctlOutput(R"({"smart_status":{"passed":"yes"}})"), std::nullopt);
    EXPECT_EQ(StorageReport::parseSmartctlOutput("Permission denied"), std::nullopt);
}

namespace {

// A fixture /proc and /sys holding the few files the reader looks at.
class SysFixture {
public:
    // Each name gets its own scratch tree, so fixtures in one test do not share files.
    explicit SysFixture(const std::string& name) : root_(TestEnvironment::scratch(name)) {}

    // Points the writer at this fixture's proc and sys roots. The verdict callback records every
    // device node it is asked about and always answers with the given verdict. It captures this,
    // so the fixture must outlive any use of the returned sources.
    StorageReport::Sources sources(std::optional<bool> verdict)
    {
        StorageReport::Sources s;
        s.procRoot = root_ + "/proc";
        s.sysRoot = root_ + "/sys";
        s.smartVerdict = [this, verdict](const std::string& node) {
            askedAbout.push_back(node);
            return verdict;
        };
        return s;
    }

    // Writes a mountinfo with three mounts. Only the middle one is the root "/", with the given
    // major:minor, filesystem type and source; the other two are there for the reader to pass
    // over.
    void mount(const std::string& majorMinor, const std::string& source, const std::string& type = "ext4")
    {
        TestEnvironment::writeFile(root_ + "/proc/self/mountinfo",
                                   "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                                   "27 1 " + majorMinor + " / / rw,relatime shared:1 - " + type + " " + source + " rw\n"
                                   "30 27 0:27 / /dev/shm rw - tmpfs tmpfs rw\n");
    }
    // A disk folder under /sys/devices with the given facts; returns its path below /sys.
    std::string disk(const std::string& devicePath, const std::string& model, const std::string& rotational)
    {
        const std::string dir = "devices/" + devicePath;
        // An empty model or rotational value leaves that file out, so a test can show how the
        // reader copes with a missing one.
        if (!model.empty()) file(dir + "/device/model", model + "\n");
        if (!rotational.empty()) file(dir + "/queue/rotational", rotational + "\n");
        return dir;
    }
    std::string partition(const std::string& diskDir, const std::string& name)
    {
        // A folder inside the disk's folder with a partition file marks it as a partition of that
        // disk.
        file(diskDir + "/" + name + "/partition", "2\n");
        return diskDir + "/" + name;
    }
    // /sys/<link> pointing at /sys/<target>, relative as in the kernel's tree.
    void link(const std::string& target, const std::string& link)
    {
        // Creates the link's parent and the target folder first; the target must exist before the
        // relative path can be worked out.
        const fs::path linkPath = fs::path(root_) / "sys" / link;
        fs::create_directories(linkPath.parent_path());
        fs::create_directories(fs::path(root_) / "sys" / target);
        fs::create_symlink(fs::relative(fs::path(root_) / "sys" / target, linkPath.parent_path()), linkPath);
    }
    void file(const std::string& path, const std::string& contents)
    {
        TestEnvironment::writeFile(root_ + "/sys/" + path, contents);
    }

    // Device nodes passed to the verdict callback, in the order asked.
    std::vector<std::string> askedAbout;

private:
    std::string root_;
};

// Runs the writer and then the reader, so each test checks the round trip rather than the report
// text.
std::optional<Facts> readBack(SysFixture& sys, std::optional<bool> verdict)
{
    return DiskHealthService::parseStorageReport(StorageReport::forRootDrive(sys.sources(verdict)));
}

}  // namespace

// The model sits on the controller folder, which the disk reaches through its device link. The
// expected name drops the model's trailing spaces. A rotational value of "0" means solid state,
// and a true verdict reads as "Verified".
TEST(StorageReport, NvmePartitionWithAPassingVerdict)
{
    SysFixture sys("nvme");
    const std::string disk = sys.disk("pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", "", "0");
    sys.file("devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/model", "Samsung SSD 980 PRO 1TB          \n");
    sys.link("devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", disk + "/device");
    sys.link(sys.partition(disk, "nvme0n1p2"), "dev/block/259:2");
    sys.mount("259:2", "/dev/nvme0n1p2");

    expectFacts(readBack(sys, true), facts("Samsung SSD 980 PRO 1TB", "NVMe", "Verified", true), "nvme");
    // The verdict is asked for the whole disk's node, never the partition that is mounted.
    EXPECT_EQ(sys.askedAbout, std::vector<std::string>{"/dev/nvme0n1"});
}

// The protocol follows from the folders in the device path: usb gives USB, ata gives SATA, virtio
// gives Virtio and mmc gives SD. A rotational value of "1" means not solid state, while a missing
// rotational file leaves the flag true. No verdict reads as unknown, and false reads as "Failing".
TEST(StorageReport, TransportMediumAndVerdictOfOtherLayouts)
{
    const struct {
        std::string label;
        std::string devicePath;
        std::string model, rotational;
        std::optional<bool> verdict;
        Facts want;
    } cases[] = {
        {"usb hdd", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "Expansion HDD",
         "1", std::nullopt, facts("Expansion HDD", "USB", kUnknown, false)},
        {"sata failing", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "WDC WD40EFRX-68N",
         "1", false, facts("WDC WD40EFRX-68N", "SATA", "Failing", false)},
        {"virtio without model", "pci0000:00/0000:00:02.0/virtio1/block/vda", "", "1", std::nullopt,
         facts(kUnknown, "Virtio", kUnknown, false)},
        {"no rotational file", "platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "", "", true,
         facts(kUnknown, "SD", "Verified", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SysFixture sys(c.label);
        const std::string disk = sys.disk(c.devicePath, c.model, c.rotational);
        // The partition takes the disk folder's name plus "1", for example sdb1, and every layout
        // is mounted through the same number 8:1.
        sys.link(sys.partition(disk, fs::path(disk).filename().string() + "1"), "dev/block/8:1");
        sys.mount("8:1", "/dev/x");
        expectFacts(readBack(sys, c.verdict), c.want, c.label);
    }
}

// For the mapped device, the reader goes from 254:0 to dm-0, then through its slaves entry to the
// sda3 partition and on to the disk sda. That is why the verdict is asked for /dev/sda.
TEST(StorageReport, FollowsMappedDevicesAndAnonymousDeviceNumbersToTheDisk)
{
    // dm-crypt over a SATA partition, as the root of an ext4 system.
    SysFixture crypt("crypt");
    const std::string sata = crypt.disk("pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sda", "CT1000MX500SSD1", "0");
    const std::string sda3 = crypt.partition(sata, "sda3");
    crypt.file("devices/virtual/block/dm-0/dev", "254:0\n");
    crypt.link(sda3, "devices/virtual/block/dm-0/slaves/sda3");
    crypt.link("devices/virtual/block/dm-0", "dev/block/254:0");
    crypt.mount("254:0", "/dev/mapper/root");
    expectFacts(readBack(crypt, true), facts("CT1000MX500SSD1", "SATA", "Verified", true), "dm-crypt");
    EXPECT_EQ(crypt.askedAbout, std::vector<std::string>{"/dev/sda"});

    // btrfs reports major 0; the mount source names the partition.
    SysFixture btrfs("btrfs");
    // The btrfs case uses no model, so the name comes back unknown. No verdict is given, so the
    // status is unknown as well.
    const std::string nvme = btrfs.disk("pci0000:00/0000:00:06.0/0000:02:00.0/nvme/nvme1/nvme1n1", "", "0");
    btrfs.link(btrfs.partition(nvme, "nvme1n1p3"), "class/block/nvme1n1p3");
    btrfs.mount("0:31", "/dev/nvme1n1p3", "btrfs");
    expectFacts(readBack(btrfs, std::nullopt), facts(kUnknown, "NVMe", kUnknown, true), "btrfs");
}

// An overlay root has no block device behind it. The writer finds no drive, the report it writes
// is one the reader rejects, and the verdict is never asked for.
TEST(StorageReport, NoDriveGivesAReportTheReaderIgnores)
{
    SysFixture overlay("overlay");
    overlay.mount("0:52", "overlay", "overlay");
    EXPECT_FALSE(StorageReport::rootDrive(overlay.sources(true)).has_value());
    EXPECT_FALSE(readBack(overlay, true).has_value());
    EXPECT_TRUE(overlay.askedAbout.empty());

    // A fixture that was never mounted has no mountinfo file at all, and that too gives no facts.
    SysFixture noProc("empty");  // no mountinfo at all
    EXPECT_FALSE(readBack(noProc, true).has_value());
}

// A drive carrying only a kernel name and a model goes straight to the renderer. Model bytes that
// are not UTF-8 must not spoil the report; at least the readable prefix of the name survives.
TEST(StorageReport, ModelBytesThatAreNotUtf8StillGiveAReport)
{
    StorageReport::Drive d;
    d.kernelName = "sda";
    d.model = "Disk \xff\xfe";
    const std::optional<Facts> got = DiskHealthService::parseStorageReport(StorageReport::render(d));
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->deviceName.startsWith("Disk "));
}
