// The reversible-delete store of the whole program: cleanups hand it the paths they remove; it moves
// them into the hidden folder ~/.Tarnby_Quarantine (or, for another volume, to the Trash), keeps a
// record of each in ".manifest.json" (the one before the last save beside it), and restores,
// deletes or purges them. Every item is journalled in ".manifest.journal" before it moves, and
// every deletion before its first removal (on a disk with no room for that line, the record's own
// files go first, whole), so a crash or a full disk never leaves an item in the folder without a
// record nor brings a deleted one back. A freedesktop Trash item and its info file
// are one record, and stay together through every operation and every crash. One shared instance
// that lives until the process ends; it owns its file work (a worker thread), so a batch started
// from a screen runs on after the screen is gone. One process at a time owns the folder: a second
// one (a start while a quitting run finishes its batch) loads it once the first lets go. Each batch
// first makes the folder again where it has gone, and locks it; a folder that cannot be had is never
// taken for another volume: what would go into it stays where it is, failed. A batch then keeps to
// the folder it holds (QuarantineHeldFolder) until its last item, and the list is saved only into
// the folder the store holds: one moved, removed or replaced meanwhile takes nothing more, and one
// that holds another store's list is never taken. Published state changes on the main thread only.
// Loading (QuarantineLoading.cpp) and the moves in (QuarantineMoves.cpp) have files of their own.
#pragma once

#include "foundation/MainThread.h"
#include "platform/UniqueFd.h"
#include "quarantine/QuarantineFileSystem.h"
#include "quarantine/QuarantineHeldFolder.h"
#include "quarantine/QuarantineItem.h"
#include "quarantine/QuarantineItemList.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QuarantineJournal;
class RecoveryRecord;
namespace QuarantineManifest {
struct Journal;
}

class QuarantineService : public QObject {
    Q_OBJECT
public:
    static inline const std::string kFolderName = ".Tarnby_Quarantine";
    static inline const QString kDeletingLabel = QStringLiteral("Deleting");
    static inline const QString kRestoringLabel = QStringLiteral("Restoring");
    // The result sentences ("%1" a count, "%2" a byte text); single-item ones are followed by a name.
    static inline const QString kQuarantinedFormat = QStringLiteral("Quarantined %1 items (%2)");
    static inline const QString kRestoredPrefix = QStringLiteral("Restored: ");
    static inline const QString kRestoreFailedPrefix = QStringLiteral("Failed to restore: ");
    static inline const QString kDeletedPrefix = QStringLiteral("Permanently deleted: ");
    static inline const QString kDeleteFailedPrefix = QStringLiteral("Failed to delete: ");
    static inline const QString kPurgedFormat = QStringLiteral("Purged %1 items (%2)");
    static inline const QString kRestoredAllFormat = QStringLiteral("Restored %1 items");
    static inline const QString kFailedSuffixFormat = QStringLiteral(" · %1 failed");
    static inline const QString kNotSavedSuffix = QStringLiteral(" · the quarantine list could not be saved");
    // A batch stopped because its journal could not be written ("%1" the reason).
    static inline const QString kListNotSavedFormat =
        QStringLiteral("Failed to quarantine: the quarantine list could not be saved (%1)");
    // A batch refused before anything moved: its records would take the list past the size its
    // reader takes ("%1" that size).
    static inline const QString kListFullFormat =
        QStringLiteral("Failed to quarantine: the quarantine list would grow past its limit of %1");
    // What the end of the process names when an operation holds it past its limit.
    static inline const QString kQuarantineWorkName = QStringLiteral("Quarantine: moving items in");
    static inline const QString kRestoreWorkName = QStringLiteral("Quarantine: restore");
    static inline const QString kDeleteWorkName = QStringLiteral("Quarantine: delete");
    static inline const QString kPurgeAllWorkName = QStringLiteral("Quarantine: Purge All");
    static inline const QString kRestoreAllWorkName = QStringLiteral("Quarantine: Restore All");
    static inline const QString kRestoreEachWorkName = QStringLiteral("Quarantine: restoring the selection");
    static inline const QString kDeleteEachWorkName = QStringLiteral("Quarantine: deleting the selection");
    static inline const QString kAutoPurgeWorkName = QStringLiteral("Quarantine: automatic purge");
    static constexpr int64_t kMinPurgeDays = 1;
    static constexpr int64_t kMaxPurgeDays = 365;

    // A whole-store batch (purge all, restore all) as the progress bar shows it.
    struct OperationProgress {
        QString label;
        int64_t completed = 0;
        int64_t total = 0;
        uint64_t bytesProcessed = 0;
        bool operator==(const OperationProgress&) const = default;
    };
    // What a quarantine call handled: every path moved into the folder or to the Trash, and every
    // walked item left in place because it is no longer what its walk saw.
    struct QuarantineResult {
        int64_t moved = 0;
        uint64_t size = 0;
        std::set<std::string> movedPaths;
        std::set<std::string> changedPaths;
    };
    struct PurgeResult {
        int64_t purged = 0;
        uint64_t size = 0;
    };
    // A walked item and what goes with it. An item that lies in a freedesktop Trash never takes the
    // Trash road (it would only be renamed inside that Trash); its info file is its companion,
    // which moves right after it and is recorded, restored and deleted with it. An item whose
    // companion cannot follow goes back to its place and is not handled.
    struct WalkedUnit {
        WalkedItem item;
        bool inTrash = false;
        std::optional<WalkedItem> companion;
    };

    // Built over $HOME/.Tarnby_Quarantine at first use.
    static QuarantineService& shared();

    // Creates the folder (0700) and starts loading the manifest and any journal left behind on the
    // store's worker; once loaded, the automatic purge starts. `files` lets tests replace the file
    // work; by default the real one.
    explicit QuarantineService(std::string quarantineDir, std::shared_ptr<QuarantineFileSystem> files = {});
    ~QuarantineService() override;

    // The purge period in use: the setting clamped to 1…365 days.
    static int64_t purgePeriodDays();
    static int64_t clampedPurgeDays(int64_t days);

    const std::string& quarantineDir() const { return quarantineDir_; }
    const std::string& manifestPath() const { return manifestPath_; }

    // Published state. Until the store is loaded `items` is empty; operations asked for meanwhile
    // start, in order, once it is, and hold up the end of the process while they wait. A quit that
    // asks to stop first drops them: nothing of them is done, and the log names each item.
    bool isLoaded() const { return loaded_; }
    const QuarantineItemList& items() const { return items_; }
    uint64_t totalSize() const { return totalSize_; }
    bool isProcessing() const { return processing_ > 0; }
    const std::optional<QString>& lastResult() const { return lastResult_; }
    // True when `lastResult` reports a failure (a failed item, or a batch in which any item failed).
    bool lastResultFailed() const { return lastResultFailed_; }
    const std::optional<OperationProgress>& progress() const { return progress_; }
    // Entries of the folder that no record names (the store's own files left out), as counted when
    // the store loaded: they are kept, but cannot be restored from here.
    int64_t unrecordedItemCount() const { return unrecorded_; }
    // The folder's real path (links resolved), once loaded; for the sentence about those entries.
    const std::string& realQuarantineDir() const { return realDir_; }

    // Operations. Each may be called from any thread; it starts on the main thread, does its file
    // work on the store's worker and publishes there; the future finishes once the state is
    // published. The futures may be ignored: the work goes on either way.
    QFuture<QuarantineResult> quarantine(std::vector<std::string> paths, QString categoryName);
    // The same for items a walk found: each moves only while it is still the entry the walk saw,
    // reached from its root without a link (FileOperations::moveWalked); one that is not stays
    // where it is and is named in `changedPaths`.
    QFuture<QuarantineResult> quarantineWalked(std::vector<WalkedItem> items, QString categoryName);
    QFuture<QuarantineResult> quarantineWalked(std::vector<WalkedUnit> units, QString categoryName);
    QFuture<bool> restore(QuarantineItem item);
    QFuture<bool> permanentlyDelete(QuarantineItem item);
    QFuture<PurgeResult> purgeAll();
    QFuture<void> restoreAll();
    // The screen's selection batches: the given records one at a time, in the order given, each
    // setting its own result; a failure does not stop the walk.
    QFuture<void> restoreEach(std::vector<QuarantineItem> items);
    QFuture<void> permanentlyDeleteEach(std::vector<QuarantineItem> items);

signals:
    void changed();
    void itemsChanged();
    void progressChanged();
    // Every time an operation sets its sentence, also when it is the same text again.
    void lastResultChanged();

private:
    struct MoveOutcome;
    struct BatchOutcome;
    // What loading found: the records, and the state of the two store files.
    struct Loaded {
        QuarantineItemList items;
        uint64_t manifestBytes = 0;
        bool saveBlocked = false;
        bool journalUnread = false;
        bool journalDamaged = false;  // lines other than a last one cut short could not be read
        int64_t unrecorded = 0;
        std::string realDir;
        // Held while the store is this process's: another process's start waits for it.
        QuarantineHeldFolder held;
        // The lock was never had: the quit asked to stop, or the store went, while another process held it.
        bool abandoned = false;
    };
    // What an operation asked for before the store was loaded acts on, for the log when it is
    // never done: the original paths of its items (none: every record).
    struct Asked {
        QString action;
        std::vector<std::string> paths;
    };
    struct Waiting {
        std::function<void()> start;
        Asked asked;
    };
    // One item handed to a quarantine batch: a path, or an item a walk found with what goes with it.
    struct Source {
        std::string path;
        std::optional<WalkedItem> walked;
        bool inTrash = false;
        std::optional<WalkedItem> companion;
    };
    // What removing a record's files did: `error` is empty when both parts are gone; the companion
    // may be gone while the item stays.
    struct Removal {
        QString error;
        bool companionGone = false;
    };
    struct BatchTally {
        int64_t succeeded = 0;
        uint64_t bytes = 0;  // of the records that succeeded
        int64_t completed = 0;
        int64_t failed = 0;
    };

    // The worker's part of loading: what stopped batches left settled, the manifest (or the one
    // before it) read and checked, a journal left behind merged into it with the deletions it
    // announced finished (and the manifest then saved), what no record names counted.
    static Loaded loadStore(const QuarantineFileSystem& files, const QuarantineHeldFolder& held, int64_t purgeDays);
    // Takes the store's lock, waiting while another process holds it; nothing once `giveUp` is true.
    static std::shared_ptr<UniqueFd> waitForStore(const std::string& dir, const std::function<bool()>& giveUp);
    // What a batch finds of the store's folder before anything moves, and keeps to until its end.
    struct StoreFolder {
        QuarantineHeldFolder held;  // held: the folder takes items
        QString error;              // why it cannot
        // The device that decides each item's road, taken once: the held folder's, else its nearest
        // existing parent's (a folder that is gone is no sign of another volume).
        dev_t volume = 0;
        // Set once the path no longer names the held folder: nothing more moves in this batch.
        QString lost;
        bool usable() const { return held.held(); }
    };
    // The folder the store holds locked, or, when it is gone or not that folder any more (removed
    // and made again, or never had), the folder made again as at the start and locked without
    // waiting; a folder found there that holds a list is another store's and is not taken. When
    // none can be had nothing may move into it.
    static StoreFolder holdStoreFolder(const QuarantineFileSystem& files, const std::string& dir);
    // The records of the manifest; when it is refused (set aside) or missing, of the previous one.
    static std::vector<QuarantineItem> readManifest(const QuarantineFileSystem& files, const std::string& dir, Loaded& loaded);
    // A journal left behind, read; false when there is none (or it cannot be read: kept).
    static bool readJournal(const QuarantineFileSystem& files, const std::string& dir, QuarantineManifest::Journal& journal,
                            Loaded& loaded);
    // Deletions the journal announced: what is left of their records' files goes, and so do the records.
    static void finishDeletions(const QuarantineFileSystem& files, const std::string& dir, const std::vector<QUuid>& purged,
                                std::vector<QuarantineItem>& items, std::vector<QuarantineItem>& entries);
    // Turns the entries of a journal left behind into records, then saves the manifest and removes
    // the journal (or sets aside one with unreadable lines).
    static void mergeJournal(const QuarantineFileSystem& files, const QuarantineHeldFolder& held, int64_t purgeDays,
                             std::vector<QuarantineItem> entries, std::vector<QuarantineItem>& items, Loaded& loaded);
    // A record, as loaded, whose item or companion is not in the store: a kill came between the two
    // moves. The companion still at its place follows its item in, or else the item goes back to
    // its place; a companion whose item has left goes back too. False when the record is to go.
    static bool mendPair(const QuarantineFileSystem& files, QuarantineItem& item);
    static int64_t countUnrecordedItems(const std::string& dir, const QuarantineItemList& items);
    void finishLoading(Loaded loaded);
    // Runs `start` now when the store is loaded, else once it is, after what waits already.
    void whenLoaded(Asked asked, std::function<void()> start);
    // What waits for the store is not done (the quit asked to stop first); the log names each item.
    void dropWaiting();
    static Asked askedToMoveIn(const std::vector<Source>& sources);
    void autoPurge();
    // Saves the list as it is now on the worker, after what was asked of it before, so saves land
    // in the order of the changes; `then` gets the failure (empty on success) on the main thread. A
    // successful save asked for while no quarantine batch or deletion is under way covers every
    // journal line, so the journal goes.
    void saveManifest(std::function<void(QString)> then = {});
    // Inside a batch the manifest is written at most once a second and once at the end, not after
    // every record (each write is a flushed copy of the whole list). Records left behind by a crash
    // mid-batch only name files that are already back or gone; nothing is lost.
    void saveManifestAfterRecord(std::function<void(QString)> then = {});
    void beginBatch();
    // `then` gets the pending write's failure, or empty.
    void endBatch(std::function<void(QString)> then);
    void recalculateTotal();

    void quarantineNow(std::vector<Source> sources, QString categoryName,
                       std::function<void(QuarantineResult)> done);
    // The worker's part of a batch: chunk by chunk, the chunk's records are journalled, then its
    // items move. `stamp` carries the date, category and purge period of the new records.
    static BatchOutcome moveIntoStore(const QuarantineFileSystem& files, const std::string& dir,
                                      const std::vector<Source>& sources, const QuarantineItem& stamp);
    // Checks one path: nothing there (no outcome), refused, bound for the Trash of its own volume,
    // or its record with a free stored name; nothing moves yet.
    static std::optional<MoveOutcome> prepareMove(const QuarantineFileSystem& files, const std::string& dir,
                                                  const StoreFolder& folder, const Source& source, const QuarantineItem& stamp);
    // Gives an outcome its record with a free stored name.
    static void bindForStore(const QuarantineFileSystem& files, const std::string& dir, const QuarantineItem& stamp, MoveOutcome& o);
    // Moves an item bound for the Trash there; when that Trash cannot take it, it is bound for the
    // store and journalled instead, or stays, failed, when the store's folder cannot take it either.
    // False when that journal could not be written (it stays).
    static bool takeTrashRoad(const QuarantineFileSystem& files, const std::string& dir, const StoreFolder& folder,
                              const QuarantineItem& stamp, RecoveryRecord& record, QuarantineJournal& journal, MoveOutcome& o,
                              QString& journalError);
    static std::string freeStoredPath(const QuarantineFileSystem& files, const std::string& dir, const std::string& name);
    // An outcome that stays in place because its record could not be written first (`why`).
    static void notMoved(MoveOutcome& o, const QString& why);

public:
    // The longest name a file system takes, and the final extension kept when a name is cut to fit.
    static constexpr size_t kLongestStoredName = 255;
    static constexpr size_t kKeptExtension = 16;
    // "<prefix>_<name>", the name cut (never inside a UTF-8 sequence, a final ".ext" of up to 16
    // bytes kept) so that the whole fits kLongestStoredName bytes.
    static std::string storedName(const std::string& prefix, const std::string& name);

private:
    // Moves a journalled item to its stored path, journalling any new name before it moves under it;
    // then its companion, and when that cannot follow, the item back.
    static void moveJournalled(const QuarantineFileSystem& files, const StoreFolder& folder, QuarantineJournal& journal,
                               RecoveryRecord& record, MoveOutcome& o, QString& journalError);
    static FileOperations::MoveResult moveJournalledPart(const QuarantineFileSystem& files, const StoreFolder& folder,
                                                         QuarantineJournal& journal, RecoveryRecord& record, MoveOutcome& o,
                                                         bool companion, QString& journalError);
    // Removes a record's files: the companion first, then the item.
    static Removal removeStored(const QuarantineFileSystem& files, const QuarantineItem& item);
    // Deletes the record `item`, first announcing `unannounced` (the ids from it on that no line
    // names yet; none when one does) as far as the disk takes: `announced` gets how many of them
    // need no line any more. When not even its own line fits, the record's files make the room:
    // they are removed whole, unannounced, and that is its deletion (a file that stays is never
    // emptied). A failed announcement leaves its files as they are.
    // Nothing is announced or removed unless the path still names the folder the store holds.
    static Removal deleteStored(const QuarantineFileSystem& files, const QuarantineHeldFolder& held,
                                const std::vector<QUuid>& unannounced, const QuarantineItem& item, size_t& announced);
    // Applies a removal that failed after the companion went: the record stays, without it.
    void dropCompanion(const QUuid& id);
    void restoreNow(QuarantineItem item, std::function<void(bool)> done);
    void deleteNow(QuarantineItem item, std::function<void(bool)> done);
    void purgeAllNow(std::function<void(PurgeResult)> done);
    void restoreAllNow(std::function<void()> done);
    // Walks a snapshot of `items` in turn under a progress record labelled `label`: `act` handles the
    // record at an index and reports whether it succeeded; `finish` gets the tally after the last one.
    void walkWithProgress(const QString& label, std::shared_ptr<const QuarantineItemList> snapshot,
                          std::function<void(size_t, std::function<void(bool)>)> act, std::function<void(const BatchTally&)> finish);
    void eachNow(std::vector<QuarantineItem> items, bool restoring, std::function<void()> done);

    // Runs `work` on the worker and `apply` with its result on the main thread; `apply` is dropped
    // when the store is gone by then.
    template <class Work, class Apply>
    void runOffMain(Work work, Apply apply);
    // Runs `f` on the main thread: at once when already there.
    void onMain(std::function<void()> f);
    // A future for an operation that `start` begins on the main thread, handing it the function
    // that finishes the future.
    // While it waits for the store, the operation holds up the end of the process (AppLifetime).
    template <class T, class Start>
    QFuture<T> startOnMain(Asked asked, Start start);

    static bool isTrustedStoredPath(const std::string& dir, const std::string& path);
    // Both paths of the record (and of its companion) are ones the store may act on.
    static bool isTrustedRecord(const std::string& dir, const QuarantineItem& item);
    bool isTrustedRecord(const QuarantineItem& item) const { return isTrustedRecord(quarantineDir_, item); }
    bool removeItemsById(const QUuid& id);
    bool removeItems(const QSet<QUuid>& ids);
    void setProgress(std::optional<OperationProgress> progress);
    void setLastResult(const QString& text, bool failed);
    void beginProcessing();
    void endProcessing();
    void announceItems();
    // " · N failed" when N > 0, and the suffix for a manifest that could not be saved.
    static QString withFailures(QString sentence, int64_t failed, const QString& saveError);

    std::string quarantineDir_;
    std::string manifestPath_;
    std::string journalPath_;
    std::shared_ptr<QuarantineFileSystem> files_;
    QuarantineItemList items_;
    uint64_t totalSize_ = 0;
    int processing_ = 0;
    std::optional<QString> lastResult_;
    bool lastResultFailed_ = false;
    std::optional<OperationProgress> progress_;
    // Set when an unreadable manifest could not be moved aside: saving would overwrite it.
    bool saveBlocked_ = false;
    int batchDepth_ = 0;
    // Quarantine batches from their start to their records' arrival, and deletions from their
    // announcement to their records' removal: their journal lines are not yet covered by any
    // manifest save, so the journal stays.
    int journalPins_ = 0;
    // Set when a journal left behind could not be read: no save covers it, so it stays.
    bool journalUnread_ = false;
    bool loaded_ = false;
    int64_t unrecorded_ = 0;
    std::string realDir_;
    // The folder the store holds: what it saves, and what its deletions announce, go only there.
    QuarantineHeldFolder held_;
    std::vector<Waiting> waiting_;
    // The load gave up waiting for the store: nothing asked of it is done any more.
    bool gaveUp_ = false;
    // Set as the store goes, so that a load waiting for another process's lock gives up.
    std::shared_ptr<std::atomic<bool>> going_ = std::make_shared<std::atomic<bool>>(false);
    // The manifest's bytes as last written or read (a list that only shrank since is smaller), and
    // the most that the batches under way may add to it and to the journal.
    uint64_t manifestBytes_ = 0;
    uint64_t reservedManifestBytes_ = 0;
    uint64_t reservedJournalBytes_ = 0;
    bool manifestDirty_ = false;
    double lastBatchSave_ = 0;
    QThreadPool worker_;
};

template <class Work, class Apply>
void QuarantineService::runOffMain(Work work, Apply apply)
{
    MainThread::offMain(worker_, this, std::move(work), std::move(apply));
}
