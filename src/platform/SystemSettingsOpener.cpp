/*
 * Refuses every settings address and returns false, logging a notice for a foreign address and an
 * info line for the Full Disk Access list.
 */
#include "platform/SystemSettingsOpener.h"

#include "foundation/Log.h"

namespace {
SystemSettingsOpener* g_shared = nullptr;
}

bool SystemSettingsOpener::open(const QString& address)
{
    if (address != kFullDiskAccessPane) {
        Log::notice(Log::scanner(), QStringLiteral("Refused to open a settings address that is not the Full Disk Access list"));
        return false;
    }
    Log::info(Log::scanner(), QStringLiteral("No Full Disk Access list to open: this system keeps no such permission"));
    return false;
}

SystemSettingsOpener& SystemSettingsOpener::shared()
{
    static SystemSettingsOpener system;
    // An opener installed with setShared() takes precedence over the function-local one.
    return g_shared ? *g_shared : system;
}

void SystemSettingsOpener::setShared(SystemSettingsOpener* opener) { g_shared = opener; }
