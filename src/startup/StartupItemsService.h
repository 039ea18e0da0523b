// The Startup module's one service: lists what starts on its own (launchd job files of the user's
// and the system's folders, the user's own systemd service units and those added to the shared
// user and the system managers, and the login apps) and switches them off and on, removes the user's own into
// the quarantine and switches off every orphaned job at once. Shared for the life of the process;
// published state changes on the main thread, file and command work runs on a worker. A failure
// becomes one sentence in lastError; nothing is switched off that the user did not choose.
#pragma once

#include "foundation/ContextCallback.h"
#include "foundation/Date.h"
#include "platform/SystemdUnits.h"
#include "startup/StartupItem.h"

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QuarantineService;

class StartupItemsService : public QObject {
    Q_OBJECT
public:
    static inline const QString kCancelledSentence =
        QStringLiteral("Cancelled — administrator access is required for system items");
    static inline const QString kRenameExistsFormat = QStringLiteral("Couldn't rename — %1 already exists");
    static inline const QString kQuarantineFailedFormat = QStringLiteral("Couldn't move %1 to Quarantine");
    static inline const QString kReadLoginAppsFailed = QStringLiteral(
        "Couldn't read login apps — click Allow when macOS asks to control System Events (no password needed)");
    static inline const QString kLocateFailedFormat =
        QStringLiteral("Couldn't locate %1 on disk — re-add it in System Settings → Login Items");
    static inline const QString kAutomationSentence =
        QStringLiteral("Allow Mirel's Reradaz to control System Events in Privacy & Security → Automation");
    static inline const QString kQuarantineCategory = QStringLiteral("Startup Items");
    static constexpr const char* kLaunchctl = "/bin/launchctl";
    static constexpr const char* kOsascript = "/usr/bin/osascript";
    static inline const std::string kCacheFolderName = "MirelsCleaner";
    static inline const std::string kCacheFileName = "login-apps-cache.json";

    // Where jobs are looked for. Tests point every folder into a fixture.
    struct Roots {
        std::string home;  // the user's launchd folder is home + "/Library/LaunchAgents"
        std::string systemAgents = "/Library/LaunchAgents";
        std::string systemDaemons = "/Library/LaunchDaemons";
        SystemdUnits::SearchPaths unitPaths;
        // A --user unit is the user's own when its file lies in one of these.
        std::vector<std::string> userUnitFolders;
        // A --global or --system unit is listed only when it was added to the system; the
        // distribution's own are never offered.
        SystemdUnits::AddedUnitFolders addedUnitFolders;
    };
    static Roots defaultRoots();

    // The platform pieces the login apps use; tests replace them.
    struct Sources {
        // Runs one AppleScript text as "osascript -e" would: its output, or a ShellRunner error.
        std::function<std::string(const std::string& script)> runAppleScript;
        // Shows a folder in the file manager.
        std::function<void(const std::string& folder)> openFolder;
        // The folder login apps are kept in (what openLoginItemsSettings shows).
        std::function<std::string()> loginItemsFolder;
        std::function<QuarantineService&()> quarantine;
    };
    static Sources defaultSources();

    static StartupItemsService& shared();
    explicit StartupItemsService(Roots roots = defaultRoots(), Sources sources = defaultSources());
    ~StartupItemsService() override;

    // Published state.
    const std::vector<StartupItem>& items() const { return items_; }
    const std::vector<BackgroundLoginItem>& backgroundItems() const { return backgroundItems_; }
    bool isScanning() const { return scanning_; }
    bool isWorking() const { return working_ > 0; }
    const std::optional<QString>& lastError() const { return lastError_; }
    const std::optional<Date>& btmRefreshDate() const { return btmRefreshDate_; }
    int totalCount() const;
    int orphanedCount() const;

    // Rebuilds the job list (and, while the login-app list is empty, fills it from the cache file).
    // `done` runs on the main thread once the newest scan has published, unless `context` is gone.
    // A scan that a newer one overtook publishes nothing.
    void scan(QObject* context = nullptr, std::function<void()> done = {});

    // Job changes. Each `done` runs on the main thread when the operation has ended (at once when
    // it has nothing to do).
    void enable(const StartupItem& item, std::function<void()> done = {});
    void disable(const StartupItem& item, std::function<void()> done = {});
    // Only the user's own jobs: unloaded when enabled, then moved into the quarantine.
    void remove(const StartupItem& item, std::function<void()> done = {});
    // Switches off every job listed now as orphaned and enabled whose program is still missing
    // just before its turn; system jobs all together behind one administrator prompt.
    void disableAllOrphaned(std::function<void()> done = {});

    // Login apps.
    void refreshLoginApps(std::function<void()> done = {});
    void setLoginApp(const BackgroundLoginItem& item, bool enabled, std::function<void()> done = {});
    void openLoginItemsSettings();

    // Reads the three job folders and the three managers' units, in display order. Changes nothing.
    static std::vector<StartupItem> scanAllDomains(const Roots& roots);
    // Whether nothing is at an absolute program path: stat fails with ENOENT or ENOTDIR (an
    // unreadable parent or a link loop says nothing about the program).
    static bool isMissingProgram(const std::string& path);

    // The listing script's output as login apps, in line order.
    static std::vector<BackgroundLoginItem> parseLoginItemLines(const QString& text);
    // The application bundle to add as a login item, or nothing.
    static std::optional<std::string> resolveAppPath(const BackgroundLoginItem& item);

    // The cache file and its contents.
    static std::string cachePath();
    struct Cache {
        Date date;
        std::vector<BackgroundLoginItem> items;
    };
    static std::optional<Cache> decodeCache(const std::string& bytes);
    static std::string encodeCache(const Cache& cache);
    // Writes the cache (folder 0700, file 0600); an undecodable file there is set aside first.
    static void saveCache(const Cache& cache);

signals:
    // Any published property changed.
    void changed();

private:
    using Change = std::function<std::optional<QString>()>;  // runs on a worker; the failure sentence

    // Runs `work` on the worker and `apply` with its result on the main thread, unless the
    // service is gone by then.
    template <class Work, class Apply>
    void offMain(Work work, Apply apply);

    void beginWork();
    void endWork(const std::function<void()>& done);
    void setLastError(std::optional<QString> error);
    void mutate(Change change, std::function<void()> done);
    // Reads the items again, then publishes `failure` (if any) and ends the work.
    void rescanThenReport(std::optional<QString> failure, std::function<void()> done);
    // Made on the main thread, where an administrator change takes its runner.
    Change changeFor(const StartupItem& item, bool enabling) const;
    void quarantineJob(const StartupItem& item, std::function<void()> done);
    void saveCacheInBackground(std::function<void()> done);

    Roots roots_;
    Sources sources_;
    std::vector<StartupItem> items_;
    std::vector<BackgroundLoginItem> backgroundItems_;
    bool scanning_ = false;
    int working_ = 0;
    std::optional<QString> lastError_;
    std::optional<Date> btmRefreshDate_;
    uint64_t scanGeneration_ = 0;
    std::vector<ContextCallback> scanWaiters_;
};
