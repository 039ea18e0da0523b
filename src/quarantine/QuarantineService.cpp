#include "quarantine/QuarantineService.h"

#include "foundation/AppSettings.h"
#include "foundation/AtomicFile.h"
#include "foundation/Clock.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/FileReading.h"
#include "quarantine/QuarantineJournal.h"
#include "quarantine/QuarantineManifest.h"

#include <QCoreApplication>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <unistd.h>

namespace {
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kManifestMode = 0600;
constexpr int kStoredNameAttempts = 16;
// Items journalled with one flush before they move: the flush dominates the cost of small files, so
// chunks grow from the first to the largest as a batch goes on.
constexpr size_t kFirstJournalChunk = 256;
constexpr size_t kLargestJournalChunk = 4096;

const QString kRefusedText = QStringLiteral("Refused to quarantine %1: it is the quarantine folder, inside it or holds it");
const QString kUnusablePathText = QStringLiteral("Refused to quarantine %1: not an absolute path in UTF-8");
const QString kNotInStoreText = QStringLiteral("“%1” is not inside the quarantine folder.");
const QString kChangedText = QStringLiteral("Not quarantined, changed since the scan: %1");
const QString kCompanionStayedText = QStringLiteral("Not quarantined: %1 could not follow %2 (%3)");
const QString kPutBackText = QStringLiteral("%1 went back to its place");
const QString kKeptAloneText = QStringLiteral("%1 stays in the quarantine without %2: it could not go back (%3)");
const QString kInTheWayText = QStringLiteral("An item named “%1” already exists in %2.");

// Calls `step(i, next)` for each index in turn, the next one only once `next` has been called,
// then `finish`. Lives as long as a pending step holds its continuation.
struct Walk : std::enable_shared_from_this<Walk> {
    size_t count = 0;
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
        if (next == count) {
            finish();
            return;
        }
        const size_t i = next++;
        step(i, [self = shared_from_this()] { self->advance(); });
    }
};

bool isValidUtf8(const std::string& bytes)
{
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text.toUtf8() == QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A path the store can act on and record: absolute, UTF-8 (the manifest is JSON), naming an entry.
bool isUsablePath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
    const std::string last = Paths::lastComponent(path);
    return last != "/" && last != "." && last != ".." && isValidUtf8(path);
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` is the store, lies inside it, or is a folder that holds it, by name and, for other
// names of the same folders (links in the parents, bind mounts), by identity.
bool touchesStore(const std::string& path, const std::string& store)
{
    const std::string lexical = Paths::standardizePath(path);
    const std::string parent = Paths::parentPath(lexical);
    std::vector<std::string> candidates{lexical};
    if (const std::string real = Paths::resolved(parent); !real.empty())
        candidates.push_back(Paths::join(real, Paths::lastComponent(lexical)));
    std::vector<std::string> stores{store};
    const std::string realStore = Paths::resolved(store);
    if (!realStore.empty()) stores.push_back(realStore);
    for (const std::string& c : candidates)
        for (const std::string& s : stores)
            if (Paths::isSameOrBelow(c, s) || Paths::isSameOrBelow(s, c)) return true;

    struct stat storeSt;
    if (::stat(store.c_str(), &storeSt) != 0) return false;
    for (std::string p = parent; !p.empty(); p = Paths::parentPath(p)) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && sameEntry(st, storeSt)) return true;
        if (p == "/") break;
    }
    struct stat pathSt;
    if (::lstat(path.c_str(), &pathSt) == 0 && S_ISDIR(pathSt.st_mode) && !realStore.empty()) {
        for (std::string a = realStore; !a.empty(); a = Paths::parentPath(a)) {
            struct stat st;
            if (::stat(a.c_str(), &st) == 0 && sameEntry(st, pathSt)) return true;
            if (a == "/") break;
        }
    }
    return false;
}

// A store file whole, up to the size its writers keep to: 0, or why not (ENOENT when there is none).
int readWhole(const QuarantineFileSystem& files, const std::string& path, std::string& out)
{
    return files.readStoreFile(path, QuarantineManifest::fileSizeLimit(), out);
}

QString readError(int err) { return QString::fromStdString(FileReading::errorText(err)); }

// Writes the list as the manifest; `written` gets its size. Never a manifest its reader would
// refuse: the journal then keeps what it holds.
QString writeManifest(const std::string& path, const std::vector<QuarantineItem>& items, uint64_t& written)
{
    const std::string text = QuarantineManifest::encodeText(items);
    if (text.size() > QuarantineManifest::fileSizeLimit()) return FileOperations::errnoText(EFBIG);
    const QString error =
        AtomicFile::write(path, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())), kManifestMode);
    if (error.isEmpty()) written = text.size();
    return error;
}

uint64_t addSaturating(uint64_t total, uint64_t size)
{
    return size > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max() : total + size;
}

int64_t byteCountForText(uint64_t bytes)
{
    return bytes > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                               : static_cast<int64_t>(bytes);
}
}  // namespace

// What happened to one path given to quarantine().
struct QuarantineService::MoveOutcome {
    enum class Kind { handled, copiedSourceLeft, failed, changed };
    Kind kind = Kind::failed;
    std::optional<WalkedItem> walked;
    std::optional<WalkedItem> companionWalked;
    // The original path and size always; a full record with the stored path while the item is
    // bound for the store or in it, an empty stored path when it went to the Trash or stayed.
    QuarantineItem item;
};

// What a quarantine batch did on the worker.
struct QuarantineService::BatchOutcome {
    std::vector<MoveOutcome> outcomes;
    QString journalError;  // set when the journal could not be written: the batch stopped there
};

QuarantineService& QuarantineService::shared()
{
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

    if (const QString e = files_->makeFolder(quarantineDir_, kFolderMode); !e.isEmpty())
        Log::error(Log::deletion(), QStringLiteral("Quarantine folder unavailable: %1").arg(e));
    // A store of a million records takes seconds to read: never on the thread that asked for it.
    runOffMain([files = files_, dir = quarantineDir_, days = purgePeriodDays()] { return loadStore(*files, dir, days); },
               [this](Loaded loaded) { finishLoading(std::move(loaded)); });
}

QuarantineService::~QuarantineService() { worker_.waitForDone(); }

int64_t QuarantineService::clampedPurgeDays(int64_t days) { return std::clamp(days, kMinPurgeDays, kMaxPurgeDays); }

int64_t QuarantineService::purgePeriodDays() { return clampedPurgeDays(AppSettings::shared().quarantinePurgeDays()); }

// --- Plumbing ------------------------------------------------------------------------------

template <class Work, class Apply>
void QuarantineService::runOffMain(Work work, Apply apply)
{
    worker_.start([this, work, apply]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            this, [apply, result = std::move(result)]() mutable { apply(std::move(result)); }, Qt::QueuedConnection);
    });
}

void QuarantineService::onMain(std::function<void()> f)
{
    if (QThread::currentThread() == thread()) f();
    else QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

template <class T, class Start>
QFuture<T> QuarantineService::startOnMain(Start start)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    if constexpr (std::is_void_v<T>) {
        onMain([this, start, promise] { whenLoaded([start, promise]() mutable { start([promise] { promise->finish(); }); }); });
    } else {
        onMain([this, start, promise] {
            whenLoaded([start, promise]() mutable {
                start([promise](T value) {
                    promise->addResult(std::move(value));
                    promise->finish();
                });
            });
        });
    }
    return future;
}

bool QuarantineService::isTrustedStoredPath(const std::string& dir, const std::string& path)
{
    if (path.find('\0') != std::string::npos || Paths::parentPath(path) != dir) return false;
    const std::string name = Paths::lastComponent(path);
    return path == Paths::join(dir, name) && name != "." && name != ".." && name != QuarantineManifest::kFileName &&
           name != QuarantineManifest::kJournalFileName;
}

bool QuarantineService::isTrustedRecord(const std::string& dir, const QuarantineItem& item)
{
    if (!isTrustedStoredPath(dir, item.quarantinePath) || !isUsablePath(item.originalPath)) return false;
    const auto& c = item.companion;
    return !c || (isTrustedStoredPath(dir, c->quarantinePath) && isUsablePath(c->originalPath) &&
                  c->quarantinePath != item.quarantinePath);
}

void QuarantineService::recalculateTotal()
{
    uint64_t total = 0;
    for (const QuarantineItem& item : items_) total = addSaturating(total, item.size);
    totalSize_ = total;
}

void QuarantineService::announceItems()
{
    recalculateTotal();
    emit itemsChanged();
    emit changed();
}

bool QuarantineService::removeItemsById(const QUuid& id)
{
    const auto removed = std::erase_if(items_, [&](const QuarantineItem& i) { return i.id == id; });
    if (removed > 0) announceItems();
    return removed > 0;
}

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
    if (processing_++ == 0) emit changed();
}

void QuarantineService::endProcessing()
{
    if (--processing_ == 0) emit changed();
}

QString QuarantineService::withFailures(QString sentence, int64_t failed, const QString& saveError)
{
    if (failed > 0) sentence += kFailedSuffixFormat.arg(failed);
    if (!saveError.isEmpty()) sentence += kNotSavedSuffix;
    return sentence;
}

// --- Manifest ------------------------------------------------------------------------------

QuarantineService::Loaded QuarantineService::loadStore(const QuarantineFileSystem& files, const std::string& dir, int64_t purgeDays)
{
    Loaded loaded;
    const std::string manifestPath = Paths::join(dir, QuarantineManifest::kFileName);
    std::optional<std::vector<QuarantineItem>> decoded;
    int err = 0;
    QString why;
    {
        std::string bytes;
        err = readWhole(files, manifestPath, bytes);
        why = err ? readError(err) : QString();
        if (err == 0) decoded = QuarantineManifest::decode(bytes, &why);
        loaded.manifestBytes = bytes.size();
    }  // the text goes before the records are checked
    if (err == ENOENT) {
        decoded.emplace();
    } else if (!decoded) {
        // Kept for the user instead of being replaced by the next save.
        const std::string aside = AtomicFile::setAside(manifestPath);
        if (aside.empty()) {
            loaded.saveBlocked = true;
            Log::error(Log::deletion(), QStringLiteral("Quarantine manifest unreadable (%1) and cannot be set aside; "
                                                       "it will not be overwritten").arg(why));
        } else {
            Log::error(Log::deletion(), QStringLiteral("Quarantine manifest unreadable (%1); set aside as %2")
                                            .arg(why, Paths::display(aside)));
        }
        decoded.emplace();
        loaded.manifestBytes = 0;
    } else {
        ::chmod(manifestPath.c_str(), kManifestMode);
    }

    // Kept in place, in file order.
    std::vector<QuarantineItem>& items = *decoded;
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        QuarantineItem& item = items[i];
        if (!isTrustedRecord(dir, item)) {
            Log::notice(Log::deletion(), QStringLiteral("Dropped an untrusted quarantine record (not directly inside the quarantine folder, "
                                                        "or no absolute original path): %1")
                                             .arg(Paths::display(item.quarantinePath)));
            continue;
        }
        if (!mendPair(files, item)) continue;
        item.purgeDays = purgeDays;
        if (kept != i) items[kept] = std::move(item);
        ++kept;
    }
    items.resize(kept);
    loaded.items = std::move(items);
    mergeJournal(files, dir, purgeDays, loaded);
    logUnrecordedItems(dir, loaded.items);
    return loaded;
}

void QuarantineService::finishLoading(Loaded loaded)
{
    items_ = std::move(loaded.items);
    manifestBytes_ = loaded.manifestBytes;
    saveBlocked_ = loaded.saveBlocked;
    journalUnread_ = loaded.journalUnread;
    loaded_ = true;
    announceItems();
    autoPurge();
    for (std::function<void()>& start : std::exchange(waiting_, {})) start();
}

void QuarantineService::whenLoaded(std::function<void()> start)
{
    if (loaded_) start();
    else waiting_.push_back(std::move(start));
}

void QuarantineService::mergeJournal(const QuarantineFileSystem& files, const std::string& dir, int64_t purgeDays, Loaded& loaded)
{
    const std::string journalPath = Paths::join(dir, QuarantineManifest::kJournalFileName);
    std::vector<QuarantineItem> entries;
    int unreadable = 0;
    {
        std::string bytes;
        if (const int err = readWhole(files, journalPath, bytes); err != 0) {
            if (err != ENOENT) {
                loaded.journalUnread = true;
                Log::error(Log::deletion(), QStringLiteral("Quarantine journal unreadable (%1); kept").arg(readError(err)));
            }
            return;
        }
        entries = QuarantineManifest::decodeJournal(bytes, &unreadable);
    }
    if (unreadable > 0)
        Log::notice(Log::deletion(), QStringLiteral("Skipped %1 unreadable quarantine journal lines (a write cut short)").arg(unreadable));

    // An item retried under another name was journalled again: its last entry holds.
    QHash<QUuid, size_t> lastEntry;
    lastEntry.reserve(static_cast<qsizetype>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) lastEntry.insert(entries[i].id, i);
    // The records never move while these look at their paths: the list has room for every entry.
    loaded.items.reserve(loaded.items.size() + entries.size());
    QSet<QUuid> ids;
    std::unordered_set<std::string_view> stored;
    auto remember = [&](const QuarantineItem& item) {
        ids.insert(item.id);
        stored.insert(item.quarantinePath);
        if (item.companion) stored.insert(item.companion->quarantinePath);
    };
    for (const QuarantineItem& item : loaded.items) remember(item);
    int merged = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        QuarantineItem& item = entries[i];
        if (lastEntry.value(item.id) != i || ids.contains(item.id) || stored.count(item.quarantinePath) ||
            (item.companion && stored.count(item.companion->quarantinePath)))
            continue;
        if (!isTrustedRecord(dir, item)) {
            Log::notice(Log::deletion(), QStringLiteral("Dropped an untrusted quarantine journal entry: %1")
                                             .arg(Paths::display(item.quarantinePath)));
            continue;
        }
        if (!mendPair(files, item)) continue;  // the move never happened, or it was undone
        item.purgeDays = purgeDays;
        loaded.items.push_back(std::move(item));
        remember(loaded.items.back());
        ++merged;
    }
    Log::info(Log::deletion(), QStringLiteral("Quarantine journal merged: %1 of %2 entries recorded").arg(merged).arg(entries.size()));
    entries = {};
    lastEntry = {};
    ids = {};
    stored = {};

    // The journal goes once the manifest holds its records.
    if (loaded.saveBlocked) return;
    const std::string manifestPath = Paths::join(dir, QuarantineManifest::kFileName);
    uint64_t written = 0;
    if (const QString error = writeManifest(manifestPath, loaded.items, written); !error.isEmpty()) {
        Log::error(Log::deletion(), QStringLiteral("Quarantine manifest not saved: %1").arg(error));
        return;
    }
    loaded.manifestBytes = written;
    if (::unlink(journalPath.c_str()) != 0 && errno != ENOENT)
        Log::error(Log::deletion(), QStringLiteral("Quarantine journal not removed: %1").arg(FileOperations::errnoText(errno)));
}

bool QuarantineService::mendPair(const QuarantineFileSystem& files, QuarantineItem& item)
{
    const bool itemIn = files.exists(item.quarantinePath);
    if (!item.companion) return itemIn;
    const QuarantineItem::Companion& c = *item.companion;
    const bool companionIn = files.exists(c.quarantinePath);
    if (itemIn && companionIn) return true;
    if (!itemIn) {
        // The item left without it (a restore cut short): the companion follows it out.
        if (companionIn) {
            files.makeFolder(Paths::parentPath(c.originalPath));
            const FileOperations::MoveResult r = files.move(c.quarantinePath, c.originalPath);
            if (r.status == FileOperations::MoveStatus::moved)
                Log::notice(Log::deletion(), kPutBackText.arg(Paths::display(c.originalPath)));
            else
                Log::error(Log::deletion(), QStringLiteral("Quarantine: %1").arg(r.error));
        }
        return false;
    }
    // The item came in and its companion did not: it follows while it is the plain file at its place.
    if (const std::optional<WalkedItem> at = WalkedItem::ofPath(c.originalPath); at && at->isRegularFile()) {
        const FileOperations::MoveResult r = files.moveWalked(*at, FileOperations::MoveTarget::at(c.quarantinePath));
        if (r.status == FileOperations::MoveStatus::moved) {
            Log::notice(Log::deletion(), QStringLiteral("Quarantine: %1 followed %2 in")
                                             .arg(Paths::display(c.originalPath), Paths::display(item.originalPath)));
            return true;
        }
    }
    // Otherwise the item goes back to where its companion was.
    files.makeFolder(Paths::parentPath(item.originalPath));
    const FileOperations::MoveResult back = files.move(item.quarantinePath, item.originalPath);
    if (back.status == FileOperations::MoveStatus::moved) {
        Log::notice(Log::deletion(), kPutBackText.arg(Paths::display(item.originalPath)));
        return false;
    }
    Log::error(Log::deletion(), kKeptAloneText.arg(Paths::display(item.originalPath), Paths::display(c.originalPath), back.error));
    item.companion.reset();
    return true;
}

void QuarantineService::logUnrecordedItems(const std::string& dir, const std::vector<QuarantineItem>& items)
{
    std::set<std::string> named{QuarantineManifest::kFileName, QuarantineManifest::kJournalFileName};
    for (const QuarantineItem& item : items) {
        named.insert(Paths::lastComponent(item.quarantinePath));
        if (item.companion) named.insert(Paths::lastComponent(item.companion->quarantinePath));
    }
    QStringList unnamed;
    if (DIR* folder = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(folder)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && !named.count(name)) unnamed << Paths::display(name);
        }
        ::closedir(folder);
    }
    // Never removed: without a record nothing says where they belong.
    if (!unnamed.isEmpty())
        Log::notice(Log::deletion(), QStringLiteral("Quarantine folder holds %1 items that no record names; they are kept: %2")
                                         .arg(unnamed.size()).arg(unnamed.join(QStringLiteral(", "))));
}

QString QuarantineService::saveManifest()
{
    QString error = saveBlocked_ ? QStringLiteral("an unreadable manifest is in the way") : QString();
    if (error.isEmpty()) error = writeManifest(manifestPath_, items_, manifestBytes_);
    if (!error.isEmpty()) {
        Log::error(Log::deletion(), QStringLiteral("Quarantine manifest not saved: %1").arg(error));
        return error;
    }
    if (quarantinesInFlight_ == 0 && !journalUnread_ && ::unlink(journalPath_.c_str()) != 0 && errno != ENOENT)
        Log::error(Log::deletion(), QStringLiteral("Quarantine journal not removed: %1").arg(FileOperations::errnoText(errno)));
    return {};
}

QString QuarantineService::saveManifestAfterRecord()
{
    if (batchDepth_ == 0) return saveManifest();
    manifestDirty_ = true;
    const double now = Clock::shared().monotonicSeconds();
    if (now - lastBatchSave_ < 1.0) return {};
    lastBatchSave_ = now;
    manifestDirty_ = false;
    return saveManifest();
}

void QuarantineService::beginBatch()
{
    if (batchDepth_++ == 0) lastBatchSave_ = Clock::shared().monotonicSeconds();
}

QString QuarantineService::endBatch()
{
    if (--batchDepth_ > 0 || !manifestDirty_) return {};
    manifestDirty_ = false;
    return saveManifest();
}

// --- Automatic purge -----------------------------------------------------------------------

void QuarantineService::autoPurge()
{
    const int64_t days = purgePeriodDays();
    const Date cutoff = Clock::shared().now().addingSeconds(-static_cast<double>(days * 86400));
    std::vector<QuarantineItem> expired;
    for (const QuarantineItem& item : items_)
        if (item.quarantineDate < cutoff) expired.push_back(item);
    if (expired.empty()) return;

    struct Purged {
        QSet<QUuid> removed;
        QSet<QUuid> companionsGone;  // of records whose item stays
    };
    runOffMain(
        [files = files_, expired] {
            Purged purged;
            for (const QuarantineItem& item : expired) {
                const Removal r = removeStored(*files, item);
                if (r.error.isEmpty()) {
                    purged.removed.insert(item.id);
                } else {
                    if (r.companionGone) purged.companionsGone.insert(item.id);
                    Log::error(Log::deletion(), QStringLiteral("Automatic purge: %1").arg(r.error));
                }
            }
            return purged;
        },
        [this](Purged purged) {
            const QSet<QUuid>& removed = purged.removed;
            std::erase_if(items_, [&](const QuarantineItem& i) { return removed.contains(i.id); });
            for (QuarantineItem& i : items_)
                if (purged.companionsGone.contains(i.id)) i.companion.reset();
            saveManifest();
            announceItems();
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
    return startOnMain<QuarantineResult>([this, sources = std::move(sources), categoryName = std::move(categoryName)](auto done) {
        quarantineNow(sources, categoryName, done);
    });
}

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
        sources.push_back({std::move(path), std::move(unit.item), unit.inTrash, std::move(unit.companion)});
    }
    return startOnMain<QuarantineResult>([this, sources = std::move(sources), categoryName = std::move(categoryName)](auto done) {
        quarantineNow(sources, categoryName, done);
    });
}

void QuarantineService::quarantineNow(std::vector<Source> paths, QString categoryName,
                                      std::function<void(QuarantineResult)> done)
{
    QuarantineItem stamp;
    stamp.quarantineDate = Clock::shared().now();
    stamp.categoryName = categoryName;
    stamp.purgeDays = purgePeriodDays();
    // Refused before anything moves when its records could take the list or the journal past the
    // size their reader takes: a list that cannot be read back would lose every record.
    const QuarantineManifest::RecordSizeBound bound(stamp, quarantineDir_);
    uint64_t bytes = 0;
    for (const Source& source : paths) bytes += bound(source.path, source.companion ? source.companion->path : std::string());
    struct stat journal {};
    const uint64_t journalBytes = ::stat(journalPath_.c_str(), &journal) == 0 ? static_cast<uint64_t>(journal.st_size) : 0;
    const uint64_t limit = QuarantineManifest::fileSizeLimit();
    if (manifestBytes_ + reservedManifestBytes_ + bytes > limit || journalBytes + reservedJournalBytes_ + bytes > limit) {
        const QString sentence = kListFullFormat.arg(FileStyleByteFormatter::format(byteCountForText(limit)));
        Log::error(Log::deletion(), sentence);
        setLastResult(sentence, true);
        done(QuarantineResult{});
        return;
    }
    reservedManifestBytes_ += bytes;
    reservedJournalBytes_ += bytes;

    beginProcessing();
    ++quarantinesInFlight_;
    runOffMain([files = files_, dir = quarantineDir_, paths, stamp] { return moveIntoStore(*files, dir, paths, stamp); },
               [this, done, bytes](BatchOutcome batch) {
                   QuarantineResult result;
                   int64_t failed = 0;
                   for (MoveOutcome& o : batch.outcomes) {
                       if (o.kind == MoveOutcome::Kind::handled) {
                           ++result.moved;
                           result.size += o.item.size;
                           result.movedPaths.insert(o.item.originalPath);
                       } else {
                           if (o.kind == MoveOutcome::Kind::changed) result.changedPaths.insert(o.item.originalPath);
                           ++failed;
                       }
                       // Also a copy whose source could not be removed: the copy stays restorable.
                       if (!o.item.quarantinePath.empty()) items_.push_back(std::move(o.item));
                   }
                   --quarantinesInFlight_;
                   const QString saveError = saveManifest();
                   if (!saveError.isEmpty()) manifestBytes_ += bytes;  // as much as the unsaved records can take
                   reservedManifestBytes_ -= bytes;
                   reservedJournalBytes_ -= bytes;
                   announceItems();
                   if (!batch.journalError.isEmpty()) {
                       setLastResult(kListNotSavedFormat.arg(batch.journalError), true);
                   } else {
                       const QString sentence = kQuarantinedFormat.arg(result.moved).arg(
                           FileStyleByteFormatter::format(byteCountForText(result.size)));
                       setLastResult(withFailures(sentence, failed, saveError), failed > 0 || !saveError.isEmpty());
                   }
                   endProcessing();
                   done(std::move(result));
               });
}

QuarantineService::BatchOutcome QuarantineService::moveIntoStore(const QuarantineFileSystem& files, const std::string& dir,
                                                                 const std::vector<Source>& paths,
                                                                 const QuarantineItem& stamp)
{
    BatchOutcome batch;
    QuarantineJournal journal(Paths::join(dir, QuarantineManifest::kJournalFileName));
    size_t chunkSize = kFirstJournalChunk;
    for (size_t start = 0; start < paths.size() && batch.journalError.isEmpty();
         start += chunkSize, chunkSize = std::min(chunkSize * 2, kLargestJournalChunk)) {
        // Everything but the moves first, so one flush of the journal covers the whole chunk.
        std::vector<MoveOutcome> chunk;
        std::vector<QuarantineItem> entries;
        for (size_t i = start; i < std::min(paths.size(), start + chunkSize); ++i) {
            if (std::optional<MoveOutcome> o = prepareMove(files, dir, paths[i], stamp)) {
                if (!o->item.quarantinePath.empty()) entries.push_back(o->item);
                chunk.push_back(std::move(*o));
            }
        }
        batch.journalError = journal.append(entries);
        for (MoveOutcome& o : chunk) {
            if (o.item.quarantinePath.empty()) {
                batch.outcomes.push_back(std::move(o));
                continue;
            }
            if (!batch.journalError.isEmpty()) continue;  // what is not journalled does not move
            moveJournalled(files, dir, journal, o, batch.journalError);
            batch.outcomes.push_back(std::move(o));
        }
    }
    if (!batch.journalError.isEmpty())
        Log::error(Log::deletion(), QStringLiteral("Quarantine stopped: the journal could not be written (%1)").arg(batch.journalError));
    return batch;
}

std::optional<QuarantineService::MoveOutcome> QuarantineService::prepareMove(const QuarantineFileSystem& files,
                                                                             const std::string& dir, const Source& source,
                                                                             const QuarantineItem& stamp)
{
    const std::string& path = source.path;
    const std::string companionPath = source.companion ? source.companion->path : std::string();
    MoveOutcome o;
    o.item.originalPath = path;
    o.walked = source.walked;
    o.companionWalked = source.companion;
    for (const std::string* p : {&path, source.companion ? &companionPath : nullptr}) {
        if (p && !isUsablePath(*p)) {
            Log::error(Log::deletion(), kUnusablePathText.arg(Paths::display(*p)));
            return o;
        }
    }
    for (const std::optional<WalkedItem>* w : {&source.walked, &source.companion}) {
        if (*w && !files.isUnchanged(**w)) {
            o.kind = MoveOutcome::Kind::changed;
            Log::notice(Log::deletion(), kChangedText.arg(Paths::display((*w)->path)));
            return o;
        }
    }
    if (!source.walked && !files.exists(path)) return std::nullopt;  // nothing to remove: not in any result
    if (touchesStore(path, dir) || (source.companion && touchesStore(companionPath, dir))) {
        Log::error(Log::deletion(), kRefusedText.arg(Paths::display(path)));
        return o;
    }
    // From what the walk recorded, reached below its root: a path longer than a path can name is no
    // sign of another volume.
    const uint64_t size = source.walked ? files.sizeOf(*source.walked) : files.sizeOf(path);  // before anything moves
    const bool sameDevice = source.walked ? files.onSameDevice(*source.walked, dir) : files.onSameDevice(path, dir);
    if (!sameDevice && !source.inTrash) {
        const FileOperations::MoveResult r = source.walked ? files.moveWalked(*source.walked, FileOperations::MoveTarget::trash())
                                                           : FileOperations::MoveResult{files.moveToTrash(path).isEmpty()
                                                                                            ? FileOperations::MoveStatus::moved
                                                                                            : FileOperations::MoveStatus::failed, {}};
        if (r.status == FileOperations::MoveStatus::moved) {
            o.kind = MoveOutcome::Kind::handled;
            o.item.size = size;
            Log::info(Log::deletion(), QStringLiteral("Moved to the Trash (other volume): %1").arg(Paths::display(path)));
            return o;
        }
        if (r.status == FileOperations::MoveStatus::changed) {
            o.kind = MoveOutcome::Kind::changed;
            Log::notice(Log::deletion(), kChangedText.arg(Paths::display(path)));
            return o;
        }
    }
    o.item = stamp;
    o.item.id = QUuid::createUuid();
    o.item.originalPath = path;
    o.item.size = size;
    o.item.fileName = Paths::display(Paths::lastComponent(path));
    o.item.quarantinePath = freeStoredPath(files, dir, Paths::lastComponent(path));
    if (source.companion)
        o.item.companion = QuarantineItem::Companion{companionPath, freeStoredPath(files, dir, Paths::lastComponent(companionPath))};
    return o;
}

std::string QuarantineService::storedName(const std::string& prefix, const std::string& name)
{
    const size_t room = kLongestStoredName - prefix.size() - 1;
    if (name.size() <= room) return prefix + "_" + name;
    // A short final extension stays, so the stored item still opens as what it is.
    std::string extension;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name.size() - dot <= kKeptExtension)
        extension = name.substr(dot);
    size_t cut = room - extension.size();
    // Back to the start of a character: never inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return prefix + "_" + name.substr(0, cut) + extension;
}

std::string QuarantineService::freeStoredPath(const QuarantineFileSystem& files, const std::string& dir, const std::string& name)
{
    std::string path;
    for (int attempt = 0; attempt < kStoredNameAttempts; ++attempt) {
        path = Paths::join(dir, storedName(files.newStoredNamePrefix(), name));
        if (!files.exists(path)) break;
    }
    return path;  // the move itself never replaces what may have appeared meanwhile
}

FileOperations::MoveResult QuarantineService::moveJournalledPart(const QuarantineFileSystem& files, const std::string& dir,
                                                                  QuarantineJournal& journal, MoveOutcome& o, bool companion,
                                                                  QString& journalError)
{
    const std::string& from = companion ? o.item.companion->originalPath : o.item.originalPath;
    std::string& to = companion ? o.item.companion->quarantinePath : o.item.quarantinePath;
    const std::optional<WalkedItem>& walked = companion ? o.companionWalked : o.walked;
    for (int attempt = 1;; ++attempt) {
        const FileOperations::MoveResult r =
            walked ? files.moveWalked(*walked, FileOperations::MoveTarget::at(to)) : files.move(from, to);
        if (r.status == FileOperations::MoveStatus::exists && attempt < kStoredNameAttempts) {
            // Another name, journalled before the item moves under it.
            to = freeStoredPath(files, dir, Paths::lastComponent(from));
            journalError = journal.append({o.item});
            if (journalError.isEmpty()) continue;
        }
        return r;
    }
}

void QuarantineService::moveJournalled(const QuarantineFileSystem& files, const std::string& dir, QuarantineJournal& journal,
                                       MoveOutcome& o, QString& journalError)
{
    const FileOperations::MoveResult r = moveJournalledPart(files, dir, journal, o, false, journalError);
    if (r.status == FileOperations::MoveStatus::moved) o.kind = MoveOutcome::Kind::handled;
    else if (r.status == FileOperations::MoveStatus::movedSourceLeft) o.kind = MoveOutcome::Kind::copiedSourceLeft;
    else o.item.quarantinePath.clear();
    if (r.status == FileOperations::MoveStatus::changed) o.kind = MoveOutcome::Kind::changed;
    if (!r.error.isEmpty()) Log::error(Log::deletion(), QStringLiteral("Quarantine: %1").arg(r.error));
    if (!o.item.companion) return;
    if (o.kind != MoveOutcome::Kind::handled) {
        // The item stayed (or what is left of it did): its companion stays beside it.
        o.item.companion.reset();
        return;
    }

    const FileOperations::MoveResult c = moveJournalledPart(files, dir, journal, o, true, journalError);
    if (c.status == FileOperations::MoveStatus::moved) return;
    // The companion cannot follow: a copy of it that was made goes, and the item goes back to it.
    const QuarantineItem::Companion companion = *o.item.companion;
    o.item.companion.reset();
    if (c.status == FileOperations::MoveStatus::movedSourceLeft) files.removeTree(companion.quarantinePath);
    Log::error(Log::deletion(), kCompanionStayedText.arg(Paths::display(companion.originalPath),
                                                         Paths::display(o.item.originalPath), c.error));
    o.kind = c.status == FileOperations::MoveStatus::changed ? MoveOutcome::Kind::changed : MoveOutcome::Kind::failed;
    const FileOperations::MoveResult back = files.move(o.item.quarantinePath, o.item.originalPath);
    if (back.status == FileOperations::MoveStatus::moved) {
        o.item.quarantinePath.clear();
        Log::notice(Log::deletion(), kPutBackText.arg(Paths::display(o.item.originalPath)));
        return;
    }
    // Kept and recorded alone: nothing is lost, and it does not count as handled.
    Log::error(Log::deletion(), kKeptAloneText.arg(Paths::display(o.item.originalPath), Paths::display(companion.originalPath),
                                                   back.error));
}

// --- Restore -------------------------------------------------------------------------------

QFuture<bool> QuarantineService::restore(QuarantineItem item)
{
    return startOnMain<bool>([this, item = std::move(item)](auto done) { restoreNow(item, done); });
}

void QuarantineService::restoreNow(QuarantineItem item, std::function<void(bool)> done)
{
    beginProcessing();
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
            return FileOperations::MoveResult{MoveStatus::failed, c.error};
        },
        [this, item, done](FileOperations::MoveResult r) {
            const bool ok = r.status == FileOperations::MoveStatus::moved;
            if (ok) {
                removeItemsById(item.id);
                const QString saveError = saveManifestAfterRecord();
                setLastResult(withFailures(kRestoredPrefix + item.fileName, 0, saveError), !saveError.isEmpty());
            } else {
                // Also when the file is back but its quarantined copy could not be removed: the
                // record stays so the leftover can still be deleted or purged.
                Log::error(Log::deletion(), QStringLiteral("Restore failed: %1").arg(r.error));
                setLastResult(kRestoreFailedPrefix + r.error, true);
            }
            endProcessing();
            done(ok);
        });
}

// --- Delete --------------------------------------------------------------------------------

QFuture<bool> QuarantineService::permanentlyDelete(QuarantineItem item)
{
    return startOnMain<bool>([this, item = std::move(item)](auto done) { deleteNow(item, done); });
}

void QuarantineService::deleteNow(QuarantineItem item, std::function<void(bool)> done)
{
    beginProcessing();
    const bool trusted = isTrustedRecord(item);
    runOffMain(
        [files = files_, item, trusted] {
            return trusted ? removeStored(*files, item) : Removal{kNotInStoreText.arg(Paths::display(item.quarantinePath)), false};
        },
        [this, item, done](Removal removal) {
            const bool ok = removal.error.isEmpty();
            if (ok) {
                removeItemsById(item.id);
                const QString saveError = saveManifestAfterRecord();
                setLastResult(withFailures(kDeletedPrefix + item.fileName, 0, saveError), !saveError.isEmpty());
                NotificationCenter::shared().post(Notifications::diskSpaceChanged);
            } else {
                if (removal.companionGone) dropCompanion(item.id);
                Log::error(Log::deletion(), QStringLiteral("Delete failed: %1").arg(removal.error));
                setLastResult(kDeleteFailedPrefix + item.fileName, true);
            }
            endProcessing();
            done(ok);
        });
}

QuarantineService::Removal QuarantineService::removeStored(const QuarantineFileSystem& files, const QuarantineItem& item)
{
    // The companion first: should the item then fail, the record is still whole but for a file
    // that only said where the item came from. One already gone is fine.
    Removal r;
    if (item.companion) {
        if (files.exists(item.companion->quarantinePath)) r.error = files.removeTree(item.companion->quarantinePath);
        if (!r.error.isEmpty()) return r;
        r.companionGone = true;
    }
    r.error = files.removeTree(item.quarantinePath);
    return r;
}

void QuarantineService::dropCompanion(const QUuid& id)
{
    for (QuarantineItem& i : items_)
        if (i.id == id) i.companion.reset();
    saveManifestAfterRecord();
}

// --- Purge all -----------------------------------------------------------------------------

QFuture<QuarantineService::PurgeResult> QuarantineService::purgeAll()
{
    return startOnMain<PurgeResult>([this](auto done) { purgeAllNow(done); });
}

void QuarantineService::walkWithProgress(const QString& label,
                                         std::function<void(const QuarantineItem&, std::function<void(bool)>)> act,
                                         std::function<void(const BatchTally&)> finish)
{
    const auto snapshot = std::make_shared<const std::vector<QuarantineItem>>(items_);
    const auto total = static_cast<int64_t>(snapshot->size());
    setProgress(OperationProgress{label, 0, total, 0});
    const auto tally = std::make_shared<BatchTally>();
    Walk::start(
        snapshot->size(),
        [this, label, act, snapshot, tally, total](size_t i, std::function<void()> next) {
            const QuarantineItem item = (*snapshot)[i];
            act(item, [this, label, item, tally, total, next](bool ok) {
                if (ok) {
                    ++tally->succeeded;
                    tally->bytes = addSaturating(tally->bytes, item.size);
                } else {
                    ++tally->failed;
                }
                setProgress(OperationProgress{label, ++tally->completed, total, tally->bytes});
                next();
            });
        },
        [tally, finish] { finish(*tally); });
}

void QuarantineService::purgeAllNow(std::function<void(PurgeResult)> done)
{
    beginProcessing();
    walkWithProgress(
        kDeletingLabel,
        [this](const QuarantineItem& item, std::function<void(bool)> report) {
            const bool trusted = isTrustedRecord(item);
            runOffMain(
                [files = files_, item, trusted] {
                    return trusted ? removeStored(*files, item) : Removal{kNotInStoreText.arg(Paths::display(item.quarantinePath)), false};
                },
                [this, id = item.id, report](Removal removal) {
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
            const QString saveError = saveManifest();
            announceItems();
            const QString sentence =
                kPurgedFormat.arg(tally.succeeded).arg(FileStyleByteFormatter::format(byteCountForText(tally.bytes)));
            setLastResult(withFailures(sentence, tally.failed, saveError), tally.failed > 0 || !saveError.isEmpty());
            NotificationCenter::shared().post(Notifications::diskSpaceChanged);
            endProcessing();
            setProgress(std::nullopt);
            done(PurgeResult{tally.succeeded, tally.bytes});
        });
}

// --- Restore all and the selection batches -------------------------------------------------

QFuture<void> QuarantineService::restoreAll()
{
    return startOnMain<void>([this](auto done) { restoreAllNow(done); });
}

void QuarantineService::restoreAllNow(std::function<void()> done)
{
    beginBatch();
    walkWithProgress(
        kRestoringLabel, [this](const QuarantineItem& item, std::function<void(bool)> report) { restoreNow(item, report); },
        [this, done](const BatchTally& tally) {
            const QString saveError = endBatch();
            setLastResult(withFailures(kRestoredAllFormat.arg(tally.succeeded), tally.failed, saveError),
                          tally.failed > 0 || !saveError.isEmpty());
            setProgress(std::nullopt);
            done();
        });
}

QFuture<void> QuarantineService::restoreEach(std::vector<QuarantineItem> items)
{
    return startOnMain<void>([this, items = std::move(items)](auto done) { eachNow(items, true, done); });
}

QFuture<void> QuarantineService::permanentlyDeleteEach(std::vector<QuarantineItem> items)
{
    return startOnMain<void>([this, items = std::move(items)](auto done) { eachNow(items, false, done); });
}

void QuarantineService::eachNow(std::vector<QuarantineItem> items, bool restoring, std::function<void()> done)
{
    const auto list = std::make_shared<const std::vector<QuarantineItem>>(std::move(items));
    beginBatch();
    Walk::start(
        list->size(),
        [this, list, restoring](size_t i, std::function<void()> next) {
            auto then = [next](bool) { next(); };
            if (restoring) restoreNow((*list)[i], then);
            else deleteNow((*list)[i], then);
        },
        [this, done] {
            if (const QString saveError = endBatch(); !saveError.isEmpty() && lastResult_)
                setLastResult(withFailures(*lastResult_, 0, saveError), true);
            done();
        });
}
