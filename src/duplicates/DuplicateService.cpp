/*
 * Runs duplicate scans on a worker thread and removals one at a time, and keeps the published
 * groups and their totals on the service's thread. A scan builds the finder's options from the
 * roots, their Linux counterparts and the excluded settings, then posts the finder's result back
 * after the progress texts it posted. A removal is queued, then checks on a pool thread which
 * members are still as scanned. It keeps one copy of a group when nothing else of that group
 * surely remains, moves the rest through the quarantine service, prunes the groups and builds a
 * notice when not everything asked for moved.
 */
#include "duplicates/DuplicateService.h"

#include "duplicates/ContentHasher.h"
#include "foundation/ActivityTracker.h"
#include "foundation/AppLifetime.h"
#include "foundation/AppSettings.h"
#include "foundation/Clock.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/FileOperations.h"
#include "platform/LinuxPlaces.h"
#include "quarantine/QuarantineService.h"

#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace {
// A finished scan is told apart from none by a time above 0, whatever the clock did.
constexpr double kShortestScanTime = 1e-6;
}  // namespace

// One removal as asked for, and what its checks decided.
struct DuplicateService::Removal {
    std::set<std::string> requested;
    QPromise<void> promise;
    std::vector<DuplicateFile> toMove;
    std::set<QUuid> changedMembers;  // found gone or changed: they leave their groups
    // Groups in which every copy still on disk was asked for; each of them keeps one copy back.
    int64_t keptAsLast = 0;
    int64_t changed = 0;
    // Requested paths found in no current group.
    int64_t noLongerDuplicates = 0;
    // From the request to its end: the end of the process waits for it.
    AppLifetime::Work work;
};

bool DuplicateService::isProtectedBundle(std::string_view folderName)
{
    std::string lower(folderName);
    // Only ASCII A–Z are lowered, by adding 32, so the suffix match ignores case for plain letters
    // only. All other bytes are compared as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return std::any_of(protectedBundleSuffixes.begin(), protectedBundleSuffixes.end(),
                       [&](std::string_view s) { return std::string_view(lower).ends_with(s); });
}

DuplicateService& DuplicateService::shared()
{
    // The factory builds the service around the shared quarantine service and hands it to
    // SharedHolder.
    return SharedHolder<DuplicateService>::get([] { return new DuplicateService(QuarantineService::shared()); });
}

DuplicateService::DuplicateService(QuarantineService& quarantine, Finder finder, QObject* parent)
    : QObject(parent), quarantine_(quarantine), finder_(finder ? std::move(finder) : Finder(&DuplicateFinder::find))
{
    const std::string home = Paths::homeDirectory();
    for (const char* folder : {"/Downloads", "/Documents", "/Desktop", "/Pictures", "/Movies", "/Music"})
        defaultScanPaths_.push_back(home + folder);
}

DuplicateService::~DuplicateService()
{
    // cancel_ is set before the join so the finder can see it through options.cancel. The worker
    // then returns without publishing into the object being destroyed.
    cancel_ = true;
    if (scanThread_.joinable()) scanThread_.join();
}

void DuplicateService::setScanProgress(const QString& text)
{
    scanProgress_ = text;
    emit scanProgressChanged();
    emit changed();
}

void DuplicateService::setGroups(std::vector<DuplicateGroup> groups)
{
    groups_ = std::move(groups);
    totalWasted_ = 0;
    totalDuplicates_ = 0;
    for (const DuplicateGroup& g : groups_) {
        totalWasted_ += g.wastedSpace();
        // All files of a group but one count as duplicates: a group of 3 adds 2.
        totalDuplicates_ += static_cast<int64_t>(g.files.size()) - 1;
    }
    emit groupsChanged();
}

// --- Scan ------------------------------------------------------------------------------------

void DuplicateService::scanForDuplicates(std::optional<std::vector<std::string>> paths)
{
    // A request made while a scan runs is dropped, not queued.
    if (isScanning_) return;
    DuplicateFinder::Options options;
    // Each root as given, then at once where Linux keeps the same kind of files.
    for (const std::string& root : paths ? *paths : defaultScanPaths_) {
        options.roots.push_back(root);
        // Each root's counterparts follow it directly in the list of roots.
        for (std::string& counterpart : LinuxPlaces::counterparts(root)) options.roots.push_back(std::move(counterpart));
    }
    options.minFileSize = minFileSize;
    // Excluded entries are converted from display form and standardized; any that come out empty
    // are skipped.
    for (const QString& entry : AppSettings::shared().excludedPaths())
        if (std::string standard = Paths::standardizePath(Paths::fromDisplay(entry)); !standard.empty())
            options.excluded.push_back(std::move(standard));
    options.cancel = &cancel_;
    // The progress callback runs on the worker, so it posts to the main thread and checks the
    // QPointer there, in case the service is gone by then.
    const QPointer<DuplicateService> guard(this);
    options.progress = [guard](const QString& text) {
        MainThread::post([guard, text] { if (guard) guard->setScanProgress(text); });
    };

    isScanning_ = true;
    ActivityTracker::shared().setActive(kActivityTitle);
    scanProgress_ = kIndexingText;
    emit scanProgressChanged();
    // Clearing the groups emits groupsChanged before changed, so the screen drops the old results
    // as the scan starts.
    setGroups({});
    emit changed();

    const double startedAt = Clock::shared().monotonicSeconds();
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // worker is joined before scanThread_ is replaced.
    if (scanThread_.joinable()) scanThread_.join();  // the previous scan, long finished
    // Posted like the progress before it, so the texts and the result arrive in this order.
    const MainThread::Handoff<std::vector<DuplicateGroup>, DuplicateFinder::Figures> publish(
        this, [this, startedAt](std::vector<DuplicateGroup> groups, DuplicateFinder::Figures figures) {
            publishScan(std::move(groups), figures, startedAt);
        });
    scanThread_ = std::thread([this, options = std::move(options), publish] {
        DuplicateFinder::Figures figures;
        std::vector<DuplicateGroup> groups = finder_(options, &figures);
        // A cancelled scan returns without publishing anything.
        if (cancel_) return;
        publish(std::move(groups), figures);
    });
}

void DuplicateService::publishScan(std::vector<DuplicateGroup> groups, const DuplicateFinder::Figures& figures, double startedAt)
{
    setGroups(std::move(groups));
    scanTime_ = std::max(Clock::shared().monotonicSeconds() - startedAt, kShortestScanTime);
    figures_ = figures;
    // isScanning_ is cleared only after the groups, time and figures are set. The empty progress
    // text then emits changed, so watchers see the finished state complete.
    isScanning_ = false;
    ActivityTracker::shared().setInactive(kActivityTitle);
    setScanProgress(QString());
}

// --- Removal ---------------------------------------------------------------------------------

QFuture<void> DuplicateService::deleteDuplicates(std::set<std::string> paths)
{
    // The removal is shared by the queue and the callbacks that finish it. The AppLifetime hold
    // lasts until work.release in finishRemoval.
    auto removal = std::make_shared<Removal>();
    removal->requested = std::move(paths);
    removal->work = AppLifetime::hold(kRemovalWorkName);
    removal->promise.start();
    QFuture<void> future = removal->promise.future();
    // On the service's own thread the enqueue runs at once; from any other thread it is queued to
    // the service's thread. Either way pendingRemovals_ is only touched there, and the future is
    // returned before the work starts.
    QMetaObject::invokeMethod(this, [this, removal] {
        pendingRemovals_.push_back(removal);
        startNextRemoval();
    }, QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    return future;
}

void DuplicateService::startNextRemoval()
{
    // One removal at a time; finishRemoval calls back here to start the next queued one.
    if (removing_ || pendingRemovals_.empty()) return;
    std::shared_ptr<Removal> removal = pendingRemovals_.front();
    pendingRemovals_.pop_front();
    removing_ = true;
    emit changed();

    // The groups that hold a requested path, as they stand now (after every earlier removal).
    std::vector<std::vector<DuplicateFile>> touched;
    size_t members = 0;
    for (const DuplicateGroup& g : groups_) {
        // How many of the group's files were asked for. Groups with none are left out of the disk
        // check.
        const auto asked = std::count_if(g.files.begin(), g.files.end(), [&](const DuplicateFile& f) { return removal->requested.count(f.path) > 0; });
        if (asked == 0) continue;
        members += static_cast<size_t>(asked);
        touched.push_back(g.files);
    }
    // Example: 5 paths requested with 3 of them found in groups gives 2.
    removal->noLongerDuplicates = static_cast<int64_t>(removal->requested.size() - members);

    // The disk checks run on the global pool. The second lambda gets one mark per member, in the
    // same order as touched, and works on the service's thread.
    MainThread::offMain(*QThreadPool::globalInstance(), this, [touched] {
        // Reached as the walk reached them: a member whose folder became a link is changed too.
        const FileOperations& files = FileOperations::shared();
        std::vector<std::vector<char>> unchanged;
        for (const auto& group : touched) {
            std::vector<char>& marks = unchanged.emplace_back();
            for (const DuplicateFile& f : group) marks.push_back(files.isUnchanged(f.walked()));
        }
        return unchanged;
    }, [this, removal, touched](const std::vector<std::vector<char>>& unchanged) {
        for (size_t g = 0; g < touched.size(); ++g) {
            std::vector<DuplicateFile> movable;
            bool copyStays = false;
            for (size_t i = 0; i < touched[g].size(); ++i) {
                const DuplicateFile& f = touched[g][i];
                const bool asked = removal->requested.count(f.path) > 0;
                // A changed member leaves its group whether or not it was asked for; only the
                // asked ones count toward changed.
                if (!unchanged[g][i]) {
                    removal->changedMembers.insert(f.id);
                    if (asked) ++removal->changed;
                } else if (asked) {
                    movable.push_back(f);
                } else {
                    copyStays = true;
                }
            }
            // Nothing else of the group is surely on disk: the copy the keep-newest rule picks stays.
            if (!copyStays && !movable.empty()) {
                // Example: a group of A, B and C, all asked for and unchanged, keeps the one
                // keptIndex picks among the three and moves the other two.
                movable.erase(movable.begin() + DuplicateGroup::keptIndex(movable));
                ++removal->keptAsLast;
            }
            for (DuplicateFile& f : movable) removal->toMove.push_back(std::move(f));
        }
        std::vector<WalkedItem> items;
        items.reserve(removal->toMove.size());
        for (const DuplicateFile& f : removal->toMove) items.push_back(f.walked());
        // The quarantine result, not toMove, decides which paths actually moved and which were
        // found changed at the move.
        MainThread::whenFinished(quarantine_.quarantineWalked(std::move(items), kQuarantineCategory), this,
                                 [this, removal](const QuarantineService::QuarantineResult& result) {
                                     finishRemoval(removal, result.movedPaths, result.changedPaths);
                                 });
    });
}

void DuplicateService::finishRemoval(const std::shared_ptr<Removal>& removal, const std::set<std::string>& movedPaths,
                                     const std::set<std::string>& changedPaths)
{
    int64_t moved = 0, changedAtMove = 0;
    for (const DuplicateFile& f : removal->toMove) {
        // A path can be in neither set; it then counts among those not moved for another reason.
        if (movedPaths.count(f.path)) ++moved;
        if (changedPaths.count(f.path)) {
            ++changedAtMove;
            removal->changedMembers.insert(f.id);
        }
    }
    // What moved and what is no longer what the scan saw leave their groups, so the newest copy and
    // the bulk choices are worked out over files that are there.
    std::vector<DuplicateGroup> kept;
    // Each group is copied and pruned, and kept only if two or more files remain, so a group down
    // to one file disappears.
    for (DuplicateGroup g : groups_) {
        std::erase_if(g.files, [&](const DuplicateFile& f) {
            return movedPaths.count(f.path) > 0 || removal->changedMembers.count(f.id) > 0;
        });
        if (g.files.size() > 1) kept.push_back(std::move(g));
    }
    setGroups(std::move(kept));

    const auto requested = static_cast<int64_t>(removal->requested.size());
    // A notice appears only when fewer files moved than were requested. Each part is appended only
    // for a nonzero count: 4 of 5 moved with 1 kept as last gives the moved text followed by the
    // kept-as-last text.
    if (moved < requested) {
        QString notice = kMovedFormat.arg(moved).arg(requested);
        const std::pair<int64_t, const QString*> parts[] = {
            {removal->keptAsLast, &kKeptAsLastFormat},
            {removal->changed + changedAtMove, &kChangedFormat},
            {removal->noLongerDuplicates, &kNoLongerDuplicatesFormat},
            {static_cast<int64_t>(removal->toMove.size()) - moved - changedAtMove, &kNotMovedFormat}};
        for (const auto& [count, format] : parts)
            if (count > 0) notice += format->arg(count);
        removalNotice_ = notice;
    } else {
        removalNotice_.reset();
    }
    emit removalNoticeChanged();
    removing_ = false;
    emit changed();
    // The promise finishes and the hold is released before the next queued removal starts.
    removal->promise.finish();
    removal->work.release();
    startNextRemoval();
}

// --- Hashes ----------------------------------------------------------------------------------

std::optional<std::string> DuplicateService::quickHash(const std::string& path)
{
    ContentHasher hasher;
    // Hex digest of the file's head only; nullopt when the hasher returns nothing.
    if (auto digest = hasher.head(path)) return ContentHasher::hex(*digest);
    return std::nullopt;
}

std::optional<std::string> DuplicateService::fullHash(const std::string& path)
{
    ContentHasher hasher;
    // Hashes the whole file but returns only its digest, as hex.
    if (auto whole = hasher.whole(path)) return ContentHasher::hex(whole->digest);
    return std::nullopt;
}
