// What the uninstaller screen keeps of the user's interaction, shared with its detail pane and its
// confirmation the way two-way bindings are: they read and write these fields and tell the screen,
// which redraws. Owned by AppUninstallerView; nothing of it is stored.
#pragma once

#include "uninstaller/InstalledApp.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <string>

struct UninstallerState {
    QString searchText;
    std::optional<InstalledApp> selectedApp;
    bool showUninstallConfirm = false;
    bool includeAppBundle = true;
    std::set<std::string> selectedFiles;
    std::optional<QString> resultMessage;
    // The names an uninstall could not remove, shown under the result while it shows.
    QStringList resultFailures;
    // Counts result banners, so a finished uninstall clears only its own.
    uint64_t resultSerial = 0;
};
