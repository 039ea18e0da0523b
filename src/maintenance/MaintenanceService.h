// The model of the Maintenance module: runs five fixed system maintenance tasks through the
// system's own tools (two of them with administrator rights) and publishes, per task, whether it
// runs and the outcome of its last run. A task this system has no counterpart for ends at once as
// not available. One shared instance for the life of the process; state on the main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class MaintenanceService : public QObject {
    Q_OBJECT
public:
    enum class MaintenanceTaskKind { rebuildSpotlight, rebuildLaunchServices, flushDNS, reclaimPurgeable, resetQuickLook };
    static const std::array<MaintenanceTaskKind, 5>& allKinds();
    static QString rawValue(MaintenanceTaskKind kind);

    struct Outcome {
        enum class Kind { success, failure };
        Kind kind = Kind::success;
        QString message;
        static Outcome success(QString message) { return {Kind::success, std::move(message)}; }
        static Outcome failure(QString message) { return {Kind::failure, std::move(message)}; }
        bool isSuccess() const { return kind == Kind::success; }
        bool operator==(const Outcome&) const = default;
    };

    static inline const QString kSpotlightDone = QStringLiteral("Re-indexing started — Spotlight rebuilds in the background");
    static inline const QString kLaunchServicesDone = QStringLiteral("Launch Services database rebuilt");
    static inline const QString kDnsDone = QStringLiteral("DNS cache flushed");
    static inline const QString kThinnedDone = QStringLiteral("Snapshots thinned — purgeable space released");
    static inline const QString kNothingToThin = QStringLiteral("Nothing to thin — no snapshots holding space");
    static inline const QString kQuickLookDone = QStringLiteral("QuickLook cache reset");
    static inline const QString kCancelled = QStringLiteral("Cancelled — administrator access is required");
    static inline const QString kNotAvailable = QStringLiteral("Not available on this system");

    // How a task's command runs.
    enum class Road { user, administrator, userThenAdministrator };
    struct Command {
        Road road = Road::user;
        std::string executable;
        std::vector<std::string> arguments;
        bool hasCounterpart = true;  // false: this system has nothing that does the task
        // When set and nothing is there, the task has nothing to do: it succeeds without running.
        std::string neededPath;
    };
    // The command of `kind` on this system.
    static Command command(MaintenanceTaskKind kind);

    // What the service asks of the platform; tests replace it.
    struct Sources {
        // Whether `kind` can run here: a counterpart whose program the tool table finds.
        std::function<bool(MaintenanceTaskKind)> isAvailable;
    };
    static Sources defaultSources();
    void setSources(Sources sources) { sources_ = std::move(sources); }

    static MaintenanceService& shared();
    ~MaintenanceService() override;

    const std::set<MaintenanceTaskKind>& running() const { return running_; }
    const std::map<MaintenanceTaskKind, Outcome>& outcomes() const { return outcomes_; }
    bool isRunning(MaintenanceTaskKind kind) const { return running_.count(kind) > 0; }

    // Runs the task of `kind` and stores its outcome; at once (changing nothing) when that kind
    // already runs. `done` runs on the main thread when this call is over.
    void run(MaintenanceTaskKind kind, std::function<void()> done = {});

    // Whether thinning output reports thinned snapshots: a non-empty line after the header.
    static bool reportsThinned(const std::string& output);

signals:
    void changed();

private:
    MaintenanceService();
    void finish(MaintenanceTaskKind kind, Outcome outcome, bool postDiskChange, const std::function<void()>& done);

    Sources sources_;
    std::set<MaintenanceTaskKind> running_;
    std::map<MaintenanceTaskKind, Outcome> outcomes_;
};
