#include "smartclean/CleanerService.h"

#include "platform/RecoveryRecord.h"

#include "foundation/ActivityTracker.h"
#include "foundation/AppLifetime.h"
#include "foundation/AppSettings.h"
#include "foundation/ByteFormatter.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/InstalledAppSource.h"
#include "platform/RecoveryRecord.h"
#include "platform/UserDefaults.h"
#include "quarantine/QuarantineService.h"
#include "scan/DefaultFileSystem.h"
#include "scan/FileSystemProviding.h"
#include "smartclean/CleanerHelpers.h"
#include "smartclean/CleanerOverlap.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unordered_set>

using Type = CleanerCategory::CategoryType;
using Identity = CleanerItem::DiskIdentity;

// One scan. Its worker sees only the generation and the stop flag.
struct CleanerService::ScanRun {
    uint64_t generation = 0;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::vector<CleanerCategoryPtr> categories;
};

// The cleanup in progress, and its current category step.
struct CleanerService::CleanupRun {
    enum class Outcome { pending, handled, stayed };
    // An item as the user confirmed it: taken when the cleanup starts, whatever is ticked later.
    struct Chosen {
        CleanerItemPtr item;
        std::string path;
        std::optional<WalkedItem> walked;
    };
    struct Choice {
        CleanerCategoryPtr category;
        std::vector<Chosen> items;
    };
    bool permanent = false;
    std::vector<Choice> chosen;
    size_t next = 0;
    CleanResult result;
    CleanerOverlap::HandledPaths handled;
    // Every path judged so far, gone or not: a path listed again is tried and counted only under
    // the first category that lists it, as the selection counts it.
    std::unordered_set<std::string> judged;
    std::shared_ptr<const CleanerPlaces> places;
    QPromise<CleanResult> promise;
    // The end of the process waits for the cleanup to return.
    AppLifetime::Work work;

    CleanerCategoryPtr category;
    std::vector<Chosen> passed;
    std::vector<Outcome> outcomes;
    // The step's items whose path was judged before: they leave the list only if it went.
    std::vector<CleanerItemPtr> repeats;
};

// What the removal thread did with one item.
struct CleanerService::Removal {
    enum class Outcome { covered, changed, removed, failed, infoStayed, notReached };
    Outcome outcome = Outcome::failed;
    QString error;
};

// The workers reach the engine only through this, and only while it lives.
struct CleanerService::Link {
    std::mutex mutex;
    CleanerService* target = nullptr;
};

template <class F>
void CleanerService::postToMain(const std::shared_ptr<Link>& link, F f)
{
    std::lock_guard lock(link->mutex);
    if (CleanerService* target = link->target)
        MainThread::post([guard = QPointer<CleanerService>(target), f = std::move(f)]() mutable { if (guard) f(*guard); });
}

namespace {
constexpr std::array<Type, 14> kBase = {
    Type::applicationCaches, Type::browserCaches, Type::xcodeJunk,  Type::unusedDiskImages, Type::applicationLogs,
    Type::systemLogs,        Type::applicationLeftovers, Type::iTunesTemp, Type::mailCaches, Type::downloads,
    Type::trash,             Type::largeFiles,    Type::screenshots, Type::iOSBackups};

const QString kScreenCaptureDomain = QStringLiteral("com.apple.screencapture");
const QString kLocationKey = QStringLiteral("location");

// The kinds whose rewritten files are not the files the user reviewed: a download or a screenshot
// that was replaced by new content under the same name stays.
bool contentMatters(Type type)
{
    return type == Type::downloads || type == Type::screenshots || type == Type::unusedDiskImages ||
           type == Type::largeFiles;
}

// An item that failed the check against the scan: "changed" while something is at its path; one
// that is gone is not, and the road reports it as not removed.
bool somethingAt(const std::string& path) { return FileOperations::shared().exists(path); }

bool preselected(Type type) { return CleanerCategory::riskLevel(type) == CleanerCategory::RiskLevel::safe; }

// A category's items as it publishes them, with their bytes counted once.
struct MadeItems {
    std::vector<CleanerItemPtr> items;
    uint64_t totalSize = 0;
};

// A category's findings as the items it publishes: largest first (ties keep the scanner's order),
// checked when the kind is safe, and their total. Runs on the scan's worker, so that a category of
// many thousand items costs the window nothing; each item is handed to `home` (the engine's
// thread) before anyone else sees it. Dropping the list unpublished is safe anywhere: no item has
// a connection or an event yet.
MadeItems makeItems(Type type, std::vector<CleanerItem::Found> found, QThread* home)
{
    std::stable_sort(found.begin(), found.end(),
                     [](const CleanerItem::Found& a, const CleanerItem::Found& b) { return a.size > b.size; });
    const bool select = preselected(type);
    std::vector<CleanerItemPtr> items;
    items.reserve(found.size());
    for (CleanerItem::Found& f : found) {
        if (!f.identity) f.identity = Identity::of(f.path);
        CleanerItemPtr item = CleanerItem::make(std::move(f), contentMatters(type));
        if (select) item->setSelected(true);
        item->moveToThread(home);
        items.push_back(std::move(item));
    }
    const uint64_t total = CleanerCategory::countOnce(items);
    return MadeItems{std::move(items), total};
}

CleanerOverlap::Tally tallyOnce(const std::vector<CleanerCategoryPtr>& categories, bool selectedOnly)
{
    std::vector<std::pair<std::string_view, uint64_t>> entries;
    for (const CleanerCategoryPtr& c : categories)
        for (const CleanerItemPtr& item : c->items())
            if (!selectedOnly || item->isSelected()) entries.emplace_back(item->path(), item->size());
    return CleanerOverlap::tally(entries);
}

uint64_t countOnce(const std::vector<CleanerCategoryPtr>& categories, bool selectedOnly)
{
    return tallyOnce(categories, selectedOnly).bytes;
}

// The info file of an item of a freedesktop Trash ("files/<name>" -> "info/<name>.trashinfo"), as
// it is now, reached from the Trash folder: it goes with its item, and only a plain file reached
// without links is touched.
std::optional<WalkedItem> trashInfoOf(const std::string& filesFolder, const std::string& itemPath)
{
    const std::string trash = Paths::parentPath(filesFolder);
    const std::optional<CleanerItem::ScannedRoot> root = CleanerItem::ScannedRoot::of(trash);
    std::optional<WalkedItem> info =
        WalkedItem::ofPath(Paths::join(Paths::join(trash, "info"), Paths::lastComponent(itemPath) + ".trashinfo"));
    if (!root || !info || !info->isRegularFile()) return std::nullopt;
    info->root = root->path;
    info->rootDevice = root->device;
    info->rootStableId = root->stableId;
    info->rootInode = root->inode;
    return info;
}

// An item the cleanup takes whole: a freedesktop Trash item (directly in the Trash's "files"
// folder) with its info file, taken as the cleanup reaches it.
QuarantineService::WalkedUnit unitOf(const CleanerPlaces& places, Type type, const WalkedItem& item)
{
    QuarantineService::WalkedUnit unit{item, false, std::nullopt};
    const CleanerPlaces::Root* root = places.rootHolding(type, item.path);
    if (root && root->role == CleanerPlaces::Root::Role::freedesktopTrash && Paths::parentPath(item.path) == root->path) {
        unit.inTrash = true;
        unit.companion = trashInfoOf(root->path, item.path);
    }
    return unit;
}
}  // namespace

const std::array<Type, 14>& CleanerService::baseCategories() { return kBase; }

CleanerService& CleanerService::shared()
{
    return SharedHolder<CleanerService>::get([] {
        return new CleanerService(Paths::homeDirectory(), QuarantineService::shared(), DefaultFileSystem::shared());
    });
}

CleanerService::CleanerService(std::string home, QuarantineService& store, FileSystemProviding& files,
                               std::string systemRoot)
    : home_(Paths::standardizePath(home)),
      systemRoot_(std::move(systemRoot)),
      store_(store),
      files_(files),
      scanner_(CleanerScanners::scanCategory),
      link_(std::make_shared<Link>())
{
    link_->target = this;
    removalPool_.setMaxThreadCount(1);
    // Quitting never waits for a walk: no further scanner starts and nothing more is published.
    // A cleanup runs on; its result still arrives while the end of the process waits for it.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (scanRun_) *scanRun_->cancelled = true;
        });
}

CleanerService::~CleanerService()
{
    if (scanRun_) *scanRun_->cancelled = true;
    std::lock_guard lock(link_->mutex);
    link_->target = nullptr;
}

void CleanerService::setScanner(Scanner scanner) { scanner_ = std::move(scanner); }

void CleanerService::announceChange() { emit changed(); }

std::vector<uint64_t> CleanerService::itemLists() const
{
    // Empty lists add nothing: a category that ends empty, or leaves the list, costs no new count.
    std::vector<uint64_t> lists;
    lists.reserve(categories_.size());
    for (const CleanerCategoryPtr& c : categories_)
        if (!c->items().empty()) lists.push_back(c->itemsGeneration());
    return lists;
}

const CleanerOverlap::Tally& CleanerService::kept(KeptTotal& total, bool selectedOnly) const
{
    std::vector<uint64_t> lists = itemLists();
    const uint64_t selection = selectedOnly ? CleanerItem::selectionGeneration() : 0;
    if (!total.tally || total.lists != lists || total.selection != selection)
        total = KeptTotal{std::move(lists), selection, tallyOnce(categories_, selectedOnly)};
    return *total.tally;
}

uint64_t CleanerService::totalSize() const { return kept(total_, false).bytes; }
uint64_t CleanerService::selectedSize() const { return kept(selected_, true).bytes; }
// An item listed by two categories (an old download that is also a disk image) is one item.
int64_t CleanerService::selectedCount() const { return kept(selected_, true).paths; }

QString CleanerService::formattedTotalSize() const { return ByteFormatter::format(totalSize()); }
QString CleanerService::formattedSelectedSize() const { return ByteFormatter::format(selectedSize()); }

void CleanerService::keepCategoriesWhere(const std::function<bool(const CleanerCategory&)>& keep)
{
    std::erase_if(categories_, [&](const CleanerCategoryPtr& c) { return !keep(*c); });
    emit categoriesChanged();
}

// --- Scanning ------------------------------------------------------------------------------

void CleanerService::scanAll()
{
    if (isCleaning_) return;
    stopScan();
    isScanning_ = true;
    scanComplete_ = false;
    ActivityTracker::shared().setActive(kActivityTitle);
    categories_.clear();
    emit categoriesChanged();
    Log::info(Log::cleaner(), kScanStartText);
    auto run = std::make_shared<ScanRun>();
    run->generation = ++generation_;
    scanRun_ = run;
    emit changed();
    QMetaObject::invokeMethod(this, [this, run] { beginScan(run); }, Qt::QueuedConnection);
}

void CleanerService::stopScan()
{
    if (scanRun_) {
        *scanRun_->cancelled = true;
        scanRun_.reset();
    }
    isScanning_ = false;
    ActivityTracker::shared().setInactive(kActivityTitle);
    keepCategoriesWhere([](const CleanerCategory& c) { return !c.items().empty(); });
    for (const CleanerCategoryPtr& c : categories_) c->setScanning(false);
    if (!categories_.empty()) scanComplete_ = true;
    Log::notice(Log::cleaner(), kScanStoppedText);
    emit changed();
}

std::vector<Type> CleanerService::detectDeveloperCategories() const
{
    const CleanerPlaces::Counterparts linux = CleanerPlaces::Counterparts::standard();
    const auto inHome = [this](const char* relative) { return home_ + relative; };
    const auto onSystem = [this](const char* absolute) { return systemRoot_ + absolute; };
    std::vector<std::pair<Type, std::vector<std::string>>> rows = {
        {Type::dockerData, {inHome("/Library/Containers/com.docker.docker"), onSystem("/Applications/Docker.app")}},
        {Type::nodeModules, {inHome("/.npm"), onSystem("/usr/local/bin/node"), onSystem("/opt/homebrew/bin/node")}},
        {Type::homebrewCache, {onSystem("/opt/homebrew"), onSystem("/usr/local/Homebrew"), inHome("/Library/Caches/Homebrew")}},
        {Type::vsCodeCache,
         {onSystem("/Applications/Visual Studio Code.app"), inHome("/Library/Application Support/Code"),
          onSystem("/Applications/Cursor.app"), inHome("/Library/Application Support/Cursor")}},
    };
    if (!linux.cacheHome.empty()) rows[2].second.push_back(Paths::join(linux.cacheHome, "Homebrew"));
    if (!linux.configHome.empty())
        for (const char* editor : {"Code", "Cursor"}) rows[3].second.push_back(Paths::join(linux.configHome, editor));

    std::vector<Type> found;
    QStringList names;
    for (const auto& [type, markers] : rows) {
        if (std::any_of(markers.begin(), markers.end(), [](const std::string& p) { return Paths::exists(p); })) {
            found.push_back(type);
            names.append(CleanerCategory::rawValue(type));
        }
    }
    if (!found.empty()) Log::info(Log::cleaner(), kDetectedText.arg(names.join(QStringLiteral(", "))));
    return found;
}

CleanerScanInputs CleanerService::takeInputs() const
{
    std::optional<std::string> location;
    const std::unique_ptr<UserDefaults> capture = [&]() -> std::unique_ptr<UserDefaults> {
        // A settings file too large to be one counts as absent.
        const std::string path = home_ + "/Library/Preferences/" + kScreenCaptureDomain.toStdString() + ".plist";
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && st.st_size > CleanerHelpers::kMaxPropertyListBytes) return nullptr;
        return UserDefaults::foreignDomain(kScreenCaptureDomain, home_);
    }();
    if (capture) {
        if (const std::optional<QString> text = capture->string(kLocationKey))
            location = CleanerPlaces::screenshotFolder(home_, *text);
    }
    return CleanerScanInputs{CleanerPlaces(home_, systemRoot_, location, CleanerPlaces::Counterparts::standard()),
                             Clock::shared().now(), CleanerScanners::clampedAgeDays(AppSettings::shared().oldFileAgeDays()),
                             InstalledAppSource::Roots::standard()};
}

void CleanerService::beginScan(const std::shared_ptr<ScanRun>& run)
{
    if (*run->cancelled) return;
    std::vector<Type> types(kBase.begin(), kBase.end());
    for (Type t : detectDeveloperCategories()) types.push_back(t);
    for (Type t : types) {
        auto category = std::make_shared<CleanerCategory>(t);
        category->setScanning(true);
        categories_.push_back(category);
        run->categories.push_back(category);
        emit categoriesChanged();
    }
    emit changed();

    const CleanerScanInputs inputs = takeInputs();
    places_ = std::make_shared<const CleanerPlaces>(inputs.places);
    runningScans_[run->generation] = run;
    // The worker thread is nobody's to wait for, so the end of the process waits for it: a stopped
    // scan ends with the scanner in hand, and never makes items while the process goes.
    scanWorker_.post([link = link_, generation = run->generation, cancelled = run->cancelled, types, inputs,
                      scanner = scanner_, home = thread(), work = AppLifetime::hold(kScanWorkName)] {
        for (Type t : types) {
            if (*cancelled) break;  // a stopped scan starts no more scanners
            std::vector<CleanerItem::Found> found = scanner(t, inputs);
            if (*cancelled) break;  // nothing of a stopped scan is published
            MadeItems made = makeItems(t, std::move(found), home);
            postToMain(link, [generation, t, made = std::move(made)](CleanerService& s) mutable {
                s.completeCategory(generation, t, std::move(made.items), made.totalSize);
            });
        }
        postToMain(link, [generation](CleanerService& s) { s.endScan(generation); });
    });
}

void CleanerService::completeCategory(uint64_t generation, Type type, std::vector<CleanerItemPtr> items,
                                       uint64_t totalSize)
{
    if (!scanRun_ || scanRun_->generation != generation || *scanRun_->cancelled) return;
    const auto it = std::find_if(categories_.begin(), categories_.end(),
                                 [type](const CleanerCategoryPtr& c) { return c->type() == type; });
    if (it == categories_.end()) return;
    const CleanerCategoryPtr category = *it;

    const size_t counted = items.size();
    std::vector<std::string> excluded;
    for (const QString& entry : AppSettings::shared().excludedPaths()) {
        std::string standardized = Paths::standardizePath(Paths::fromDisplay(entry));
        if (!standardized.empty()) excluded.push_back(std::move(standardized));
    }
    if (!excluded.empty()) {
        std::erase_if(items, [&](const CleanerItemPtr& item) {
            const std::string path = Paths::standardizePath(item->path());
            return std::any_of(excluded.begin(), excluded.end(),
                               [&](const std::string& e) { return Paths::isSameOrBelow(path, e); });
        });
    }
    const size_t count = items.size();
    // The worker's total holds only for the list it counted.
    category->setItems(std::move(items), count == counted ? std::optional<uint64_t>(totalSize) : std::nullopt);
    category->setScanning(false);
    category->setSelected(count > 0 && preselected(type));
    Log::info(Log::cleaner(), kCategoryDoneText.arg(CleanerCategory::rawValue(type))
                                  .arg(count)
                                  .arg(ByteFormatter::format(category->totalSize())));
    emit changed();
}

void CleanerService::endScan(uint64_t generation)
{
    const auto found = runningScans_.find(generation);
    if (found == runningScans_.end()) return;
    const std::shared_ptr<ScanRun> run = found->second;
    runningScans_.erase(found);
    if (run != scanRun_ || *run->cancelled) {
        // A stopped scan's end changes nothing that is published.
        std::vector<CleanerCategoryPtr> kept;
        std::copy_if(run->categories.begin(), run->categories.end(), std::back_inserter(kept),
                     [](const CleanerCategoryPtr& c) { return !c->items().empty(); });
        Log::info(Log::cleaner(), kScanDoneText.arg(kept.size()).arg(ByteFormatter::format(countOnce(kept, false))));
        return;
    }
    scanRun_.reset();
    keepCategoriesWhere([](const CleanerCategory& c) { return !c.items().empty(); });
    isScanning_ = false;
    scanComplete_ = true;
    ActivityTracker::shared().setInactive(kActivityTitle);
    Log::info(Log::cleaner(), kScanDoneText.arg(categories_.size()).arg(ByteFormatter::format(totalSize())));
    emit changed();
}

// --- Cleanup -------------------------------------------------------------------------------

QFuture<CleanerService::CleanResult> CleanerService::cleanSelected() { return startCleanup(false); }

QFuture<CleanerService::CleanResult> CleanerService::cleanSelectedPermanently() { return startCleanup(true); }

QFuture<CleanerService::CleanResult> CleanerService::startCleanup(bool permanent)
{
    if (isCleaning_) {
        QPromise<CleanResult> ignored;
        ignored.start();
        ignored.addResult(CleanResult{});
        ignored.finish();
        return ignored.future();
    }
    isCleaning_ = true;
    emit changed();
    const QString& start = permanent ? kPermanentStartText : kQuarantineStartText;
    Log::info(Log::cleaner(), start.arg(selectedCount()).arg(ByteFormatter::format(selectedSize())));

    cleanup_ = std::make_shared<CleanupRun>();
    cleanup_->permanent = permanent;
    cleanup_->work = AppLifetime::hold(permanent ? kPermanentWorkName : kQuarantineWorkName);
    for (const CleanerCategoryPtr& category : categories_) {
        CleanupRun::Choice choice{category, {}};
        for (const CleanerItemPtr& item : category->items())
            if (item->isSelected()) choice.items.push_back({item, item->path(), item->walked()});
        if (!choice.items.empty()) cleanup_->chosen.push_back(std::move(choice));
    }
    cleanup_->places = places_;
    cleanup_->promise.start();
    QFuture<CleanResult> future = cleanup_->promise.future();
    cleanNextCategory();
    return future;
}

void CleanerService::cleanNextCategory()
{
    CleanupRun& run = *cleanup_;
    if (AppLifetime::stopRequested()) {
        // The process ends: the categories not reached stay as they are.
        size_t left = 0;
        for (; run.next < run.chosen.size(); ++run.next)
            for (const CleanupRun::Chosen& chosen : run.chosen[run.next].items)
                if (run.judged.insert(chosen.path).second && !run.handled.covers(chosen.path)) {
                    run.result.failed.push_back(chosen.path);
                    ++left;
                }
        if (left > 0) Log::notice(Log::cleaner(), kStoppedText.arg(left));
    }
    while (run.next < run.chosen.size()) {
        CleanupRun::Choice& choice = run.chosen[run.next++];
        const CleanerCategoryPtr category = choice.category;
        std::vector<CleanupRun::Chosen> passed;
        std::vector<CleanerItemPtr> repeats;
        for (CleanupRun::Chosen& chosen : choice.items) {
            // Gone with a folder this cleanup already took: nothing to judge, it leaves this list
            // too. Judged before and still there: tried and counted where it was first listed, it
            // stays here unless this step takes it. Otherwise the fixed rules first, as shown and
            // where the item really is, then the category's own places.
            if (run.handled.covers(chosen.path)) {
                passed.push_back(std::move(chosen));
            } else if (!run.judged.insert(chosen.path).second) {
                repeats.push_back(chosen.item);
            } else if (CleanerPlaces::isCleanerSafeWhereItIs(chosen.path) && run.places &&
                       run.places->admits(category->type(), chosen.path)) {
                passed.push_back(std::move(chosen));
            } else {
                Log::notice(Log::cleaner(), kRejectedText.arg(Paths::display(chosen.path)));
                run.result.failed.push_back(chosen.path);
            }
        }
        if (passed.empty()) continue;
        run.category = category;
        run.passed = std::move(passed);
        run.repeats = std::move(repeats);
        run.outcomes.assign(run.passed.size(), CleanupRun::Outcome::pending);
        if (run.permanent) removalStep();
        else quarantineStep();
        return;
    }
    finishCleanup();
}

void CleanerService::quarantineStep()
{
    CleanupRun& run = *cleanup_;
    std::vector<QuarantineService::WalkedUnit> items;
    for (size_t i = 0; i < run.passed.size(); ++i) {
        const CleanupRun::Chosen& chosen = run.passed[i];
        if (run.handled.covers(chosen.path)) {
            run.outcomes[i] = CleanupRun::Outcome::handled;  // gone with a folder this cleanup already took
        } else if (!chosen.walked) {
            // The scan could not read it: nothing to hold it against.
            if (somethingAt(chosen.path)) Log::notice(Log::cleaner(), kChangedText.arg(Paths::display(chosen.path)));
            run.outcomes[i] = CleanupRun::Outcome::stayed;
        } else {
            // A Trash item and its info file go as one: only an item whose info followed is handled.
            items.push_back(unitOf(*run.places, run.category->type(), *chosen.walked));
        }
    }
    if (items.empty()) {
        settleQuarantine({});
        return;
    }
    MainThread::whenFinished(store_.quarantineWalked(std::move(items), run.category->name()), this,
                             [this](const QuarantineService::QuarantineResult& r) { settleQuarantine(r); });
}

void CleanerService::settleQuarantine(const QuarantineService::QuarantineResult& r)
{
    CleanupRun& run = *cleanup_;
    run.result.cleaned += r.moved;
    run.result.freedBytes += r.size;
    for (const std::string& path : r.movedPaths) run.handled.add(path, 0);
    for (size_t i = 0; i < run.passed.size(); ++i) {
        if (run.outcomes[i] != CleanupRun::Outcome::pending) continue;
        const std::string& path = run.passed[i].path;
        // Also an item that went inside a folder moved in the same call.
        if (run.handled.covers(path)) {
            run.outcomes[i] = CleanupRun::Outcome::handled;
            continue;
        }
        if (r.changedPaths.contains(path) && somethingAt(path))
            Log::notice(Log::cleaner(), kChangedText.arg(Paths::display(path)));
        run.outcomes[i] = CleanupRun::Outcome::stayed;
    }
    finishStep();
}

void CleanerService::removalStep()
{
    CleanupRun& run = *cleanup_;
    struct Job {
        std::string path;
        std::optional<WalkedItem> walked;
        std::optional<WalkedItem> info;  // of a freedesktop Trash item: removed right after it
    };
    std::vector<Job> jobs;
    for (const CleanupRun::Chosen& chosen : run.passed) {
        std::optional<WalkedItem> info;
        if (chosen.walked) info = unitOf(*run.places, run.category->type(), *chosen.walked).companion;
        jobs.push_back({chosen.path, chosen.walked, std::move(info)});
    }
    removalPool_.start([link = link_, jobs = std::move(jobs), handledBefore = run.handled, files = &files_] {
        // One record for the whole step, written before the first item is renamed away: a kill
        // anywhere leaves nothing the next start cannot finish. An info file is paired with its item.
        std::vector<RecoveryRecord::Entry> entries;
        std::vector<std::pair<long, long>> entryOf(jobs.size(), {-1, -1});
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!jobs[i].walked) continue;
            entryOf[i].first = static_cast<long>(entries.size());
            entries.push_back(RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, *jobs[i].walked));
            if (!jobs[i].info) continue;
            entryOf[i].second = static_cast<long>(entries.size());
            entries.push_back(RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, *jobs[i].info));
            entries.back().pairedWith = entryOf[i].first;
        }
        RecoveryRecord record(std::move(entries));
        CleanerOverlap::HandledPaths handled = handledBefore;
        std::vector<Removal> done(jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i) {
            const Job& job = jobs[i];
            if (handled.covers(job.path)) {
                done[i].outcome = Removal::Outcome::covered;
                continue;
            }
            // Cut off between two items when the process ends: the rest stay where they are.
            if (AppLifetime::stopRequested()) {
                done[i].outcome = Removal::Outcome::notReached;
                continue;
            }
            // Without what the scan saw there is nothing to hold the entry against.
            const FileOperations::MoveResult r =
                job.walked ? files->removeWalked(*job.walked, record.slot(static_cast<size_t>(entryOf[i].first)))
                           : FileOperations::MoveResult{FileOperations::MoveStatus::changed, {}};
            if (r.status == FileOperations::MoveStatus::moved) {
                done[i].outcome = Removal::Outcome::removed;
                handled.add(job.path, 0);
                if (!job.info) continue;
                // The item counts only once its info file is gone too (or was gone already).
                const FileOperations::MoveResult info = files->removeWalked(*job.info, record.slot(static_cast<size_t>(entryOf[i].second)));
                if (info.status == FileOperations::MoveStatus::failed ||
                    (info.status == FileOperations::MoveStatus::changed && somethingAt(job.info->path)))
                    done[i] = {Removal::Outcome::infoStayed, kDeleteFailedText.arg(Paths::display(job.info->path), info.error)};
            } else if (r.status != FileOperations::MoveStatus::changed) {
                done[i] = {Removal::Outcome::failed, r.error};
            } else if (somethingAt(job.path)) {
                done[i].outcome = Removal::Outcome::changed;
            } else {
                done[i] = {Removal::Outcome::failed, FileOperations::errnoText(ENOENT)};
            }
        }
        postToMain(link, [done = std::move(done)](CleanerService& s) { s.settleRemoval(done); });
    });
}

void CleanerService::settleRemoval(const std::vector<Removal>& done)
{
    CleanupRun& run = *cleanup_;
    size_t notReached = 0;
    for (size_t i = 0; i < run.passed.size(); ++i) {
        const CleanerItemPtr& item = run.passed[i].item;
        switch (done[i].outcome) {
        case Removal::Outcome::covered: run.outcomes[i] = CleanupRun::Outcome::handled; break;
        case Removal::Outcome::removed: {
            // An outer folder removed after items inside it frees only what they did not.
            const uint64_t inside = run.handled.bytesBelow(item->path());
            run.result.freedBytes += item->size() > inside ? item->size() - inside : 0;
            run.result.cleaned += 1;
            run.handled.add(item->path(), item->size());
            run.outcomes[i] = CleanupRun::Outcome::handled;
            break;
        }
        case Removal::Outcome::changed:
            Log::notice(Log::cleaner(), kChangedText.arg(item->displayPath()));
            run.outcomes[i] = CleanupRun::Outcome::stayed;
            break;
        case Removal::Outcome::failed:
            Log::error(Log::cleaner(), kDeleteFailedText.arg(item->displayPath(), done[i].error));
            run.outcomes[i] = CleanupRun::Outcome::stayed;
            break;
        case Removal::Outcome::infoStayed:
            // The item is gone but its Trash entry is not: not cleaned.
            Log::error(Log::cleaner(), done[i].error);
            run.handled.add(item->path(), 0);
            run.outcomes[i] = CleanupRun::Outcome::stayed;
            break;
        case Removal::Outcome::notReached:
            ++notReached;
            run.outcomes[i] = CleanupRun::Outcome::stayed;
            break;
        }
    }
    if (notReached > 0) Log::notice(Log::cleaner(), kStoppedText.arg(notReached));
    finishStep();
}

void CleanerService::finishStep()
{
    CleanupRun& run = *cleanup_;
    QSet<const CleanerItem*> gone;
    for (size_t i = 0; i < run.passed.size(); ++i) {
        const CleanupRun::Chosen& chosen = run.passed[i];
        if (run.outcomes[i] != CleanupRun::Outcome::handled) {
            run.result.failed.push_back(chosen.path);
            continue;
        }
        gone.insert(chosen.item.get());
    }
    for (const CleanerItemPtr& item : run.repeats)
        if (run.handled.covers(item->path())) gone.insert(item.get());
    if (!gone.isEmpty()) {
        std::vector<CleanerItemPtr> remaining;
        for (const CleanerItemPtr& item : run.category->items())
            if (!gone.contains(item.get())) remaining.push_back(item);
        run.category->setItems(std::move(remaining));
        emit changed();
    }
    run.category.reset();
    run.passed.clear();
    run.repeats.clear();
    cleanNextCategory();
}

void CleanerService::finishCleanup()
{
    const std::shared_ptr<CleanupRun> run = std::move(cleanup_);
    keepCategoriesWhere([](const CleanerCategory& c) { return !c.items().empty() || c.isScanning(); });
    isCleaning_ = false;
    const CleanResult& r = run->result;
    const QString& done = run->permanent ? kPermanentDoneText : kQuarantineDoneText;
    Log::info(Log::cleaner(), done.arg(r.cleaned).arg(ByteFormatter::format(r.freedBytes)).arg(r.failed.size()));
    emit changed();
    run->promise.addResult(r);
    run->promise.finish();
    run->work.release();
}
