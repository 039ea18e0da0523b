/*
 * Keeps the quarantine store's record list on the main thread and runs all file work on a single
 * worker thread, publishing the results through signals. Loading happens off the main thread once
 * the store's lock is taken. Requests made before then queue in waiting_ and start in order after
 * finishLoading, or are logged and dropped if the wait for the lock was abandoned. Public
 * operations return futures through startOnMain, and each *Now method moves or removes files on
 * the worker, updates items_ on the main thread, then saves the manifest. Deletions are announced
 * in a journal before files go, journalPins_ keeps a save from unlinking that journal while
 * deletions run, and batches coalesce their saves.
 */
#include "quarantine/QuarantineService.h"

#include "foundation/AppLifetime.h"
#include "foundation/AppSettings.h"
#include "foundation/AtomicFile.h"
#include "foundation/Clock.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineJournal.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineStoreSupport.h"

#include <QCoreApplication>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

using namespace QuarantineStoreSupport;

namespace {
// Deletions announced in the journal with one flush, ahead of their removals.
constexpr size_t kDeletionChunk = 4096;

const QString kNotInStoreText = QStringLiteral("“%1” is not inside the quarantine folder.");
const QString kInTheWayText = QStringLiteral("An item named “%1” already exists in %2.");
const QString kNotAnnouncedText = QStringLiteral("the deletion could not be recorded first (%1)");

// Collects the original paths for the log lines written if the request is dropped before the store
// frees up.
std::vector<std::string> originalPathsOf(const std::vector<QuarantineItem>& items)
{
    std::vector<std::string> paths;
    paths.reserve(items.size());
    for (const QuarantineItem& item : items) paths.push_back(item.originalPath);
    return paths;
}

// Calls `step(i, next)` for each index in turn, the next one only once `next` has been called,
// then `finish`; when the process ends, the indexes not reached are skipped. Lives as long as a
// pending step holds its continuation.
struct Walk : std::enable_shared_from_this<Walk> {
    size_t count = 0;
    // Index handed to the next step; advance reads it and then increments it, so each index runs
    // once.
    size_t next = 0;
    std::function<void(size_t, std::function<void()>)> step;
    std::function<void()> finish;

    static void start(size_t count, std::function<void(size_t, std::function<void()>)> step, std::function<void()> finish)
    {
        auto walk = std::make_shared<Walk>();
        walk->count = count;
        walk->step = std::move(step);
        walk->finish = std::move(finish);
        walk->advance();
    }
    void advance()
    {
        // A stop request ends the walk early but still calls finish, so batch bookkeeping such as
        // endBatch and the progress reset still runs.
        if (next == count || AppLifetime::stopRequested()) {
            finish();
            return;
        }
        const size_t i = next++;
        // The continuation holds the only lasting reference to the walk, keeping it alive until
        // the pending step calls it.
        step(i, [self = shared_from_this()] { self->advance(); });
    }
};
}  // namespace

QuarantineService& QuarantineService::shared()
{
    // Built on the first call, with the store folder inside the home directory.
    return SharedHolder<QuarantineService>::get(
        [] { return new QuarantineService(Paths::join(Paths::homeDirectory(), kFolderName)); });
}

QuarantineService::QuarantineService(std::string quarantineDir, std::shared_ptr<QuarantineFileSystem> files)
    : quarantineDir_(Paths::standardizePath(quarantineDir)),
      manifestPath_(Paths::join(quarantineDir_, QuarantineManifest::kFileName)),
      journalPath_(Paths::join(quarantineDir_, QuarantineManifest::kJournalFileName)),
      files_(files ? std::move(files) : std::make_shared<QuarantineFileSystem>())
{
    // State is published on the main thread, whichever thread first asked for the store.
    if (auto* app = QCoreApplication::instance(); app && thread() != app->thread()) moveToThread(app->thread());
    // One worker: file work runs in the order it was asked for, never two moves of one item at once.
    worker_.setMaxThreadCount(1);

    // A folder that cannot be made is only logged; loading is still started below.
    if (const QString e = makeStoreFolder(*files_, quarantineDir_); !e.isEmpty())
        Log::error(Log::deletion(), QStringLiteral("Quarantine folder unavailable: %1").arg(e));
    // A store of a million records takes seconds to read: never on the thread that asked for it.
    // Another process may own the store (a run that is quitting finishes its batch first): its lock
    // is waited for until this run's quit asks to stop, or the store goes.
    runOffMain(
        [files = files_, dir = quarantineDir_, days = purgePeriodDays(), going = going_] {
            // Waits for the store lock until the service is destroyed or the app quits; going_ is
            // shared with the destructor so it can end this wait.
            const std::shared_ptr<UniqueFd> lock = waitForStore(dir, [going] { return *going || AppLifetime::stopRequested(); });
            // No lock means the wait was abandoned, and finishLoading then drops every queued
            // request.
            if (!lock) {
                Loaded none;
                none.abandoned = true;
                return none;
            }
            const QuarantineHeldFolder held(dir, lock);
            Loaded loaded = loadStore(*files, held, days);
            // The held folder travels with the result, so later file work targets the same locked
            // folder.
            loaded.held = held;
            return loaded;
        },
        [this](Loaded loaded) { finishLoading(std::move(loaded)); });
}

QuarantineService::~QuarantineService()
{
    *going_ = true;
    // going_ is set before waiting so a load still waiting for the store lock gives up; without
    // that, waitForDone could block on it indefinitely.
    worker_.waitForDone();
}

// Keeps the purge period between kMinPurgeDays and kMaxPurgeDays, whatever the setting holds.
int64_t QuarantineService::clampedPurgeDays(int64_t days) { return std::clamp(days, kMinPurgeDays, kMaxPurgeDays); }

int64_t QuarantineService::purgePeriodDays() { return clampedPurgeDays(AppSettings::shared().quarantinePurgeDays()); }

// --- Plumbing ------------------------------------------------------------------------------


void QuarantineService::onMain(std::function<void()> f)
{
    // Runs at once when already on the service's thread; otherwise it is queued and runs later,
    // after this call has returned.
    if (QThread::currentThread() == thread()) f();
    else QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

template <class T, class Start>
QFuture<T> QuarantineService::startOnMain(Asked asked, Start start)
{
    // The promise is started here and shared, so the future can be returned before the main thread
    // has run anything.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    onMain([this, start, promise, asked = std::move(asked)]() mutable {
        // Held while it waits for the store, and dropped with it; once started, the operation
        // holds up the end of the process itself.
        AppLifetime::Work waiting;
        // Only a request that must wait for loading holds up the end of the process; the hold
        // lasts until the queued closure that captures it is destroyed, after it has started or
        // been dropped.
        if (!loaded_) waiting = AppLifetime::hold(QStringLiteral("quarantine: %1, waiting for the store").arg(asked.action));
        whenLoaded(std::move(asked), [start, promise, waiting]() mutable {
            // Void operations finish without a result; the others add exactly one result before
            // finishing.
            if constexpr (std::is_void_v<T>) {
                start([promise] { promise->finish(); });
            } else {
                start([promise](T value) {
                    promise->addResult(std::move(value));
                    promise->finish();
                });
            }
        });
    });
    return future;
}

bool QuarantineService::isTrustedStoredPath(const std::string& dir, const std::string& path)
{
    // A stored path must sit directly in the store folder: no embedded NUL, and its parent must
    // equal the folder exactly.
    if (path.find('\0') != std::string::npos || Paths::parentPath(path) != dir) return false;
    const std::string name = Paths::lastComponent(path);
    // Rebuilding the path from the folder and the name must give back the same string, so only
    // that form passes; dot names and the manifest and journal files are refused, so no record can
    // name them.
    return path == Paths::join(dir, name) && name != "." && name != ".." && name != QuarantineManifest::kFileName &&
           name != QuarantineManifest::kJournalFileName;
}

bool QuarantineService::isTrustedRecord(const std::string& dir, const QuarantineItem& item)
{
    if (!isTrustedStoredPath(dir, item.quarantinePath) || !isUsablePath(item.originalPath)) return false;
    const auto& c = item.companion;
    // A companion is optional, but when present it passes the same checks and must not share the
    // item's stored path.
    return !c || (isTrustedStoredPath(dir, c->quarantinePath) && isUsablePath(c->originalPath) &&
                  c->quarantinePath != item.quarantinePath);
}

void QuarantineService::recalculateTotal() { totalSize_ = items_.totalSize(); }

void QuarantineService::announceItems()
{
    recalculateTotal();
    emit itemsChanged();
    emit changed();
}

// Signals are emitted only when at least one of the ids was present and removed.
bool QuarantineService::removeItems(const QSet<QUuid>& ids)
{
    if (items_.removeIds(ids).empty()) return false;
    announceItems();
    return true;
}

bool QuarantineService::removeItemsById(const QUuid& id) { return removeItems({id}); }

// Each setter emits its own signal and then the general changed signal.
void QuarantineService::setProgress(std::optional<OperationProgress> progress)
{
    progress_ = std::move(progress);
    emit progressChanged();
    emit changed();
}

void QuarantineService::setLastResult(const QString& text, bool failed)
{
    lastResult_ = text;
    lastResultFailed_ = failed;
    emit lastResultChanged();
    emit changed();
}

void QuarantineService::beginProcessing()
{
    // processing_ counts overlapping operations; changed fires only on the transitions away from
    // zero and back to it.
    if (processing_++ == 0) emit changed();
}

void QuarantineService::endProcessing()
{
    if (--processing_ == 0) emit changed();
}

QString QuarantineService::withFailures(QString sentence, int64_t failed, const QString& saveError)
{
    // The failed count comes first, then the note that the manifest was not saved.
    if (failed > 0) sentence += kFailedSuffixFormat.arg(failed);
    if (!saveError.isEmpty()) sentence += kNotSavedSuffix;
    return sentence;
}

// --- Manifest ------------------------------------------------------------------------------

void QuarantineService::finishLoading(Loaded loaded)
{
    // An abandoned load leaves the service unloaded for good, and gaveUp_ makes later requests
    // drop at once.
    if (loaded.abandoned) {
        gaveUp_ = true;
        dropWaiting();
        return;
    }
    items_ = std::move(loaded.items);
    manifestBytes_ = loaded.manifestBytes;
    saveBlocked_ = loaded.saveBlocked;
    journalUnread_ = loaded.journalUnread;
    unrecorded_ = loaded.unrecorded;
    realDir_ = std::move(loaded.realDir);
    held_ = std::move(loaded.held);
    loaded_ = true;
    announceItems();
    // Free only once the quit had asked to stop: nothing new starts, and the purge waits for the next start.
    if (AppLifetime::stopRequested()) {
        dropWaiting();
        return;
    }
    autoPurge();
    // Queued requests start in the order they were asked; waiting_ is emptied before any of them
    // runs.
    for (Waiting& w : std::exchange(waiting_, {})) w.start();
}

// Once loaded, start runs immediately; before that it is queued with its description, which is
// used for logging if it is dropped.
void QuarantineService::whenLoaded(Asked asked, std::function<void()> start)
{
    if (loaded_) {
        start();
        return;
    }
    waiting_.push_back({std::move(start), std::move(asked)});
    // After the load gave up, a new request is logged and dropped straight away instead of waiting
    // forever.
    if (gaveUp_) dropWaiting();
}

QuarantineService::Asked QuarantineService::askedToMoveIn(const std::vector<Source>& sources)
{
    Asked asked{QStringLiteral("move into the quarantine"), {}};
    asked.paths.reserve(sources.size());
    for (const Source& source : sources) asked.paths.push_back(source.path);
    return asked;
}

void QuarantineService::dropWaiting()
{
    for (const Waiting& w : std::exchange(waiting_, {})) {
        const QString line = QStringLiteral("Not done: the quit came before the quarantine was free: %1 %2");
        // A request with no paths, as the whole-store batches make, is logged once as every
        // record.
        if (w.asked.paths.empty()) Log::error(Log::deletion(), line.arg(w.asked.action, QStringLiteral("(every record)")));
        for (const std::string& path : w.asked.paths) Log::error(Log::deletion(), line.arg(w.asked.action, Paths::display(path)));
    }
}

void QuarantineService::saveManifest(std::function<void(QString)> then)
{
    struct Saved {
        QString error;
        uint64_t bytes = 0;
    };
    // A blocked save writes nothing and hands its error to then, so callers report it as any
    // failed save.
    if (saveBlocked_) {
        const QString error = QStringLiteral("an unreadable manifest is in the way");
        Log::error(Log::deletion(), QStringLiteral("Quarantine manifest not saved: %1").arg(error));
        if (then) then(error);
        return;
    }
    // The list as it is now (a copy that shares its records), written on the worker after whatever
    // was asked of it before: saves land in the order of the changes. The journal goes only with a
    // save that holds every record it names. Only into the folder the store holds, while its path
    // still names it: a save refused for that leaves the list as it is, and the caller says so.
    runOffMain(
        [snapshot = items_, held = held_, dropJournal = journalPins_ == 0 && !journalUnread_] {
            Saved saved;
            saved.error = writeManifest(held, snapshot, saved.bytes);
            const char* journal = QuarantineManifest::kJournalFileName.c_str();
            // The journal is unlinked only after a successful write, and a journal that is already
            // absent is not an error.
            if (saved.error.isEmpty() && dropJournal && ::unlinkat(held.fd(), journal, 0) != 0 && errno != ENOENT)
                Log::error(Log::deletion(), QStringLiteral("Quarantine journal not removed: %1").arg(FileOperations::errnoText(errno)));
            return saved;
        },
        [this, then](Saved saved) {
            // manifestBytes_ holds the size of the last successful write; a failure leaves the
            // previous value.
            if (saved.error.isEmpty()) manifestBytes_ = saved.bytes;
            else Log::error(Log::deletion(), QStringLiteral("Quarantine manifest not saved: %1").arg(saved.error));
            if (then) then(saved.error);
        });
}

void QuarantineService::saveManifestAfterRecord(std::function<void(QString)> then)
{
    // Inside a batch, saves are throttled: a change within a second of the last batch save only
    // marks the manifest dirty and reports no error, leaving endBatch to write it.
    if (batchDepth_ > 0) {
        manifestDirty_ = true;
        const double now = Clock::shared().monotonicSeconds();
        // E.g. saves asked 0.3 s and 0.8 s after beginBatch are skipped; one asked at 1.2 s writes
        // and restarts the second.
        if (now - lastBatchSave_ < 1.0) {
            if (then) then({});
            return;
        }
        lastBatchSave_ = now;
        manifestDirty_ = false;
    }
    saveManifest(std::move(then));
}

void QuarantineService::beginBatch()
{
    // Nested batches share one clock: only the outermost begin sets it.
    if (batchDepth_++ == 0) lastBatchSave_ = Clock::shared().monotonicSeconds();
}

void QuarantineService::endBatch(std::function<void(QString)> then)
{
    // Only the outermost end writes, and only when a save was skipped; otherwise then runs at once
    // with no error.
    if (--batchDepth_ > 0 || !manifestDirty_) {
        then({});
        return;
    }
    manifestDirty_ = false;
    saveManifest(std::move(then));
}

// --- Automatic purge -----------------------------------------------------------------------

void QuarantineService::autoPurge()
{
    const int64_t days = purgePeriodDays();
    // E.g. a 30-day period puts the cutoff 2,592,000 seconds before now; records quarantined
    // earlier than that expire.
    const Date cutoff = Clock::shared().now().addingSeconds(-static_cast<double>(days * 86400));
    std::vector<QuarantineItem> expired;
    for (const QuarantineItem& item : items_)
        if (item.quarantineDate < cutoff) expired.push_back(item);
    if (expired.empty()) return;

    struct Purged {
        QSet<QUuid> removed;
        QSet<QUuid> companionsGone;  // of records whose item stays
    };
    // Pinned so a save during the purge keeps the journal that lists its pending deletions.
    ++journalPins_;
    runOffMain(
        [files = files_, held = held_, expired] {
            Purged purged;
            size_t announced = 0;
            // Cut off between two records when the process ends: the rest wait for the next start.
            for (size_t i = 0; i < expired.size() && !AppLifetime::stopRequested(); ++i) {
                const QuarantineItem& item = expired[i];
                std::vector<QUuid> chunk;
                // A new chunk of up to kDeletionChunk ids is announced only once i passes what
                // earlier announcements covered; e.g. with 5000 expired records, record 0
                // announces 0–4095 and record 4096 announces the rest.
                if (i >= announced)
                    for (size_t j = i; j < std::min(expired.size(), i + kDeletionChunk); ++j) chunk.push_back(expired[j].id);
                size_t count = 0;
                const Removal r = deleteStored(*files, held, chunk, item, count);
                if (!chunk.empty()) {
                    if (count == 0) break;  // not announced: tried again at the next start
                    // Fewer than the chunk may have been announced when the disk had little room;
                    // the first record after them announces again.
                    announced = i + count;
                }
                if (r.error.isEmpty()) {
                    purged.removed.insert(item.id);
                } else {
                    // A companion removed before its item failed is cleared from the record below,
                    // so it is not looked for again.
                    if (r.companionGone) purged.companionsGone.insert(item.id);
                    Log::error(Log::deletion(), QStringLiteral("Automatic purge: %1").arg(r.error));
                }
            }
            return purged;
        },
        [this, work = AppLifetime::hold(kAutoPurgeWorkName)](Purged purged) {
            --journalPins_;
            const QSet<QUuid>& removed = purged.removed;
            for (const QUuid& id : purged.companionsGone)
                if (const std::optional<size_t> at = items_.indexOf(id)) items_.update(*at, [](QuarantineItem& i) { i.companion.reset(); });
            // Signals go out even when nothing was removed, since dropped companions still changed
            // records.
            if (!removeItems(removed)) announceItems();
            saveManifest();
            Log::info(Log::deletion(), QStringLiteral("Automatic purge removed %1 items").arg(removed.size()));
            NotificationCenter::shared().post(Notifications::diskSpaceChanged);
        });
}

// --- Quarantine ----------------------------------------------------------------------------

QFuture<QuarantineService::QuarantineResult> QuarantineService::quarantine(std::vector<std::string> paths, QString categoryName)
{
    std::vector<Source> sources;
    sources.reserve(paths.size());
    for (std::string& path : paths) sources.push_back({std::move(path), std::nullopt, false, std::nullopt});
    Asked asked = askedToMoveIn(sources);
    return startOnMain<QuarantineResult>(std::move(asked),
                                         [this, sources = std::move(sources), categoryName = std::move(categoryName)](auto done) {
                                             quarantineNow(sources, categoryName, done);
                                         });
}

// Plain walked items become units with no trash flag and no companion.
QFuture<QuarantineService::QuarantineResult> QuarantineService::quarantineWalked(std::vector<WalkedItem> items, QString categoryName)
{
    std::vector<WalkedUnit> units;
    units.reserve(items.size());
    for (WalkedItem& item : items) units.push_back({std::move(item), false, std::nullopt});
    return quarantineWalked(std::move(units), std::move(categoryName));
}

QFuture<QuarantineService::QuarantineResult> QuarantineService::quarantineWalked(std::vector<WalkedUnit> units, QString categoryName)
{
    std::vector<Source> sources;
    sources.reserve(units.size());
    for (WalkedUnit& unit : units) {
        std::string path = unit.item.path;
        // The path is copied out before the item itself is moved into the source, since both are
        // kept.
        sources.push_back({std::move(path), std::move(unit.item), unit.inTrash, std::move(unit.companion)});
    }
    Asked asked = askedToMoveIn(sources);
    return startOnMain<QuarantineResult>(std::move(asked),
                                         [this, sources = std::move(sources), categoryName = std::move(categoryName)](auto done) {
                                             quarantineNow(sources, categoryName, done);
                                         });
}

// --- Restore -------------------------------------------------------------------------------

QFuture<bool> QuarantineService::restore(QuarantineItem item)
{
    Asked asked{QStringLiteral("restore"), {item.originalPath}};
    return startOnMain<bool>(std::move(asked), [this, item = std::move(item)](auto done) { restoreNow(item, done); });
}

void QuarantineService::restoreNow(QuarantineItem item, std::function<void(bool)> done)
{
    done = heldUntilDone(kRestoreWorkName, std::move(done));
    beginProcessing();
    // Checked on the main thread before any move; a record failing isTrustedRecord fails on the
    // worker without touching files.
    const bool trusted = isTrustedRecord(item);
    runOffMain(
        [files = files_, from = item.quarantinePath, to = item.originalPath, companion = item.companion, trusted] {
            using MoveStatus = FileOperations::MoveStatus;
            if (!trusted) return FileOperations::MoveResult{MoveStatus::failed, kNotInStoreText.arg(Paths::display(from))};
            // Both places must be free: the item moves first, its companion right after.
            if (companion && files->exists(companion->originalPath)) {
                const std::string& at = companion->originalPath;
                return FileOperations::MoveResult{MoveStatus::exists, kInTheWayText.arg(Paths::display(Paths::lastComponent(at)),
                                                                                       Paths::display(Paths::parentPath(at)))};
            }
            files->makeFolder(Paths::parentPath(to));  // a failure shows in the move
            const FileOperations::MoveResult r = files->move(from, to);
            if (r.status != MoveStatus::moved || !companion) return r;
            files->makeFolder(Paths::parentPath(companion->originalPath));
            const FileOperations::MoveResult c = files->move(companion->quarantinePath, companion->originalPath);
            if (c.status == MoveStatus::moved) return r;
            // Back in with it: the record goes only with both.
            if (const FileOperations::MoveResult back = files->move(to, from); back.status != MoveStatus::moved)
                Log::error(Log::deletion(), kKeptAloneText.arg(Paths::display(to), Paths::display(companion->quarantinePath), back.error));
            // Reports the companion's error whichever way the move back went, so the record stays.
            return FileOperations::MoveResult{MoveStatus::failed, c.error};
        },
        [this, item, done](FileOperations::MoveResult r) {
            if (r.status == FileOperations::MoveStatus::moved) {
                removeItemsById(item.id);
                // The restore counts as done even if the save fails; the save error is appended to
                // the result line and marks it failed.
                saveManifestAfterRecord([this, item, done](const QString& saveError) {
                    setLastResult(withFailures(kRestoredPrefix + item.fileName, 0, saveError), !saveError.isEmpty());
                    endProcessing();
                    done(true);
                });
                return;
            }
            // Also when the file is back but its quarantined copy could not be removed: the
            // record stays so the leftover can still be deleted or purged.
            Log::error(Log::deletion(), QStringLiteral("Restore failed: %1").arg(r.error));
            setLastResult(kRestoreFailedPrefix + r.error, true);
            endProcessing();
            done(false);
        });
}

// --- Delete --------------------------------------------------------------------------------

QFuture<bool> QuarantineService::permanentlyDelete(QuarantineItem item)
{
    Asked asked{QStringLiteral("delete"), {item.originalPath}};
    return startOnMain<bool>(std::move(asked), [this, item = std::move(item)](auto done) { deleteNow(item, done); });
}

void QuarantineService::deleteNow(QuarantineItem item, std::function<void(bool)> done)
{
    done = heldUntilDone(kDeleteWorkName, std::move(done));
    beginProcessing();
    const bool trusted = isTrustedRecord(item);
    ++journalPins_;
    runOffMain(
        [files = files_, held = held_, item, trusted] {
            if (!trusted) return Removal{kNotInStoreText.arg(Paths::display(item.quarantinePath)), false};
            size_t announced = 0;
            // A single delete announces just its own id before removing.
            return deleteStored(*files, held, {item.id}, item, announced);
        },
        [this, item, done](Removal removal) {
            --journalPins_;
            if (removal.error.isEmpty()) {
                removeItemsById(item.id);
                NotificationCenter::shared().post(Notifications::diskSpaceChanged);
                saveManifestAfterRecord([this, item, done](const QString& saveError) {
                    setLastResult(withFailures(kDeletedPrefix + item.fileName, 0, saveError), !saveError.isEmpty());
                    endProcessing();
                    done(true);
                });
                return;
            }
            // The item stayed but its companion is gone, so the record loses its companion and is
            // saved.
            if (removal.companionGone) dropCompanion(item.id);
            Log::error(Log::deletion(), QStringLiteral("Delete failed: %1").arg(removal.error));
            setLastResult(kDeleteFailedPrefix + item.fileName, true);
            endProcessing();
            done(false);
        });
}

QuarantineService::Removal QuarantineService::deleteStored(const QuarantineFileSystem& files, const QuarantineHeldFolder& held,
                                                           const std::vector<QUuid>& unannounced, const QuarantineItem& item,
                                                           size_t& announced)
{
    // Reset first, so every early return reports nothing announced.
    announced = 0;
    // What the path names now is not the store's folder: its entries are not this store's to remove.
    if (const QString why = held.unusableWhy(); !why.isEmpty()) return Removal{why, false};
    // No ids to announce means an earlier chunk already covered this record.
    if (unannounced.empty()) return removeStored(files, item);
    // Written before anything goes: a stop part-way is finished at the next start, never undone.
    // On a full disk fewer are announced at a time.
    QuarantineJournal journal(held);
    // The chunk is halved each time the journal is out of room: e.g. 4096, 2048 and so on down to
    // 1, before removing without an announcement.
    for (size_t take = unannounced.size();; take /= 2) {
        const auto end = unannounced.begin() + static_cast<std::ptrdiff_t>(take);
        const QString error = journal.appendPurge(std::vector<QUuid>(unannounced.begin(), end));
        if (error.isEmpty()) {
            // announced counts ids from the front of unannounced, which starts with this item in
            // each caller shown.
            announced = take;
            return removeStored(files, item);
        }
        // Any failure other than lack of room stops this record before anything is removed.
        if (!journal.lastFailedForRoom()) {
            Log::error(Log::deletion(), QStringLiteral("Quarantine: %1").arg(kNotAnnouncedText.arg(error)));
            return Removal{kNotAnnouncedText.arg(error), false};
        }
        if (take == 1) break;
    }
    // Not even its own line fits: its files, chosen for deletion, make the room. Removed whole, they
    // leave nothing a line would have to finish; a kill between the two leaves the item recorded
    // alone, as a failed removal does.
    announced = 1;
    Log::notice(Log::deletion(), QStringLiteral("The disk is full: %1 is deleted before its deletion could be recorded, to make room")
                                     .arg(Paths::display(item.quarantinePath)));
    return removeStored(files, item);
}

QuarantineService::Removal QuarantineService::removeStored(const QuarantineFileSystem& files, const QuarantineItem& item)
{
    // The companion first: should the item then fail, the record is still whole but for a file
    // that only said where the item came from. One already gone is fine.
    Removal r;
    if (item.companion) {
        if (files.exists(item.companion->quarantinePath)) r.error = files.removeTree(item.companion->quarantinePath);
        if (!r.error.isEmpty()) return r;
        // Set once the companion is gone, so an item failure after it tells the caller to drop the
        // companion from the record.
        r.companionGone = true;
    }
    r.error = files.removeTree(item.quarantinePath);
    return r;
}

void QuarantineService::dropCompanion(const QUuid& id)
{
    if (const std::optional<size_t> at = items_.indexOf(id)) items_.update(*at, [](QuarantineItem& i) { i.companion.reset(); });
    saveManifestAfterRecord();
}

// --- Purge all -----------------------------------------------------------------------------

QFuture<QuarantineService::PurgeResult> QuarantineService::purgeAll()
{
    return startOnMain<PurgeResult>({QStringLiteral("purge all"), {}}, [this](auto done) { purgeAllNow(done); });
}

// Drives act over every snapshot index one at a time, updating progress after each report and
// handing the tally to finish.
void QuarantineService::walkWithProgress(const QString& label, std::shared_ptr<const QuarantineItemList> snapshot,
                                         std::function<void(size_t, std::function<void(bool)>)> act,
                                         std::function<void(const BatchTally&)> finish)
{
    const auto total = static_cast<int64_t>(snapshot->size());
    setProgress(OperationProgress{label, 0, total, 0});
    const auto tally = std::make_shared<BatchTally>();
    Walk::start(
        snapshot->size(),
        [this, label, act, snapshot, tally, total](size_t i, std::function<void()> next) {
            // Bytes count only records that succeeded, and the sum saturates rather than wrapping.
            act(i, [this, label, size = (*snapshot)[i].size, tally, total, next](bool ok) {
                if (ok) {
                    ++tally->succeeded;
                    tally->bytes = addSaturating(tally->bytes, size);
                } else {
                    ++tally->failed;
                }
                // Progress advances for failures too, so completed reaches total once every record
                // was reported.
                setProgress(OperationProgress{label, ++tally->completed, total, tally->bytes});
                next();
            });
        },
        [tally, finish] { finish(*tally); });
}

void QuarantineService::purgeAllNow(std::function<void(PurgeResult)> done)
{
    done = heldUntilDone(kPurgeAllWorkName, std::move(done));
    beginProcessing();
    ++journalPins_;
    // The records are announced a chunk at a time, each chunk with one flush before its first removal.
    const auto snapshot = std::make_shared<const QuarantineItemList>(items_);
    auto announced = std::make_shared<size_t>(0);
    walkWithProgress(
        kDeletingLabel, snapshot,
        [this, snapshot, announced](size_t at, std::function<void(bool)> report) {
            const QuarantineItem& item = (*snapshot)[at];
            const bool trusted = isTrustedRecord(item);
            std::vector<QUuid> chunk;
            // As in autoPurge, a new chunk is announced only past the last announced index, which
            // the steps share through announced.
            if (at >= *announced) {
                const size_t end = std::min(snapshot->size(), at + kDeletionChunk);
                for (size_t i = at; i < end; ++i) chunk.push_back((*snapshot)[i].id);
            }
            struct Step {
                Removal removal;
                size_t announced = 0;
            };
            runOffMain(
                [files = files_, held = held_, item, trusted, chunk] {
                    if (!trusted) return Step{Removal{kNotInStoreText.arg(Paths::display(item.quarantinePath)), false}};
                    Step step;
                    step.removal = deleteStored(*files, held, chunk, item, step.announced);
                    return step;
                },
                [this, id = item.id, report, announced, at](Step step) {
                    // Only what was announced counts as announced: the next record tries again.
                    if (step.announced > 0) *announced = at + step.announced;
                    const Removal& removal = step.removal;
                    if (removal.error.isEmpty()) {
                        removeItemsById(id);
                    } else {
                        if (removal.companionGone) dropCompanion(id);
                        Log::error(Log::deletion(), QStringLiteral("Purge: %1").arg(removal.error));
                    }
                    report(removal.error.isEmpty());
                });
        },
        [this, done](const BatchTally& tally) {
            // Unpinned before the final save, so that save may drop the journal once every
            // deletion has gone through.
            --journalPins_;
            // Announced once more so listeners see the final total even when no record was
            // removed.
            announceItems();
            NotificationCenter::shared().post(Notifications::diskSpaceChanged);
            saveManifest([this, done, tally](const QString& saveError) {
                const QString sentence =
                    kPurgedFormat.arg(tally.succeeded).arg(FileStyleByteFormatter::format(byteCountForText(tally.bytes)));
                setLastResult(withFailures(sentence, tally.failed, saveError), tally.failed > 0 || !saveError.isEmpty());
                endProcessing();
                // Progress clears only after the final save, so the bar stays up until the result
                // is set.
                setProgress(std::nullopt);
                done(PurgeResult{tally.succeeded, tally.bytes});
            });
        });
}

// --- Restore all and the selection batches -------------------------------------------------

QFuture<void> QuarantineService::restoreAll()
{
    return startOnMain<void>({QStringLiteral("restore all"), {}}, [this](auto done) { restoreAllNow(done); });
}

void QuarantineService::restoreAllNow(std::function<void()> done)
{
    done = heldUntilDone(kRestoreAllWorkName, std::move(done));
    // The restores run as one batch: their own saves are throttled, and endBatch writes whatever
    // is left.
    beginBatch();
    const auto snapshot = std::make_shared<const QuarantineItemList>(items_);
    walkWithProgress(
        kRestoringLabel, snapshot, [this, snapshot](size_t i, std::function<void(bool)> report) { restoreNow((*snapshot)[i], report); },
        [this, done](const BatchTally& tally) {
            endBatch([this, done, tally](const QString& saveError) {
                setLastResult(withFailures(kRestoredAllFormat.arg(tally.succeeded), tally.failed, saveError),
                              tally.failed > 0 || !saveError.isEmpty());
                setProgress(std::nullopt);
                done();
            });
        });
}

QFuture<void> QuarantineService::restoreEach(std::vector<QuarantineItem> items)
{
    Asked asked{QStringLiteral("restore"), originalPathsOf(items)};
    return startOnMain<void>(std::move(asked), [this, items = std::move(items)](auto done) { eachNow(items, true, done); });
}

QFuture<void> QuarantineService::permanentlyDeleteEach(std::vector<QuarantineItem> items)
{
    Asked asked{QStringLiteral("delete"), originalPathsOf(items)};
    return startOnMain<void>(std::move(asked), [this, items = std::move(items)](auto done) { eachNow(items, false, done); });
}

void QuarantineService::eachNow(std::vector<QuarantineItem> items, bool restoring, std::function<void()> done)
{
    done = heldUntilDone(restoring ? kRestoreEachWorkName : kDeleteEachWorkName, std::move(done));
    const auto list = std::make_shared<const std::vector<QuarantineItem>>(std::move(items));
    beginBatch();
    Walk::start(
        list->size(),
        [this, list, restoring](size_t i, std::function<void()> next) {
            // Success or failure, the walk moves on; each restore or delete sets its own result
            // line.
            auto then = [next](bool) { next(); };
            if (restoring) restoreNow((*list)[i], then);
            else deleteNow((*list)[i], then);
        },
        [this, done] {
            endBatch([this, done](const QString& saveError) {
                // Only the save failure is added to whatever result the last item set; with no
                // earlier result nothing is shown.
                if (!saveError.isEmpty() && lastResult_) setLastResult(withFailures(*lastResult_, 0, saveError), true);
                done();
            });
        });
}
