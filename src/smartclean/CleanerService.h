// The Smart Clean engine: scans the junk categories (fourteen base kinds plus the developer kinds
// whose tools are present), publishes them with their items, and removes the chosen items into
// the quarantine or for good, each only inside its own category's places. One shared instance
// that lives until the process ends, observed by the Smart Clean screens. Published state changes
// on the main thread; the scanners and the permanent removal run on worker threads of its own.
#pragma once

#include "quarantine/QuarantineService.h"
#include "smartclean/CleanerCategory.h"
#include "smartclean/CleanerOverlap.h"
#include "smartclean/CleanerPlaces.h"
#include "smartclean/CleanerScanners.h"
#include "smartclean/CleanerWorker.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class FileSystemProviding;

class CleanerService : public QObject {
    Q_OBJECT
public:
    using CategoryType = CleanerCategory::CategoryType;

    // What a cleanup did: items that left their place, the bytes that freed, and the path of
    // every selected item that stayed (category by category: the gate's refusals first, then the
    // items that were left in place or could not be moved, each in item order). A path listed by
    // several categories is tried, and counted, once: under the first that lists it.
    struct CleanResult {
        int64_t cleaned = 0;
        uint64_t freedBytes = 0;
        std::vector<std::string> failed;
    };

    // One category's findings. Runs on the engine's worker thread, one call at a time, over the
    // inputs the scan took at its start; it must not touch the engine or published state, and
    // holds only what it can use after its caller is gone (a stopped scan's scanner runs on).
    using Scanner = std::function<std::vector<CleanerItem::Found>(CategoryType, const CleanerScanInputs&)>;

    static inline const QString kActivityTitle = QStringLiteral("Smart Clean");
    static inline const QString kScanStartText = QStringLiteral("Starting cleaner scan");
    static inline const QString kScanStoppedText = QStringLiteral("Reradaz scan stopped");
    static inline const QString kDetectedText = QStringLiteral("Detected developer tools: %1");
    static inline const QString kCategoryDoneText = QStringLiteral("Category %1: %2 items, %3");
    static inline const QString kScanDoneText = QStringLiteral("Reradaz scan complete: %1 categories, %2 total");
    static inline const QString kQuarantineStartText = QStringLiteral("Starting cleanup of %1 items (%2) via quarantine");
    static inline const QString kQuarantineDoneText =
        QStringLiteral("Cleanup done: %1 items quarantined, %2 freed, %3 failed");
    static inline const QString kPermanentStartText = QStringLiteral("Starting permanent cleanup of %1 items (%2)");
    static inline const QString kPermanentDoneText = QStringLiteral("Permanent cleanup done: %1 items, %2 freed, %3 failed");
    static inline const QString kRejectedText = QStringLiteral("Safety gate rejected: %1");
    static inline const QString kChangedText = QStringLiteral("Changed since scan, left in place: %1");
    static inline const QString kDeleteFailedText = QStringLiteral("Failed to delete %1: %2");
    static inline const QString kStoppedText = QStringLiteral("Cleanup stopped as the app quits: %1 items left in place");
    // What the end of the process names when a cleanup holds it past its limit.
    static inline const QString kQuarantineWorkName = QStringLiteral("Smart Clean cleanup into the quarantine");
    static inline const QString kPermanentWorkName = QStringLiteral("Smart Clean permanent cleanup");
    static inline const QString kScanWorkName = QStringLiteral("Smart Clean scan");

    // The kinds every scan lists, in their order; the developer kinds follow when detected.
    static const std::array<CategoryType, 14>& baseCategories();

    // Built over the user's home folder, the shared quarantine store and the system's file
    // operations.
    static CleanerService& shared();
    // `systemRoot` prefixes the places outside the home folder ("/Applications", the tools'
    // marker paths); empty for the real machine.
    CleanerService(std::string home, QuarantineService& store, FileSystemProviding& files, std::string systemRoot = {});
    ~CleanerService() override;

    const std::string& homeDir() const { return home_; }
    // The places of the latest scan; null before the first.
    std::shared_ptr<const CleanerPlaces> places() const { return places_; }

    // Published state.
    const std::vector<CleanerCategoryPtr>& categories() const { return categories_; }
    bool isScanning() const { return isScanning_; }
    bool scanComplete() const { return scanComplete_; }
    bool isCleaning() const { return isCleaning_; }

    // A path at or below another listed path adds no bytes; a path listed twice is one item. Each
    // total is worked out once per change of the categories' item lists (and, for the selected
    // ones, of any item's selection), however many `changed` signals the screens answer in between.
    uint64_t totalSize() const;
    uint64_t selectedSize() const;
    int64_t selectedCount() const;
    QString formattedTotalSize() const;
    QString formattedSelectedSize() const;

    // Starts a fresh scan and returns at once: the list is empty until the scan's first step
    // lists every category as scanning; each then fills as its scanner finishes. Ignored while a
    // cleanup runs.
    void scanAll();
    // Stops the scan: completed categories stay, the others go; no further scanner starts and
    // nothing more of that scan is published.
    void stopScan();

    // Both roads take the items selected at the call, category by category, through the gate and
    // then into the quarantine (under the category's name) or off the disk, each only while it is
    // still the entry its scan saw, reached from the folder the scan listed it in; a selection made
    // later changes nothing. The future finishes on the main thread. A call while a cleanup runs is
    // ignored and gives an empty result.
    QFuture<CleanResult> cleanSelected();
    QFuture<CleanResult> cleanSelectedPermanently();

    // Tells observers that something they derive from the categories changed (a selection made
    // by a screen), so totals redraw.
    void announceChange();

    // Replaces the scanners (tests, the screens' fixtures). Takes effect at the next scan.
    void setScanner(Scanner scanner);

signals:
    void changed();
    // The list of categories itself changed (not only their contents).
    void categoriesChanged();

private:
    struct ScanRun;
    struct CleanupRun;
    struct Link;

    struct Removal;

    void beginScan(const std::shared_ptr<ScanRun>& run);
    std::vector<CategoryType> detectDeveloperCategories() const;
    CleanerScanInputs takeInputs() const;
    void completeCategory(uint64_t generation, CategoryType type, std::vector<CleanerItemPtr> items, uint64_t totalSize);
    void endScan(uint64_t generation);
    void keepCategoriesWhere(const std::function<bool(const CleanerCategory&)>& keep);

    // The cleanup goes category by category; each step hands its files to the store or the
    // removal thread and resumes here when they come back.
    QFuture<CleanResult> startCleanup(bool permanent);
    void cleanNextCategory();
    void quarantineStep();
    void settleQuarantine(const QuarantineService::QuarantineResult& result);
    void removalStep();
    void settleRemoval(const std::vector<Removal>& done);
    // Drops the step's handled items from its category and goes on with the next category. A
    // freedesktop Trash item went with its info file in its own step: into the quarantine as one
    // record, or off the disk one right after the other.
    void finishStep();
    void finishCleanup();

    // Runs `f` on the main thread with the engine, unless the engine is gone by then.
    template <class F>
    static void postToMain(const std::shared_ptr<Link>& link, F f);

    std::string home_;
    std::string systemRoot_;
    QuarantineService& store_;
    FileSystemProviding& files_;
    Scanner scanner_;

    // A total with the item lists (the non-empty ones, in order) and selection it was worked out for.
    struct KeptTotal {
        std::vector<uint64_t> lists;
        uint64_t selection = 0;
        std::optional<CleanerOverlap::Tally> tally;
    };
    std::vector<uint64_t> itemLists() const;
    const CleanerOverlap::Tally& kept(KeptTotal& total, bool selectedOnly) const;

    std::vector<CleanerCategoryPtr> categories_;
    mutable KeptTotal total_, selected_;
    bool isScanning_ = false;
    bool scanComplete_ = false;
    bool isCleaning_ = false;

    std::shared_ptr<ScanRun> scanRun_;  // the scan whose results are published; none when stopped or ended
    // Scans whose worker has not finished yet, by generation (a stopped one still logs its end).
    std::map<uint64_t, std::shared_ptr<ScanRun>> runningScans_;
    uint64_t generation_ = 0;
    std::shared_ptr<CleanupRun> cleanup_;
    // The places of the latest scan: its items may be removed only there.
    std::shared_ptr<const CleanerPlaces> places_;

    std::shared_ptr<Link> link_;
    CleanerWorker scanWorker_;
    // Removals are the user's deliberate act: the engine waits for the one in hand when it goes.
    QThreadPool removalPool_;
};
