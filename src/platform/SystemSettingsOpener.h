// Hands a System Settings address to the system, as the onboarding screen and the Permissions tab
// ask for the Full Disk Access list. Only that one address is accepted; Linux has no such pane,
// so the system opener logs and opens nothing (never through xdg-open). Screens call shared();
// tests install a fake with setShared(). Main thread only.
#pragma once

#include <QString>

class SystemSettingsOpener {
public:
    static inline const QString kFullDiskAccessPane =
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");

    virtual ~SystemSettingsOpener() = default;
    // Whether the system took `address`; anything but kFullDiskAccessPane is refused.
    virtual bool open(const QString& address);

    static SystemSettingsOpener& shared();
    // nullptr puts the system opener back.
    static void setShared(SystemSettingsOpener* opener);
};
