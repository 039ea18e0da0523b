/*
 * Gives the volume source in use: a fixture installed with setShared when one is set, else one
 * LinuxVolumeSource made on first use.
 */
#include "platform/VolumeSource.h"

#include "platform/LinuxVolumeSource.h"

#include <atomic>

namespace {
std::atomic<VolumeSource*> g_shared{nullptr};
}

VolumeSource& VolumeSource::system()
{
    static LinuxVolumeSource source;
    return source;
}

VolumeSource& VolumeSource::shared()
{
    VolumeSource* s = g_shared.load();
    return s ? *s : system();
}

void VolumeSource::setShared(VolumeSource* source) { g_shared.store(source); }
