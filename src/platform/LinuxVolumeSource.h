// The volume facts of this Linux system: capacities from statvfs, format and device from the
// mount table, the name from the file-system label, the UUID from /dev/disk/by-uuid, removable and
// internal from sysfs. Used through VolumeSource::system().
#pragma once

#include "platform/VolumeSource.h"

class LinuxVolumeSource final : public VolumeSource {
public:
    std::optional<std::vector<Mount>> mounts() const override;
    std::optional<Facts> facts(const std::string& path) const override;
    std::optional<std::string> symbolicLinkTarget(const std::string& path) const override;
    bool isMountOfFile(const std::string& path) const override;

    // The entries of a mount table in the form of /proc/self/mountinfo, in its order.
    static std::vector<Mount> parseMountInfo(const std::string& text);
};
