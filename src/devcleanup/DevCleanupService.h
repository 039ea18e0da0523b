// The model of the Dev Cleanup module: finds Docker, Homebrew, npm and the simulators, says what
// each could give back, and cleans each with the tool's own command (emptying a leftover download
// cache itself only when its program is gone). A cache folder that is a symbolic link is neither
// measured nor emptied; the tool's other folders are. One shared instance for the life of the
// process; the developer cleanup screen and the health check read it. State on the main thread only.
#pragma once

#include "foundation/ShellRunner.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DevCleanupService : public QObject {
    Q_OBJECT
public:
    struct Tool {
        enum class Kind { docker, homebrew, npm, simulators };
        Kind kind = Kind::docker;
        bool isInstalled = false;
        QString detail;
        bool isRunning = false;
        std::optional<QString> lastOutput;
        bool lastFailed = false;
    };
    using Kind = Tool::Kind;
    static const std::array<Kind, 4>& allKinds();
    static QString rawValue(Kind kind);

    static inline const QString kCacheClean = QStringLiteral("Cache is clean");
    static inline const QString kDownloadCachePrefix = QStringLiteral("Download cache: ");
    static inline const QString kLeftoverCacheFormat = QStringLiteral("Leftover cache: %1 — safe to clear");
    static inline const QString kDockerRunning = QStringLiteral("Docker is running");
    static inline const QString kDockerReclaimablePrefix = QStringLiteral("Reclaimable — ");
    static inline const QString kDockerNotRunning = QStringLiteral("Docker Desktop is not running — start it to prune");
    static inline const QString kSimulatorsPrefix = QStringLiteral("Simulator devices: ");
    static inline const QString kNothingToRemove = QStringLiteral("Done — nothing to remove");
    static inline const QString kCacheAlreadyEmpty = QStringLiteral("Cache already empty");
    static inline const QString kRemovedFormat = QStringLiteral("Removed %1 of cached downloads");
    static inline const QString kRemovedLinkSkippedFormat =
        QStringLiteral("Removed %1 of cached downloads — a linked cache folder was not cleaned");
    static inline const QString kNotMeasuredLinked = QStringLiteral("Not measured — the cache folder is a symbolic link");
    static inline const QString kTimedOut = QStringLiteral("Timed out");
    // What the end of the process names when a clean holds it past its limit.
    static inline const QString kCleanWorkName = QStringLiteral("Developer Cleanup");

    // How long a command may run before it is stopped.
    static constexpr double kProbeTimeout = 30;
    static constexpr double kCleanTimeout = 600;

    // A cache folder that could not be emptied; its description is the reason.
    class CacheError : public ShellRunner::Error {
    public:
        explicit CacheError(QString message) : message_(std::move(message)) {}
        QString description() const override { return message_; }

    private:
        QString message_;
    };

    // What the service asks of the platform; tests replace it.
    struct Sources {
        // Where each kind's program may be, in lookup order.
        std::function<std::vector<std::string>(Kind)> programCandidates;
        // The bytes of the regular files below the cache folders; runs off the main thread.
        std::function<uint64_t(const std::vector<std::string>& folders)> cacheSize;
    };
    static Sources defaultSources();
    void setSources(Sources sources) { sources_ = std::move(sources); }

    static DevCleanupService& shared();
    ~DevCleanupService() override;

    const std::vector<Tool>& tools() const { return tools_; }
    const Tool& tool(Kind kind) const;
    bool isDetecting() const { return detecting_ > 0; }

    // One pass over the four tools, one after another. `done` runs on the main thread at its end.
    void detect(std::function<void()> done = {});
    // Cleans `kind` with its own command, then runs a detection pass; at once (changing nothing)
    // while that tool is being cleaned. `done` runs on the main thread when this call is over.
    void prune(Kind kind, std::function<void()> done = {});

    // The download caches' bytes (Homebrew's and npm's), without running anything. Any thread.
    static uint64_t quickReclaimableEstimate();

    // The first candidate whose program (through the system-tool table) exists, as the program to run.
    static std::optional<std::string> firstExisting(const std::vector<std::string>& paths);
    static QString cacheDetail(uint64_t cacheSize, bool hasBinary);
    // One line out of a tool's output: its last line about space reclaimed or freed, else its last two.
    static QString summarize(const QString& text);
    // A tool's cache folders as they are on disk: the real ones, and whether one that exists is a link.
    struct CacheFolders {
        std::vector<std::string> real;
        bool linked = false;
        bool allLinked() const { return real.empty() && linked; }
    };
    static CacheFolders sortCacheFolders(const std::vector<std::string>& folders);
    // Empties the real folders among `folders` (keeping them), passing over linked ones, and says
    // what went; throws CacheError, also when every folder there is a link.
    static QString clearCacheDirectory(const std::vector<std::string>& folders);
    // The folders each kind keeps its download cache in (none for docker and the simulators).
    static std::vector<std::string> cacheFolders(Kind kind);
    // The Docker probe's output as a detail line.
    static QString dockerDetail(const std::string& probeOutput);

signals:
    void changed();

private:
    struct Pass;
    DevCleanupService();
    Tool& mutableTool(Kind kind);
    void detectStep(const std::shared_ptr<Pass>& pass, size_t index);
    // Runs a command that is stopped after `seconds` (on Clock::shared()); a stopped run fails "Timed out".
    void runBounded(const std::string& executable, const std::vector<std::string>& arguments, double seconds,
                    std::function<void(const ShellRunner::Result&)> done);
    // Measures the real cache folders of `kind` off the main thread; `then` gets their bytes and
    // whether every existing folder is a link.
    void measureCache(Kind kind, std::function<void(uint64_t size, bool allLinked)> then);
    // `removed`: what left the cache during the run, where it was measured.
    void finishClean(Kind kind, const ShellRunner::Result& result, std::function<void()> done, uint64_t removed = 0);

    Sources sources_;
    std::vector<Tool> tools_;
    int detecting_ = 0;
};
