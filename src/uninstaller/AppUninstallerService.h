// The uninstaller's engine: discovers the installed applications (bundles in the Applications
// folders, then this machine's desktop applications, then the user's AppImages lying in those
// folders that no desktop file runs) with their leftovers, and removes one
// application: its chosen leftovers into the quarantine, the application itself to the Trash when
// that can be undone. Each uninstaller screen owns one through a shared pointer; a running scan or
// uninstall holds it too, so it finishes and publishes after the screen is gone. Published state
// changes on the main thread only.
#pragma once

#include "uninstaller/InstalledApp.h"
#include "uninstaller/LeftoverFinder.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class FileOperations;
class InstalledAppSource;
class QuarantineService;

class AppUninstallerService : public QObject, public std::enable_shared_from_this<AppUninstallerService> {
    Q_OBJECT
public:
    static inline const QString kScanningApplications = QStringLiteral("Scanning /Applications...");
    static inline const QString kScanningEntryFormat = QStringLiteral("Scanning %1 (%2/%3)");
    static inline const QString kCategoryPrefix = QStringLiteral("Uninstaller: ");
    // What the end of the process names when an uninstall holds it past its limit.
    static inline const QString kUninstallWorkName = QStringLiteral("Uninstaller");
    static inline const QString kTrashFailedFormat = QStringLiteral("Failed to trash %1: %2");
    static inline const QString kTrashRefused =
        QStringLiteral("Only apps in an Applications folder or AppImages in your home folder can be moved to the Trash");

    // Everything the service reaches outside itself; tests pass fixtures and fakes.
    struct Sources {
        std::string home;
        // Folders whose "*.app" bundles (and the user's own AppImages) are listed: "/Applications",
        // then home + "/Applications".
        std::vector<std::string> bundleRoots;
        // A fresh reader of this machine's desktop applications per scan; none lists no such apps.
        std::function<std::unique_ptr<InstalledAppSource>()> desktopApps;
        // Never null; the defaults are the shared instances.
        std::function<QuarantineService&()> quarantine;
        std::function<const FileOperations&()> files;
    };
    static Sources defaultSources();

    struct UninstallResult {
        int64_t deleted = 0;
        uint64_t freedBytes = 0;
        QStringList failed;
    };

    static std::shared_ptr<AppUninstallerService> create(Sources sources = defaultSources());
    ~AppUninstallerService() override;

    const std::vector<InstalledApp>& apps() const { return m_apps; }
    bool isScanning() const { return m_scanning; }
    const QString& scanProgress() const { return m_scanProgress; }

    // Starts a discovery and returns at once: the list empties, and is replaced in one step when the
    // scan ends. A newer scan's start drops an older scan's result.
    void scanInstalledApps();

    // Removes `app`: the leftovers of its own whose paths are in `selectedFiles` go into the
    // quarantine as "Uninstaller: <name>", then, when `includeApp` is true and the app can go to the
    // Trash, the app itself. The app leaves the list in every case. Call on the main thread; the
    // future finishes there.
    QFuture<UninstallResult> uninstall(const InstalledApp& app, bool includeApp, const std::set<std::string>& selectedFiles);

    // Moves an application to the Trash through the safe file layer, off the main thread, and only
    // as discovery found it (`app.found`): one changed since stays where it is. Only a bundle
    // directly in one of the bundle roots or an AppImage of the user's below home goes; any other
    // path, and an app discovery did not record, is refused. The future holds the error text,
    // empty on success, and finishes on the main thread. Call on the main thread.
    QFuture<QString> trashApp(const InstalledApp& app);
    // Why `path` may not go to the Trash; empty when it may.
    QString trashRefusal(const std::string& path) const;

    // The leftover finder, under the names the rest of the uninstaller uses.
    static std::vector<RelatedFile> findRelatedFiles(const QString& bundleId, const QString& appName,
                                                     const std::string& homeDir)
    {
        return LeftoverFinder::findRelatedFiles(bundleId, appName, homeDir);
    }
    static bool nameMatches(const QString& item, const QString& bundleId, const QString& appName)
    {
        return LeftoverFinder::nameMatches(item, bundleId, appName);
    }
    static uint64_t calcDirectorySize(const std::string& path) { return LeftoverFinder::calcDirectorySize(path); }
    static uint64_t calcFileSize(const std::string& path) { return LeftoverFinder::calcFileSize(path); }

    // The application's name from a bundle's file name: only the trailing ".app" goes.
    static QString appName(const std::string& bundleFileName);

signals:
    void changed();

private:
    explicit AppUninstallerService(Sources sources);

    // What a scan produces off the main thread; icons are made on the main thread afterwards.
    struct Found;
    static std::optional<std::vector<Found>> discover(const Sources& sources,
                                                      const std::function<void(QString)>& progress);
    void publish(uint64_t generation, std::optional<std::vector<Found>> found);
    void setScanProgress(uint64_t generation, const QString& text);
    void removeApp(const QUuid& id);

    Sources m_sources;
    std::vector<InstalledApp> m_apps;
    bool m_scanning = false;
    QString m_scanProgress;
    uint64_t m_generation = 0;
};
