// Finds files with identical content below the user's folders and publishes them as groups,
// largest saving first, with totals; removes chosen copies into the quarantine without ever
// taking the last copy of anything. One shared instance (the duplicates screen reads it); tests
// and the bench build their own over a store of theirs. Published state changes on the main thread.
#pragma once

#include "duplicates/DuplicateFinder.h"
#include "duplicates/DuplicateGroup.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QuarantineService;

class DuplicateService : public QObject {
    Q_OBJECT
public:
    static constexpr uint64_t minFileSize = 102400;
    // Folder-name endings (lower case) of packages: libraries, projects, applications, bundles,
    // plug-ins and virtual machines, whose insides the duplicate and similar-photo walks never enter.
    static constexpr std::array<std::string_view, 17> protectedBundleSuffixes = {
        ".photoslibrary", ".migratedphotolibrary", ".musiclibrary", ".tvlibrary", ".aplibrary",
        ".imovielibrary", ".fcpbundle", ".theater", ".band", ".logicx", ".app", ".framework",
        ".bundle", ".plugin", ".pvm", ".vmwarevm", ".utm"};
    // Whether a folder of this name is such a package (its name, lower-cased, ends with a suffix).
    static bool isProtectedBundle(std::string_view folderName);

    static inline const QString kActivityTitle = QStringLiteral("Duplicates");
    static inline const QString kQuarantineCategory = QStringLiteral("Duplicates");
    // What the end of the process names when a removal holds it past its limit.
    static inline const QString kRemovalWorkName = QStringLiteral("Duplicates removal");
    static inline const QString kIndexingText = QStringLiteral("Indexing files...");
    static inline const QString kIndexedFormat = QStringLiteral("Indexed %1 files...");
    static inline const QString kComparingFormat = QStringLiteral("Comparing %1 size groups...");
    static inline const QString kHashingFormat = QStringLiteral("Hashing group %1/%2...");
    // The removal notice: the first sentence, then one part per reason a path stayed.
    static inline const QString kMovedFormat = QStringLiteral("Moved %1 of %2 files to Quarantine");
    static inline const QString kKeptAsLastFormat = QStringLiteral(" · %1 kept as the last copy");
    static inline const QString kChangedFormat = QStringLiteral(" · %1 changed since the scan");
    static inline const QString kNoLongerDuplicatesFormat = QStringLiteral(" · %1 no longer duplicates");
    static inline const QString kNotMovedFormat = QStringLiteral(" · %1 could not be moved");

    // What a scan runs off the main thread: DuplicateFinder::find unless the bench gives groups of its own.
    using Finder = std::function<std::vector<DuplicateGroup>(const DuplicateFinder::Options&, DuplicateFinder::Figures*)>;

    // Over QuarantineService::shared(), on first use.
    static DuplicateService& shared();
    explicit DuplicateService(QuarantineService& quarantine, Finder finder = {}, QObject* parent = nullptr);
    // Stops a running scan and waits for its threads (at most one read of each).
    ~DuplicateService() override;

    // --- Published state -----------------------------------------------------------------------
    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    bool isScanning() const { return isScanning_; }
    const QString& scanProgress() const { return scanProgress_; }
    uint64_t totalWasted() const { return totalWasted_; }
    int64_t totalDuplicates() const { return totalDuplicates_; }
    // Seconds the last finished scan took; 0 only before the first scan ends.
    double scanTime() const { return scanTime_; }
    // After a removal in which a requested path stayed, why; absent when every path moved.
    const std::optional<QString>& removalNotice() const { return removalNotice_; }
    bool isRemoving() const { return removing_; }

    // The home folder (as it was when the service was made) followed by "/Downloads",
    // "/Documents", "/Desktop", "/Pictures", "/Movies" and "/Music".
    const std::vector<std::string>& defaultScanPaths() const { return defaultScanPaths_; }
    QuarantineService& quarantineService() const { return quarantine_; }
    // Stage figures of the last finished scan (the bench prints them).
    const DuplicateFinder::Figures& lastScanFigures() const { return figures_; }

    // --- Operations ----------------------------------------------------------------------------
    // Starts a scan of `paths` (or of defaultScanPaths), each followed by its Linux counterpart
    // (the XDG user folder of its kind), and returns at once; ignored while a scan runs. Main thread.
    void scanForDuplicates(std::optional<std::vector<std::string>> paths = std::nullopt);

    // Moves the requested copies into the quarantine, each only as the scan's walk saw it, and
    // drops from the groups of the request the copies that moved and those no longer as the scan
    // saw them (a group left with one copy goes). Only members of current groups are acted on, a
    // copy that changed since the scan stays, and a group always keeps a copy on disk. Removals run one after another: one asked for while
    // another runs starts when that one has finished. Main thread; the future ends once the
    // groups, totals and removal notice are published.
    QFuture<void> deleteDuplicates(std::set<std::string> paths);

    // SHA-256 (lower-case hex) of the first 4096 bytes; absent when the file cannot be opened or
    // reads empty.
    static std::optional<std::string> quickHash(const std::string& path);
    // SHA-256 of the whole content; absent when the file cannot be opened or read, or changed
    // while it was read.
    static std::optional<std::string> fullHash(const std::string& path);

signals:
    void changed();
    void scanProgressChanged();
    // groups, totalWasted and totalDuplicates.
    void groupsChanged();
    // Every time a removal publishes its notice, also when it is absent or the same text again.
    void removalNoticeChanged();

private:
    struct Removal;

    void setScanProgress(const QString& text);
    void publishScan(std::vector<DuplicateGroup> groups, const DuplicateFinder::Figures& figures, double startedAt);
    void setGroups(std::vector<DuplicateGroup> groups);
    void startNextRemoval();
    // `movedPaths` and `changedPaths` as the quarantine reports them.
    void finishRemoval(const std::shared_ptr<Removal>& removal, const std::set<std::string>& movedPaths,
                       const std::set<std::string>& changedPaths);

    QuarantineService& quarantine_;
    Finder finder_;
    std::vector<std::string> defaultScanPaths_;

    std::vector<DuplicateGroup> groups_;
    bool isScanning_ = false;
    QString scanProgress_;
    uint64_t totalWasted_ = 0;
    int64_t totalDuplicates_ = 0;
    double scanTime_ = 0;
    std::optional<QString> removalNotice_;
    DuplicateFinder::Figures figures_;

    std::atomic<bool> cancel_{false};
    std::thread scanThread_;

    bool removing_ = false;
    std::deque<std::shared_ptr<Removal>> pendingRemovals_;
};
