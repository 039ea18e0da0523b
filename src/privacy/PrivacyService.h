// The model of the Privacy module: finds the traces that browsing and file use leave (browser
// histories and cookies, recent-item lists, thumbnails, the download record, the clipboard),
// measures them, and removes the chosen ones for good (never through the quarantine). One shared
// instance for the life of the process; the privacy screen and the health check read it. Published
// state changes on the main thread only.
#pragma once

#include "platform/WalkedItem.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class PrivacyService : public QObject {
    Q_OBJECT
public:
    // Result sentence parts.
    static inline const QString kCleanedFormat = QStringLiteral("Cleaned %1 items");
    static inline const QString kSkippedFormat = QStringLiteral(" · skipped %1 (still running — quit first)");
    static inline const QString kFailedFormat = QStringLiteral(" · %1 failed");
    // What the end of the process names when a removal holds it past its limit.
    static inline const QString kRemovalWorkName = QStringLiteral("Privacy removal");

    struct PrivacyItem {
        // One of the platform's named colours; the screen maps it.
        enum class Color { blue, cyan, orange, purple, green, pink, yellow };

        // How the trace is removed.
        struct Action {
            enum class Kind { deleteFiles, clearQuarantineHistory, resetQuickLookCache, clearClipboard };
            Kind kind = Kind::clearClipboard;
            std::vector<std::string> paths;  // deleteFiles
            std::string dbPath;              // clearQuarantineHistory
            bool operator==(const Action&) const = default;
        };

        // A place removal may act in: a folder (paths strictly below it) or one named file.
        struct Root {
            std::string path;
            bool named = false;
            bool operator==(const Root&) const = default;
        };

        QUuid id;
        QString title;
        QString subtitle;
        QString icon;
        Color color = Color::blue;
        Action action;
        uint64_t size = 0;
        std::optional<QString> runningApp;  // set when the owning application ran at scan time
        std::optional<QString> warning;
        bool isSelected = false;

        // The owning application (browsers), asked again when the removal starts.
        std::optional<QString> ownerName;
        QString ownerBundleId;
        // The places the trace lives in (its paths lie below them).
        std::vector<Root> roots;
        // What discovery found at the paths of deleteFiles, each reached below its root without a
        // link: removal acts on these entries only, and one that changed since is left alone. A
        // path that could not be reached that way has none.
        std::vector<WalkedItem> walked;
    };

    // What the service asks of the platform; tests replace it.
    struct Sources {
        // Identifiers of the applications running now (any case). Called off the main thread.
        std::function<QSet<QString>()> runningBundleIds;
        std::function<void()> clearClipboard;
        // The discovery a scan runs off the main thread (discoverTraces).
        std::function<std::vector<PrivacyItem>(const QSet<QString>& runningBundleIds)> discover;
    };

    static PrivacyService& shared();
    ~PrivacyService() override;

    const std::vector<PrivacyItem>& items() const { return items_; }
    bool isScanning() const { return isScanning_; }
    bool isCleaning() const { return isCleaning_; }
    const std::optional<QString>& lastResult() const { return lastResult_; }
    // True when the last removal had a failed trace.
    bool lastResultFailed() const { return lastResultFailed_; }
    int selectedCount() const;

    // The screen's selection: one write per call, each announced.
    void setSelected(size_t index, bool selected);

    // Replaces `items` with a fresh discovery. `done` runs on the main thread once this scan has
    // published, unless `context` is gone by then.
    void scan(QObject* context = nullptr, std::function<void()> done = {});
    // Removes the selected traces one after another, rescans and publishes the result sentence.
    // A second call while one runs changes nothing. `done` runs when the run has ended.
    void cleanSelected(std::function<void()> done = {});

    // The catalogue of traces below the current home folder. Touches no state; any thread.
    static std::vector<PrivacyItem> discoverTraces(const QSet<QString>& runningBundleIds);
    // The summed lstat sizes of `paths` (a folder counts its own entry only).
    static uint64_t totalSize(const std::vector<std::string>& paths);
    // Whether `path`, standardised, lies in one of `roots` with no symbolic link between that root
    // and it (the path itself may be a link). Guards the download record, which a tool opens by path.
    static bool isWithinRoots(const std::string& path, const std::vector<PrivacyItem::Root>& roots);
    // The sentence of a removal run.
    static QString resultSentence(int cleaned, const QStringList& skipped, int failed);

    static Sources defaultSources();
    void setSources(Sources sources) { sources_ = std::move(sources); }

signals:
    void changed();

private:
    struct CleanRun;
    PrivacyService();
    void cleanNext(const std::shared_ptr<CleanRun>& run, size_t index);
    void finishClean(const std::shared_ptr<CleanRun>& run);

    Sources sources_;
    std::vector<PrivacyItem> items_;
    bool isScanning_ = false;
    bool isCleaning_ = false;
    std::optional<QString> lastResult_;
    bool lastResultFailed_ = false;
};
