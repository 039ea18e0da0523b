// The quarantine store's moves in: a batch makes the store's folder again when it has gone and keeps
// to the folder it holds until its last item; it is checked path by path, each chunk's records are
// journalled (and its private names recorded) before its items move, an item on another volume goes
// to the Trash, and a Trash item's info file follows its item or the item goes back.
#include "quarantine/QuarantineService.h"

#include "foundation/AppLifetime.h"
#include "foundation/Clock.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineJournal.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineStoreSupport.h"

#include <algorithm>
#include <deque>
#include <sys/stat.h>

using namespace QuarantineStoreSupport;

namespace {
constexpr int kStoredNameAttempts = 16;
// Items journalled with one flush before they move: the flush dominates the cost of small files, so
// chunks grow from the first to the largest as a batch goes on.
constexpr size_t kFirstJournalChunk = 256;
constexpr size_t kLargestJournalChunk = 4096;

const QString kRefusedText = QStringLiteral("Refused to quarantine %1: it is the quarantine folder, inside it or holds it");
const QString kUnusablePathText = QStringLiteral("Refused to quarantine %1: not an absolute path in UTF-8");
const QString kChangedText = QStringLiteral("Not quarantined, changed since the scan: %1");
const QString kCompanionStayedText = QStringLiteral("Not quarantined: %1 could not follow %2 (%3)");
const QString kNotJournalledText = QStringLiteral("Not quarantined, its record could not be written first: %1 (%2)");
const QString kFolderUnavailableText = QStringLiteral("Quarantine folder unavailable: %1; nothing moves into it");
const QString kNoFolderText = QStringLiteral("Not quarantined, the quarantine folder is unavailable: %1");
const QString kNoTrashNoFolderText =
    QStringLiteral("Not quarantined: %1 could not go to the Trash (%2), and the quarantine folder is unavailable");
const QString kFolderLostText = QStringLiteral("Quarantine stopped: %1; the items not yet moved stay where they are");
}  // namespace

// What happened to one path given to quarantine().
struct QuarantineService::MoveOutcome {
    enum class Kind { pending, handled, copiedSourceLeft, failed, changed };
    Kind kind = Kind::failed;
    std::optional<WalkedItem> walked;
    std::optional<WalkedItem> companionWalked;
    // The original path and size always; a full record with the stored path while the item is
    // bound for the store or in it, an empty stored path when it went to the Trash or stayed.
    QuarantineItem item;
    // Bound for the Trash of its own volume (pending until it went, or failed over to the store).
    bool trashRoad = false;
    // Its entries in the chunk's record, -1 where it has none.
    long slot = -1;
    long companionSlot = -1;

    // Not moved: the item and its companion stay where they are.
    void stayInPlace()
    {
        kind = Kind::failed;
        item.quarantinePath.clear();
        item.companion.reset();
    }
};

// What a quarantine batch did on the worker.
struct QuarantineService::BatchOutcome {
    std::vector<MoveOutcome> outcomes;
    QString journalError;  // set when the journal could not be written: the batch stopped there
    // The folder as the batch found it, or made again; none when the folder could not be had.
    QuarantineHeldFolder held;
};

void QuarantineService::quarantineNow(std::vector<Source> paths, QString categoryName, std::function<void(QuarantineResult)> done)
{
    done = heldUntilDone(kQuarantineWorkName, std::move(done));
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
    ++journalPins_;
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
                   --journalPins_;
                   announceItems();
                   // A folder made again is the store's now; the one it replaces is let go.
                   if (batch.held.held()) held_ = batch.held;
                   auto finish = [this, done, bytes, failed, result = std::move(result),
                                  journalError = batch.journalError](const QString& saveError) mutable {
                       if (!saveError.isEmpty()) manifestBytes_ += bytes;  // as much as the unsaved records can take
                       reservedManifestBytes_ -= bytes;
                       reservedJournalBytes_ -= bytes;
                       // A batch the journal stopped part-way reports what moved, and the rest as failed.
                       if (!journalError.isEmpty() && result.moved == 0) {
                           setLastResult(kListNotSavedFormat.arg(journalError), true);
                       } else {
                           const QString sentence = kQuarantinedFormat.arg(result.moved).arg(
                               FileStyleByteFormatter::format(byteCountForText(result.size)));
                           setLastResult(withFailures(sentence, failed, saveError), failed > 0 || !saveError.isEmpty());
                       }
                       endProcessing();
                       done(std::move(result));
                   };
                   // Nothing is written into a folder the batch could not have: it is gone, or another
                   // process's, and nothing of this batch went into it.
                   if (batch.held.held()) saveManifest(std::move(finish));
                   else finish({});
               });
}

QuarantineService::BatchOutcome QuarantineService::moveIntoStore(const QuarantineFileSystem& files, const std::string& dir,
                                                                 const std::vector<Source>& paths, const QuarantineItem& stamp)
{
    BatchOutcome batch;
    // Before any road is chosen: a folder that is gone is made again, never taken for another volume.
    StoreFolder folder = holdStoreFolder(files, dir);
    batch.held = folder.held;
    if (!folder.usable()) Log::error(Log::deletion(), kFolderUnavailableText.arg(folder.error));
    // Into the held folder, whatever its path names later (with none held, nothing can be).
    QuarantineJournal journal(folder.held);
    std::deque<MoveOutcome> pending;
    size_t next = 0;
    // Cut off between two items when the process ends: each item not reached stays where it is
    // and is not handled. A journal entry it has names a move that never happened, which the next
    // load drops.
    bool stopped = false;
    size_t chunkSize = kFirstJournalChunk;
    while (batch.journalError.isEmpty() && folder.lost.isEmpty() && (next < paths.size() || !pending.empty())) {
        if ((stopped = AppLifetime::stopRequested())) break;
        // Everything but the moves first, so one flush of the journal covers the whole chunk.
        while (pending.size() < chunkSize && next < paths.size())
            if (std::optional<MoveOutcome> o = prepareMove(files, dir, folder, paths[next++], stamp)) pending.push_back(std::move(*o));

        // On a full disk the chunk shrinks to what the journal can still take: what moves is
        // what room allows, and every item that moves is journalled first.
        size_t take = pending.size();
        auto journalled = [&](size_t count) {
            std::vector<QuarantineItem> entries;
            for (size_t i = 0; i < count; ++i)
                if (!pending[i].trashRoad && !pending[i].item.quarantinePath.empty()) entries.push_back(pending[i].item);
            return entries;
        };
        batch.journalError = journal.append(journalled(take));
        while (!batch.journalError.isEmpty() && journal.lastFailedForRoom() && take > 1) {
            take /= 2;
            batch.journalError = journal.append(journalled(take));
        }
        if (!batch.journalError.isEmpty()) break;

        // The chunk's record: written when a move needs a private name or a Trash info file, and
        // before a Trash item and its info file move as a pair.
        std::vector<RecoveryRecord::Entry> recorded;
        auto entryOf = [](RecoveryRecord::Kind kind, const std::optional<WalkedItem>& walked, const std::string& path,
                          const std::string& target) {
            if (walked) return std::optional(RecoveryRecord::entryOf(kind, *walked, target));
            return RecoveryRecord::entryOf(kind, path, target);
        };
        auto add = [&](std::optional<RecoveryRecord::Entry> e, long pairedWith = -1) {
            if (!e) return -1L;
            e->pairedWith = pairedWith;
            recorded.push_back(std::move(*e));
            return static_cast<long>(recorded.size() - 1);
        };
        for (size_t i = 0; i < take; ++i) {
            MoveOutcome& o = pending[i];
            if (o.trashRoad) {
                o.slot = add(entryOf(RecoveryRecord::Kind::trash, o.walked, o.item.originalPath, {}));
            } else if (!o.item.quarantinePath.empty()) {
                o.slot = add(entryOf(RecoveryRecord::Kind::move, o.walked, o.item.originalPath, o.item.quarantinePath));
                if (o.item.companion && o.slot >= 0)
                    o.companionSlot = add(entryOf(RecoveryRecord::Kind::move, o.companionWalked, o.item.companion->originalPath,
                                                  o.item.companion->quarantinePath),
                                          o.slot);
            }
        }
        RecoveryRecord record(std::move(recorded));
        for (size_t i = 0; i < take; ++i) {
            MoveOutcome o = std::move(pending.front());
            pending.pop_front();
            if (o.kind == MoveOutcome::Kind::pending && AppLifetime::stopRequested()) {
                stopped = true;
                o.stayInPlace();
                batch.outcomes.push_back(std::move(o));
                continue;
            }
            // Right before each item moves: once the path no longer names the folder held, nothing
            // more moves, not even to the Trash, and no other folder is taken.
            if (o.kind == MoveOutcome::Kind::pending && folder.usable() && folder.lost.isEmpty()) {
                folder.lost = folder.held.unusableWhy();
                if (!folder.lost.isEmpty()) Log::error(Log::deletion(), kFolderLostText.arg(folder.lost));
            }
            if (o.kind == MoveOutcome::Kind::pending && !folder.lost.isEmpty()) {
                o.stayInPlace();
                batch.outcomes.push_back(std::move(o));
                continue;
            }
            if (o.trashRoad && !takeTrashRoad(files, dir, folder, stamp, record, journal, o, batch.journalError)) {
                notMoved(o, batch.journalError);
                batch.outcomes.push_back(std::move(o));
                continue;
            }
            if (o.item.quarantinePath.empty() || o.kind != MoveOutcome::Kind::pending) {
                batch.outcomes.push_back(std::move(o));
                continue;
            }
            moveJournalled(files, folder, journal, record, o, batch.journalError);
            batch.outcomes.push_back(std::move(o));
        }
        chunkSize = std::min(chunkSize * 2, kLargestJournalChunk);
    }
    if (!batch.journalError.isEmpty() || stopped || !folder.lost.isEmpty()) {
        // What is not journalled, or not reached before the stop, does not move: each stays in place,
        // failed (with the journal's reason, when it is why).
        const QString& why = batch.journalError;
        if (!why.isEmpty())
            Log::error(Log::deletion(), QStringLiteral("Quarantine stopped: the journal could not be written (%1)").arg(why));
        auto leave = [&](MoveOutcome&& o) {
            if (why.isEmpty()) o.stayInPlace();
            else notMoved(o, why);
            batch.outcomes.push_back(std::move(o));
        };
        for (MoveOutcome& o : pending) {
            if (o.kind == MoveOutcome::Kind::pending) leave(std::move(o));
            else batch.outcomes.push_back(std::move(o));
        }
        for (; next < paths.size(); ++next) {
            MoveOutcome o;
            o.item.originalPath = paths[next].path;
            leave(std::move(o));
        }
    }
    return batch;
}

void QuarantineService::notMoved(MoveOutcome& o, const QString& why)
{
    o.stayInPlace();
    Log::error(Log::deletion(), kNotJournalledText.arg(Paths::display(o.item.originalPath), why));
}

bool QuarantineService::takeTrashRoad(const QuarantineFileSystem& files, const std::string& dir, const StoreFolder& folder,
                                      const QuarantineItem& stamp, RecoveryRecord& record, QuarantineJournal& journal,
                                      MoveOutcome& o, QString& journalError)
{
    const std::string& path = o.item.originalPath;
    const RecoveryRecord::Slot slot = o.slot >= 0 ? record.slot(static_cast<size_t>(o.slot)) : RecoveryRecord::Slot{};
    FileOperations::MoveResult r;
    if (o.walked) {
        r = files.moveWalked(*o.walked, FileOperations::MoveTarget::trash(), slot);
    } else {
        r.error = files.moveToTrash(path, slot);
        r.status = r.error.isEmpty() ? FileOperations::MoveStatus::moved : FileOperations::MoveStatus::failed;
    }
    o.slot = -1;
    if (r.status == FileOperations::MoveStatus::moved) {
        o.kind = MoveOutcome::Kind::handled;
        Log::info(Log::deletion(), QStringLiteral("Moved to the Trash (other volume): %1").arg(Paths::display(path)));
        return true;
    }
    if (r.status == FileOperations::MoveStatus::changed) {
        o.kind = MoveOutcome::Kind::changed;
        Log::notice(Log::deletion(), kChangedText.arg(Paths::display(path)));
        return true;
    }
    // The Trash of its volume cannot take it: into the store after all, journalled on its own.
    if (!journalError.isEmpty()) return false;
    if (!folder.usable()) {
        Log::error(Log::deletion(), kNoTrashNoFolderText.arg(Paths::display(path), r.error));
        o.stayInPlace();
        return true;
    }
    bindForStore(files, dir, stamp, o);
    journalError = journal.append({o.item});
    if (!journalError.isEmpty()) return false;
    o.trashRoad = false;
    return true;
}

std::optional<QuarantineService::MoveOutcome> QuarantineService::prepareMove(const QuarantineFileSystem& files,
                                                                             const std::string& dir, const StoreFolder& folder,
                                                                             const Source& source, const QuarantineItem& stamp)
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
    o.item.size = source.walked ? files.sizeOf(*source.walked) : files.sizeOf(path);  // before anything moves
    o.kind = MoveOutcome::Kind::pending;
    const bool sameDevice =
        source.walked ? files.onSameDevice(*source.walked, folder.volume) : files.onSameDevice(path, folder.volume);
    // An item in a Trash never takes the Trash road: it would only be renamed inside that Trash.
    if (!sameDevice && !source.inTrash) {
        o.trashRoad = true;
        return o;
    }
    if (!folder.usable()) {
        Log::notice(Log::deletion(), kNoFolderText.arg(Paths::display(path)));
        o.stayInPlace();
        return o;
    }
    bindForStore(files, dir, stamp, o);
    if (source.companion) {
        o.item.companion =
            QuarantineItem::Companion{companionPath, freeStoredPath(files, dir, Paths::lastComponent(companionPath))};
    }
    return o;
}

void QuarantineService::bindForStore(const QuarantineFileSystem& files, const std::string& dir, const QuarantineItem& stamp,
                                     MoveOutcome& o)
{
    const std::string path = o.item.originalPath;
    const uint64_t size = o.item.size;
    o.item = stamp;
    o.item.id = QUuid::createUuid();
    o.item.originalPath = path;
    o.item.size = size;
    o.item.fileName = Paths::display(Paths::lastComponent(path));
    o.item.quarantinePath = freeStoredPath(files, dir, Paths::lastComponent(path));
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

FileOperations::MoveResult QuarantineService::moveJournalledPart(const QuarantineFileSystem& files, const StoreFolder& folder,
                                                                  QuarantineJournal& journal, RecoveryRecord& record, MoveOutcome& o,
                                                                  bool companion, QString& journalError)
{
    const std::string& dir = folder.held.path();
    const std::string& from = companion ? o.item.companion->originalPath : o.item.originalPath;
    std::string& to = companion ? o.item.companion->quarantinePath : o.item.quarantinePath;
    const std::optional<WalkedItem>& walked = companion ? o.companionWalked : o.walked;
    const long index = companion ? o.companionSlot : o.slot;
    const RecoveryRecord::Slot slot = index >= 0 ? record.slot(static_cast<size_t>(index)) : RecoveryRecord::Slot{};
    for (int attempt = 1;; ++attempt) {
        // A walked item goes through the held folder's descriptor, so it lands in that folder even
        // where the path changed since the batch looked; a path moves as the path names it.
        const FileOperations::MoveResult r = walked
                                                 ? files.moveWalked(*walked, FileOperations::MoveTarget::at(to, folder.held.fd()), slot)
                                                 : files.move(from, to, slot);
        if (r.status == FileOperations::MoveStatus::exists && attempt < kStoredNameAttempts) {
            // Another name, journalled before the item moves under it.
            to = freeStoredPath(files, dir, Paths::lastComponent(from));
            journalError = journal.append({o.item});
            if (journalError.isEmpty()) continue;
        }
        return r;
    }
}

void QuarantineService::moveJournalled(const QuarantineFileSystem& files, const StoreFolder& folder, QuarantineJournal& journal,
                                       RecoveryRecord& record, MoveOutcome& o, QString& journalError)
{
    // A Trash item and its info file: their record is written before the first of the two moves
    // (a rename on one volume makes no private name that would write it), and holds until both are
    // where they end up, so a kill in between is mended at the next start from what it names.
    struct PairHold {
        RecoveryRecord& record;
        long item, companion;
        ~PairHold()
        {
            for (long i : {item, companion})
                if (i >= 0) record.hold(static_cast<size_t>(i), false);
        }
    } hold{record, o.item.companion ? o.slot : -1, o.item.companion ? o.companionSlot : -1};
    if (hold.item >= 0 && hold.companion >= 0) {
        record.hold(static_cast<size_t>(hold.item), true);
        record.hold(static_cast<size_t>(hold.companion), true);
        if (const QString e = record.ensureWritten(static_cast<size_t>(hold.item)); !e.isEmpty()) {
            Log::error(Log::deletion(), QStringLiteral("Quarantine: %1: %2").arg(Paths::display(o.item.originalPath), e));
            o.stayInPlace();
            return;
        }
    }
    const FileOperations::MoveResult r = moveJournalledPart(files, folder, journal, record, o, false, journalError);
    if (r.status == FileOperations::MoveStatus::moved) o.kind = MoveOutcome::Kind::handled;
    else if (r.status == FileOperations::MoveStatus::movedSourceLeft) o.kind = MoveOutcome::Kind::copiedSourceLeft;
    else o.item.quarantinePath.clear();
    if (r.status == FileOperations::MoveStatus::changed) o.kind = MoveOutcome::Kind::changed;
    else if (r.status != FileOperations::MoveStatus::moved && r.status != FileOperations::MoveStatus::movedSourceLeft)
        o.kind = MoveOutcome::Kind::failed;
    if (!r.error.isEmpty()) Log::error(Log::deletion(), QStringLiteral("Quarantine: %1").arg(r.error));
    if (!o.item.companion) return;
    if (o.kind != MoveOutcome::Kind::handled) {
        // The item stayed (or what is left of it did): its companion stays beside it.
        o.item.companion.reset();
        return;
    }

    const FileOperations::MoveResult c = moveJournalledPart(files, folder, journal, record, o, true, journalError);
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
