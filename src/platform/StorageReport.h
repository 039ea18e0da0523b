// The storage report of the drive that holds "/", as JSON text in the shape the disk health
// service parses (an "SPStorageDataType" array whose first entry carries a "physical_drive"),
// built in-process from /proc and sysfs. Stateless; meant to run off the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class StorageReport {
public:
    // The report's keys and the medium value that both the writer and the reader use.
    static constexpr std::string_view kDataType = "SPStorageDataType";
    static constexpr std::string_view kPhysicalDrive = "physical_drive";
    static constexpr std::string_view kDeviceName = "device_name";
    static constexpr std::string_view kProtocol = "protocol";
    static constexpr std::string_view kSmartStatus = "smart_status";
    static constexpr std::string_view kMediumType = "medium_type";
    static constexpr std::string_view kSolidState = "ssd";

    // Where the facts come from; tests point the roots at a fixture tree and fake the SMART query.
    struct Sources {
        std::string procRoot = "/proc";
        std::string sysRoot = "/sys";
        // Health verdict for a whole-disk node such as "/dev/sda": true passed, false failing,
        // nullopt when nobody can tell.
        std::function<std::optional<bool>(const std::string& deviceNode)> smartVerdict = smartctlVerdict;
    };

    // The whole disk under "/", after partitions and device-mapper/RAID layers are walked through.
    struct Drive {
        std::string kernelName;  // "nvme0n1", "sda"
        std::string model;       // empty when sysfs has none
        std::string transport;   // "NVMe", "SATA", "USB", ...; empty when not known
        std::optional<bool> rotational;
        std::optional<bool> smartPassed;
    };

    static std::optional<Drive> rootDrive(const Sources& sources);
    // The report text; a missing drive gives an empty "SPStorageDataType" list and unknown facts
    // are left out, so the reader keeps its defaults for them.
    static std::string render(const std::optional<Drive>& drive);
    static std::string forRootDrive(const Sources& sources) { return render(rootDrive(sources)); }
    static std::string forRootDrive();

    // Asks smartctl, when it is installed, for the overall health of a disk.
    static std::optional<bool> smartctlVerdict(const std::string& deviceNode);
    // Reads smartctl's JSON output ("smart_status": {"passed": …}).
    static std::optional<bool> parseSmartctlOutput(std::string_view json);
};
