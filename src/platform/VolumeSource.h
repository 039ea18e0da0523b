// Where VolumeEnumerator reads volumes from: the mount table and the facts of the volume behind a
// path. The system source reads Linux (statvfs, /proc/self/mountinfo, /dev/disk/by-label and
// by-uuid, sysfs); tests install a fixture with setShared().
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VolumeSource {
public:
    struct Mount {
        Mount() = default;
        Mount(std::string device, std::string mountPoint, std::string fileSystemType, uint64_t deviceNumber = 0,
              std::string root = {})
            : device(std::move(device)), mountPoint(std::move(mountPoint)), fileSystemType(std::move(fileSystemType)),
              deviceNumber(deviceNumber), root(std::move(root))
        {
        }

        std::string device;  // the mount table's source ("/dev/sda1", "tmpfs")
        std::string mountPoint;
        std::string fileSystemType;
        // The file system's device number (major:minor in the table), shared by every mount of one
        // file system: bind mounts, btrfs subvolumes. 0 when unknown.
        uint64_t deviceNumber = 0;
        // The folder of that file system seen at the mount point: "/" for its top; a bind mount or
        // a subvolume shows its own. Empty when unknown.
        std::string root;
        // The file system's options as the table writes them, escapes kept so that a comma inside
        // a value never splits it ("rw,ssd,subvolid=256,subvol=/@"). Empty when unknown.
        std::string superOptions;
    };
    // What the system reports for a volume; an absent fact takes the enumerator's default.
    struct Facts {
        std::optional<QString> name;
        std::optional<uint64_t> totalCapacity;      // used + available (see FileSystemSpace)
        std::optional<uint64_t> availableCapacity;  // blocks available to the user
        std::optional<bool> isRemovable;
        std::optional<bool> isInternal;
        std::optional<QString> uuid;
        std::optional<QString> formatDescription;
    };

    virtual ~VolumeSource() = default;
    // Every mounted file system in mount order; absent when the table cannot be read.
    virtual std::optional<std::vector<Mount>> mounts() const = 0;
    // The facts of the volume holding `path`; absent when the request fails.
    virtual std::optional<Facts> facts(const std::string& path) const = 0;
    // The destination of a symbolic link; absent for anything else.
    virtual std::optional<std::string> symbolicLinkTarget(const std::string& path) const = 0;
    // True when something other than a folder is mounted at `path` (a bind mount of a file).
    virtual bool isMountOfFile(const std::string&) const { return false; }

    static VolumeSource& system();
    static VolumeSource& shared();
    // Tests install a fixture here; nullptr puts the system source back.
    static void setShared(VolumeSource* source);
};
