/*
 * Holds the Large Files screen's state and runs its background work. A scan walks the roots and
 * builds the search and name keys on the pool. Back on the main thread, it drops excluded paths
 * and installs the files and keys through setFiles, which clears the cached order and the filtered
 * copy. filteredOrder and filteredFiles rebuild those caches lazily from files_, the search text
 * and the sort option. Moves to the Trash also run on the pool, and their results prune files_ and
 * the selection only for what actually moved. A generation counter and a shared cancel flag make
 * sure only the newest scan's result is applied.
 */
#include "largefiles/LargeFilesModel.h"

#include "foundation/AppLifetime.h"
#include "foundation/AppSettings.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "platform/LinuxPlaces.h"
#include "platform/RecoveryRecord.h"
#include "platform/UserDefaults.h"
#include "scan/DefaultFileSystem.h"
#include "scan/UserFolderWalk.h"

#include <QCollator>
#include <QHash>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <numeric>
#include <set>
#include <type_traits>
#include <unordered_set>

namespace {
// Thresholds are kept below 2^44 megabytes because minBytes() shifts left by 20. 2^44 × 2^20 would
// reach 2^64 and wrap a uint64_t, while 2^44 − 1 still fits.
constexpr int64_t kMegabyteLimit = int64_t(1) << 44;

// Runs `work` on the shared pool, then `apply` with its result on the main thread: always in a later
// turn of the event loop (never inside the call that started it), and not at all once `self` is gone.
// The future finishes once `apply` has run, and ends cancelled when it was dropped.
template <class Work, class Apply>
QFuture<void> offMainThenApply(QObject* self, Work work, Apply apply)
{
    using Result = std::invoke_result_t<Work&>;
    // The promise is held in a shared_ptr so the completion lambda handed to offMain keeps it
    // alive. start() runs first, so the returned future reports running until apply has finished.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    MainThread::offMain(*QThreadPool::globalInstance(), self, std::move(work),
                        [apply = std::move(apply), promise](Result result) mutable {
                            apply(std::move(result));
                            promise->finish();
                        });
    return future;
}

uint64_t sizeOf(const std::vector<LargeFileInfo>& files)
{
    // Sums the sizes in uint64_t from zero, so an empty list gives 0.
    return std::accumulate(files.begin(), files.end(), uint64_t(0), [](uint64_t s, const LargeFileInfo& f) { return s + f.size; });
}
}  // namespace

QString rawValue(SortOption option)
{
    switch (option) {
    case SortOption::size: return QStringLiteral("Size");
    case SortOption::name: return QStringLiteral("Name");
    case SortOption::date: return QStringLiteral("Date");
    }
    // Every enumerator returns inside the switch. The empty string is reached only by a value
    // outside the enum.
    return {};
}

std::optional<SortOption> sortOptionFromRawValue(const QString& raw)
{
    // Compares against rawValue exactly, so the match is case-sensitive: "size" gives nullopt.
    for (SortOption o : allSortOptions)
        if (rawValue(o) == raw) return o;
    return std::nullopt;
}

// What the search and the name order compare, made once per walk off the main thread.
struct LargeFilesModel::SortKeys {
    // Maps a file id to its position in lowerPaths and nameRanks, which both follow the walk's
    // file order.
    QHash<QUuid, qsizetype> index;
    // Each file's display path, lower-cased, which filteredOrder matches against the lower-cased
    // search text.
    std::vector<QString> lowerPaths;
    // Each file's place in name order (equal names share one), so a change to the name order
    // compares integers instead of collation keys.
    std::vector<uint32_t> nameRanks;
};

// What the pool part of a scan hands to the main thread, so that keys_ and files_ are installed
// together.
struct LargeFilesModel::Walked {
    std::vector<LargeFileInfo> files;
    std::shared_ptr<const SortKeys> keys;
};

// Runs on the pool thread. One pass appends the index entry, the path and the collation key, so
// position i in each belongs to files[i]. The positions are then sorted by collation key and given
// ranks.
std::shared_ptr<const LargeFilesModel::SortKeys> LargeFilesModel::makeSortKeys(const std::vector<LargeFileInfo>& files)
{
    auto keys = std::make_shared<SortKeys>();
    std::vector<QCollatorSortKey> names;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (const LargeFileInfo& f : files) {
        keys->index.insert(f.id, static_cast<qsizetype>(names.size()));
        keys->lowerPaths.push_back(Paths::display(f.path).toLower());
        // Folded first: the C locale's keys would otherwise keep the case.
        names.push_back(collator.sortKey(f.name.toCaseFolded()));
    }
    // byName holds the positions 0…n−1 sorted by collation key. stable_sort keeps walk order among
    // equal names.
    std::vector<uint32_t> byName(files.size());
    std::iota(byName.begin(), byName.end(), 0u);
    std::stable_sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) { return names[a].compare(names[b]) < 0; });
    keys->nameRanks.resize(files.size());
    // Walking the sorted positions, a name equal to the one before it takes that name's rank;
    // otherwise it takes its own sorted position. For example, keys a, b, b, c give ranks 0, 1, 1,
    // 3, so ranks keep the order but can skip numbers.
    for (size_t i = 0; i < byName.size(); ++i)
        keys->nameRanks[byName[i]] = i > 0 && names[byName[i - 1]].compare(names[byName[i]]) == 0
                                         ? keys->nameRanks[byName[i - 1]]
                                         : static_cast<uint32_t>(i);
    return keys;
}

const std::array<LargeFilesModel::SizeThreshold, 5>& LargeFilesModel::sizeThresholds()
{
    // megabytes counts 1024 per GB here, so "1 GB" means 1024 and "5 GB" means 5120.
    static const std::array<SizeThreshold, 5> table{{
        {QStringLiteral("50 MB"), 50},
        {QStringLiteral("100 MB"), 100},
        {QStringLiteral("500 MB"), 500},
        {QStringLiteral("1 GB"), 1024},
        {QStringLiteral("5 GB"), 5120},
    }};
    return table;
}

std::vector<std::string> LargeFilesModel::scanRoots()
{
    const std::string home = Paths::homeDirectory();
    const std::string_view backups = "/Library/Application Support/MobileSync";
    std::vector<std::string> roots;
    for (const std::string_view folder : std::initializer_list<std::string_view>{
             "/Downloads", "/Documents", "/Desktop", "/Pictures", "/Movies", "/Music", backups, "/Library/Caches"}) {
        // roots.back() is the path just pushed, so its counterparts follow it directly in the
        // list.
        roots.push_back(home + std::string(folder));
        // The device-backups folder gets no Linux counterparts.
        if (folder == backups) continue;
        for (std::string& counterpart : LinuxPlaces::counterparts(roots.back())) roots.push_back(std::move(counterpart));
    }
    return roots;
}

int64_t LargeFilesModel::usableMinSizeMB(int64_t stored)
{
    // For example, −5 gives 100, 2^44 gives 100, and 250 stays 250.
    return stored < 0 || stored >= kMegabyteLimit ? kDefaultMinSizeMB : stored;
}

std::vector<LargeFileInfo> LargeFilesModel::walk(const std::vector<std::string>& roots, uint64_t minBytes,
                                                 const std::atomic<bool>* cancel)
{
    std::vector<LargeFileInfo> found;
    // A folder reached again (overlapping roots) lists nothing new.
    std::set<std::pair<dev_t, ino_t>> folders;
    // Roots are walked in the given order, so a folder reachable from two roots is listed under
    // the first one.
    for (const std::string& root : roots) {
        UserFolderWalk walk(root, UserFolderWalk::Options{cancel, {}});
        // A root that does not open, or whose device and inode were already seen (as an earlier
        // root or as a folder inside one), is skipped whole.
        if (!walk.isOpen() || !folders.emplace(walk.rootStatus().st_dev, walk.rootStatus().st_ino).second) continue;
        const bool complete = walk.run([&](const UserFolderWalk::Entry& e) {
            // A folder returns whether its device and inode pair is new. This is how a folder
            // reached twice is walked once.
            if (e.isFolder()) return folders.emplace(e.st.st_dev, e.st.st_ino).second;
            // Anything that is not a regular file, or is smaller than minBytes, is not listed. A
            // file exactly minBytes long is kept.
            if (!e.isRegularFile() || static_cast<uint64_t>(e.st.st_size) < minBytes) return false;
            LargeFileInfo info;
            // Each record gets a fresh id per walk. The selection, the hover and the key index all
            // look records up by this id.
            info.id = QUuid::createUuid();
            info.path = walk.pathOf(e);
            info.name = Paths::display(e.name);
            info.parentDir = Paths::display(Paths::parentPath(info.path));
            info.size = static_cast<uint64_t>(e.st.st_size);
            // Only whole seconds of the modification time are kept; the nanoseconds are dropped.
            info.modDate = Date::fromSecondsSince1970(static_cast<double>(e.st.st_mtim.tv_sec));
            // The root's path, device, stable id and inode travel with the record into walked(),
            // which is what the moves hand to trashWalked.
            info.root = walk.root();
            info.rootDevice = walk.rootStatus().st_dev;
            info.rootStableId = walk.rootStableId();
            info.rootInode = walk.rootStatus().st_ino;
            info.identity = FileIdentity::of(e.st);
            found.push_back(std::move(info));
            return false;
        });
        // A walk stopped by the raised flag discards everything, including files already found
        // under earlier roots. A walk that ended incomplete for another reason keeps what it
        // found.
        if (!complete && cancel && cancel->load()) return {};
    }
    // Largest first. The sort is stable, so files of equal size stay in walk order.
    std::stable_sort(found.begin(), found.end(), [](const LargeFileInfo& a, const LargeFileInfo& b) { return a.size > b.size; });
    return found;
}

LargeFilesModel::LargeFilesModel(FileSystemProviding* files, Walker walker, QObject* parent)
    : QObject(parent), fileSystem_(files ? files : &DefaultFileSystem::shared()), walker_(walker ? std::move(walker) : Walker(&walk))
{
    // The stored value passes through usableMinSizeMB, so a missing key gives 100 and so does an
    // out-of-range one.
    minSizeMB_ = usableMinSizeMB(UserDefaults::standard().integer(kMinSizeKey).value_or(kDefaultMinSizeMB));
}

LargeFilesModel::~LargeFilesModel()
{
    // Raising the flag lets the pool thread stop early. The scan's apply step does not run once
    // this object is gone.
    if (walkCancel_) *walkCancel_ = true;
}

// --- State -----------------------------------------------------------------------------------

void LargeFilesModel::setFiles(std::vector<LargeFileInfo> files)
{
    files_ = std::move(files);
    // totalFound is summed over all files, not only those that match the search.
    totalFound_ = sizeOf(files_);
    // Both caches must go because the indices and the copies they hold refer to the old files_.
    order_.reset();
    filtered_.reset();
    emit filesChanged();
}

void LargeFilesModel::setSelection(QSet<QUuid> ids)
{
    // No signal is emitted when the set is unchanged.
    if (ids == selectedFiles_) return;
    selectedFiles_ = std::move(ids);
    emit selectionChanged();
}

void LargeFilesModel::setDeleteError(const QString& text)
{
    deleteError_ = text;
    emit deleteErrorChanged();
}

void LargeFilesModel::setDeleting(bool on)
{
    isDeleting_ = on;
    emit changed();
}

void LargeFilesModel::setSortBy(SortOption option)
{
    if (option == sortBy_) return;
    sortBy_ = option;
    // order_ depends on the sort and the search, and filtered_ is a copy built from order_, so
    // both are reset.
    order_.reset();
    filtered_.reset();
    emit filesChanged();
    emit changed();
}

void LargeFilesModel::setSearchText(const QString& text)
{
    if (text == searchText_) return;
    searchText_ = text;
    order_.reset();
    filtered_.reset();
    emit filesChanged();
    emit changed();
}

void LargeFilesModel::setHoveredFile(std::optional<QUuid> id)
{
    if (id == hoveredFile_) return;
    hoveredFile_ = id;
    emit hoveredFileChanged();
}

void LargeFilesModel::setSelectedFiles(QSet<QUuid> ids)
{
    // Unlike setSelection, this also emits changed, even when the set was the same.
    setSelection(std::move(ids));
    emit changed();
}

void LargeFilesModel::toggleSelection(const LargeFileInfo& file)
{
    QSet<QUuid> ids = selectedFiles_;
    // Removes the id if present and adds it otherwise, so two calls restore the set.
    if (!ids.remove(file.id)) ids.insert(file.id);
    setSelectedFiles(std::move(ids));
}

const std::vector<size_t>& LargeFilesModel::filteredOrder() const
{
    // The cache lives until setFiles, setSortBy or setSearchText resets it. It is mutable so this
    // const call can fill it.
    if (order_) return *order_;
    std::vector<size_t> order;
    order.reserve(files_.size());
    const QString needle = searchText_.toLower();
    // Returns the file's position in the keys, or −1 when there are no keys or the id is not among
    // them.
    const auto keyIndex = [&](size_t i) { return keys_ ? keys_->index.value(files_[i].id, -1) : -1; };
    for (size_t i = 0; i < files_.size(); ++i) {
        // An empty search keeps every file.
        if (!needle.isEmpty()) {
            // The path ends with the name, so a match in either is a match in the path.
            const qsizetype k = keyIndex(i);
            // Without a key, the path is lower-cased here instead.
            const QString lower = k >= 0 ? keys_->lowerPaths[size_t(k)] : Paths::display(files_[i].path).toLower();
            if (!lower.contains(needle)) continue;
        }
        order.push_back(i);
    }
    switch (sortBy_) {
    case SortOption::size:
        // Descending size. The sort is stable, so equal sizes keep files_ order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return files_[a].size > files_[b].size; });
        break;
    case SortOption::date:
        // Newest first: comparing b < a puts a later date before an earlier one.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return files_[b].modDate < files_[a].modDate; });
        break;
    case SortOption::name: {
        // Without keys, the name order leaves the filtered entries in files_ order.
        if (!keys_) break;
        // k is indexed by position in files_ and filled only for the filtered entries.
        std::vector<qsizetype> k(files_.size(), -1);
        for (size_t i : order) k[i] = keyIndex(i);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            // Compares the precomputed ranks, so equal names keep their relative order. An entry
            // without a key never compares less than another.
            return k[a] >= 0 && k[b] >= 0 && keys_->nameRanks[size_t(k[a])] < keys_->nameRanks[size_t(k[b])];
        });
        break;
    }
    }
    order_ = std::move(order);
    return *order_;
}

const std::vector<LargeFileInfo>& LargeFilesModel::filteredFiles() const
{
    // Built from filteredOrder, which fills order_ first if needed. Each record is copied.
    if (filtered_) return *filtered_;
    const std::vector<size_t>& order = filteredOrder();
    std::vector<LargeFileInfo> out;
    out.reserve(order.size());
    for (size_t i : order) out.push_back(files_[i]);
    filtered_ = std::move(out);
    return *filtered_;
}

// --- Scan ------------------------------------------------------------------------------------

QFuture<void> LargeFilesModel::scanForLargeFiles()
{
    // Emitted before the list and the selection are emptied, so listeners can still read the old
    // results.
    emit scanStarting();
    isScanning_ = true;
    scanProgress_ = kScanningText;
    setFiles({});
    setSelection({});
    emit changed();

    // Timed on the monotonic clock so that wall-clock changes don't skew scanTime.
    const double startedAt = Clock::shared().monotonicSeconds();
    const uint64_t minBytes = this->minBytes();
    const std::vector<std::string> roots = scanRoots();
    // Any earlier walk's flag is raised and replaced. That walk's result is also dropped by the
    // generation check.
    if (walkCancel_) *walkCancel_ = true;
    walkCancel_ = std::make_shared<std::atomic<bool>>(false);
    const uint64_t generation = ++generation_;

    return offMainThenApply(
        this,
        [walker = walker_, roots, minBytes, cancel = walkCancel_] {
            Walked w;
            w.files = walker(roots, minBytes, cancel.get());
            w.keys = makeSortKeys(w.files);
            return w;
        },
        [this, generation, startedAt](Walked w) {
            if (generation != generation_) return;  // a newer scan took over
            const double elapsed = Clock::shared().monotonicSeconds() - startedAt;
            // Exclusions are read from the settings at apply time. Entries that standardize to an
            // empty string are ignored.
            std::vector<std::string> excluded;
            for (const QString& entry : AppSettings::shared().excludedPaths())
                if (std::string standard = Paths::standardizePath(Paths::fromDisplay(entry)); !standard.empty())
                    excluded.push_back(std::move(standard));
            if (!excluded.empty())
                std::erase_if(w.files, [&](const LargeFileInfo& f) {
                    const std::string path = Paths::standardizePath(f.path);
                    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& e) { return Paths::isSameOrBelow(path, e); });
                });
            // keys_ is set before setFiles, so listeners to filesChanged already see the new keys.
            keys_ = std::move(w.keys);
            setFiles(std::move(w.files));
            scanTime_ = elapsed;
            hasScanned_ = true;
            isScanning_ = false;
            walkCancel_.reset();
            emit changed();
        });
}

void LargeFilesModel::chooseThreshold(int64_t megabytes)
{
    // The live threshold is clamped, while the value given is stored as it is. The constructor
    // reads the stored value back through the same clamp.
    minSizeMB_ = usableMinSizeMB(megabytes);
    UserDefaults::standard().set(kMinSizeKey, QVariant::fromValue<qint64>(megabytes));
    emit changed();
    // Before any scan, only the value changes. After one, a new scan starts, and its future is not
    // kept.
    if (hasScanned_) scanForLargeFiles();
}

// --- Moves to the Trash ----------------------------------------------------------------------

QFuture<void> LargeFilesModel::trashFile(const LargeFileInfo& file)
{
    // While a move is running, this does nothing and returns an already finished future.
    if (isDeleting_) return QtFuture::makeReadyFuture();
    setDeleting(true);
    return offMainThenApply(
        this, [fs = fileSystem_, item = file.walked(), work = AppLifetime::hold(kTrashWorkName)] { return fs->trashWalked(item); },
        [this, file](const FileOperations::MoveResult& r) {
            // Any status other than moved sets the error. changed gets the fixed reason; other
            // failures get the system's error text.
            if (r.status != FileOperations::MoveStatus::moved) {
                setDeleteError(kTrashFileFailedFormat.arg(file.name, r.status == FileOperations::MoveStatus::changed ? kChangedReason : r.error));
            } else {
                // On success, only this id leaves the list and the selection.
                std::vector<LargeFileInfo> rest = files_;
                std::erase_if(rest, [&](const LargeFileInfo& f) { return f.id == file.id; });
                setFiles(std::move(rest));
                QSet<QUuid> ids = selectedFiles_;
                ids.remove(file.id);
                setSelection(std::move(ids));
            }
            // Cleared on both paths, so the next move can start.
            setDeleting(false);
        });
}

QFuture<void> LargeFilesModel::trashSelected()
{
    if (isDeleting_) return QtFuture::makeReadyFuture();
    setDeleting(true);
    // Selected records are collected in files_ order. Selected ids that are no longer in files_
    // are ignored.
    std::vector<LargeFileInfo> chosen;
    for (const LargeFileInfo& f : files_)
        if (selectedFiles_.contains(f.id)) chosen.push_back(f);
    std::vector<WalkedItem> items;
    for (const LargeFileInfo& f : chosen) items.push_back(f.walked());

    return offMainThenApply(
        this,
        [fs = fileSystem_, items, work = AppLifetime::hold(kTrashWorkName)] {
            // One record of the batch's moves, written once before the first info file.
            std::vector<RecoveryRecord::Entry> entries;
            for (const WalkedItem& item : items) entries.push_back(RecoveryRecord::entryOf(RecoveryRecord::Kind::trash, item));
            // slot(i) gives item i its place in this single record.
            RecoveryRecord record(std::move(entries));
            std::set<std::string> failed;
            for (size_t i = 0; i < items.size(); ++i) {
                // Cut off between two files when the process ends: the rest stay, and stay listed.
                if (AppLifetime::stopRequested()) {
                    failed.insert(items[i].path);
                    continue;
                }
                const FileOperations::MoveResult r = fs->trashWalked(items[i], record.slot(i));
                if (r.status == FileOperations::MoveStatus::moved) continue;
                failed.insert(items[i].path);
                if (!r.error.isEmpty()) Log::error(Log::deletion(), r.error);  // the system's reason, per item
            }
            // Failures are reported by path, and the apply step maps them back to records.
            return failed;
        },
        [this, chosen, handed = items.size()](const std::set<std::string>& failed) {
            // Only what really moved leaves the list and the selection; a failed file stays selected.
            QSet<QUuid> moved;
            for (const LargeFileInfo& f : chosen)
                if (!failed.count(f.path)) moved.insert(f.id);
            std::vector<LargeFileInfo> rest = files_;
            std::erase_if(rest, [&](const LargeFileInfo& f) { return moved.contains(f.id); });
            setFiles(std::move(rest));
            // A set difference: only the moved ids leave, and failed or unrelated selections stay.
            setSelection(selectedFiles_ - moved);
            // For example, 2 failures out of 5 handed items reads "Couldn't move 2 of 5 items to
            // Trash".
            if (!failed.empty()) setDeleteError(kTrashSelectedFailedFormat.arg(failed.size()).arg(handed));
            setDeleting(false);
        });
}
