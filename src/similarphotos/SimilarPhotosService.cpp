/*
 * Finds groups of visually similar images in user folders and hands chosen copies to the
 * quarantine. scan resets the state on the main thread and starts one background thread. That
 * thread lists the images (enumerateImages), prints their features on several workers, clusters
 * them (groupBySimilarity) and posts the result back. publish then sorts the groups by wasted
 * space and emits changed and groupsPublished. deleteSelected sends copies from the current groups
 * to QuarantineService; when that finishes, it drops the moved photos from groups_ and reports any
 * that stayed. stop_ is the flag the scan thread and its workers poll, and stopScanning sets it
 * and joins.
 */
#include "similarphotos/SimilarPhotosService.h"

#include "foundation/ActivityTracker.h"
#include "foundation/AppLifetime.h"
#include "foundation/AppSettings.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "duplicates/DuplicateService.h"
#include "platform/LinuxPlaces.h"
#include "platform/ImageDescriptorPrinter.h"
#include "platform/ImageSource.h"
#include "quarantine/QuarantineService.h"
#include "scan/UserFolderWalk.h"
#include "similarphotos/FeaturePrintCache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

namespace {
// The print workers share the cores with the window; a little nicer than it, so it keeps drawing.
constexpr int kWorkerNiceness = 5;

// setpriority with a thread id renices only the calling thread on Linux, so the scan thread and
// each print worker call this themselves.
void runNicer() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kWorkerNiceness); }

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The folder is standardized once and compared with exclusions that enumerateImages already
// standardized, so an excluded folder also covers everything below it.
bool isExcluded(const std::string& folder, const std::vector<std::string>& excluded)
{
    if (excluded.empty()) return false;
    const std::string standardized = Paths::standardizePath(folder);
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& e) { return Paths::isSameOrBelow(standardized, e); });
}
}  // namespace

// --- Records ---------------------------------------------------------------------------------

QString SimilarPhoto::resolutionLabel() const
{
    // Integer division truncates: 12,345,678 pixels gives "12 MP", 850,000 gives "850K px", and a
    // count below 1 gives an empty label.
    if (pixelCount < 1) return {};
    if (pixelCount >= 1'000'000) return QStringLiteral("%1 MP").arg(pixelCount / 1'000'000);
    return QStringLiteral("%1K px").arg(pixelCount / 1'000);
}

WalkedItem SimilarPhoto::walked() const
{
    // Rebuilds the walk's view of the file, with the identity of its root and of the file itself,
    // for the quarantine to check against.
    return WalkedItem::regularFile(path, root, {rootDevice, rootStableId}, rootInode, identity);
}

uint64_t SimilarPhotoGroup::wastedSpace() const
{
    // Index 0 is skipped because groups are ordered best first and that photo is the one kept;
    // only the other copies count as wasted.
    uint64_t sum = 0;
    for (size_t i = 1; i < photos.size(); ++i) sum += photos[i].size;
    return sum;
}

// --- Sensitivities -------------------------------------------------------------------------

QString SimilarPhotosService::rawValue(Sensitivity sensitivity)
{
    switch (sensitivity) {
    case Sensitivity::strict: return QStringLiteral("Near-identical");
    case Sensitivity::balanced: return QStringLiteral("Similar");
    case Sensitivity::loose: return QStringLiteral("Loosely similar");
    }
    return {};
}

std::optional<SimilarPhotosService::Sensitivity> SimilarPhotosService::sensitivityFromRawValue(const QString& text)
{
    // Matches against the display strings above; unknown text gives nullopt rather than a default.
    for (Sensitivity s : allSensitivities())
        if (rawValue(s) == text) return s;
    return std::nullopt;
}

float SimilarPhotosService::threshold(Sensitivity sensitivity)
{
    switch (sensitivity) {
    case Sensitivity::strict: return 0.18f;
    case Sensitivity::balanced: return 0.32f;
    case Sensitivity::loose: return 0.5f;
    }
    // A value outside the three cases gets the same threshold as balanced.
    return 0.32f;
}

const std::array<SimilarPhotosService::Sensitivity, 3>& SimilarPhotosService::allSensitivities()
{
    static const std::array<Sensitivity, 3> all = {Sensitivity::strict, Sensitivity::balanced, Sensitivity::loose};
    return all;
}

const std::set<std::string>& SimilarPhotosService::imageExtensions()
{
    // Compared with the lowercased text after the last dot, so "IMG.JPG" qualifies and a name
    // without a dot never does.
    static const std::set<std::string> set = {"jpg", "jpeg", "png", "heic", "heif", "tiff", "tif", "gif", "bmp", "webp"};
    return set;
}

// --- Life --------------------------------------------------------------------------------------

SimilarPhotosService& SimilarPhotosService::shared()
{
    return SharedHolder<SimilarPhotosService>::get([] {
        // Built on first use; the constructor takes the quarantine and the printer as arguments,
        // so another instance can be given a different printer.
        return new SimilarPhotosService(QuarantineService::shared(), std::make_shared<ImageDescriptorPrinter>());
    });
}

SimilarPhotosService::SimilarPhotosService(QuarantineService& quarantine, std::shared_ptr<const FeaturePrinter> printer,
                                           int printThreads)
    : quarantine_(quarantine), printer_(std::move(printer)),
      printThreads_(printThreads > 0 ? printThreads : std::max(1, QThread::idealThreadCount()))
{
    // Quitting mid-scan: the workers stop after their current picture, while the image readers
    // still exist.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SimilarPhotosService::stopScanning);
}

SimilarPhotosService::~SimilarPhotosService() { stopScanning(); }

void SimilarPhotosService::stopScanning()
{
    // The walk, each print worker (before each photo) and the scan thread (before it publishes)
    // all poll this flag; the join blocks the caller until the scan thread has returned.
    stop_ = true;
    if (scanThread_.joinable()) scanThread_.join();
}

// --- Scan ----------------------------------------------------------------------------------

std::vector<std::string> SimilarPhotosService::defaultScanPaths()
{
    const std::string home = Paths::homeDirectory();
    std::vector<std::string> roots;
    // Drops exact repeats of a path string only; different paths to the same folder are caught
    // later by enumerateImages' device and inode set.
    auto add = [&](const std::string& path) {
        if (std::find(roots.begin(), roots.end(), path) == roots.end()) roots.push_back(path);
    };
    for (const char* name : {"Pictures", "Downloads", "Desktop", "Documents"}) {
        add(Paths::join(home, name));
        for (const std::string& counterpart : LinuxPlaces::counterparts(name)) add(counterpart);
    }
    return roots;
}

std::vector<SimilarPhoto> SimilarPhotosService::enumerateImages(const std::vector<std::string>& roots, const QStringList& excludedList,
                                                                uint64_t minSize, const std::atomic<bool>* stop)
{
    std::vector<std::string> excluded;
    // Exclusions arrive in display form and are converted and standardized once here, so
    // isExcluded compares like with like.
    for (const QString& e : excludedList) excluded.push_back(Paths::standardizePath(Paths::fromDisplay(e)));
    const auto& extensions = imageExtensions();
    std::vector<SimilarPhoto> photos;
    // A folder reached again (overlapping roots, a root that links into another) lists nothing new.
    std::set<std::pair<dev_t, ino_t>> folders;
    for (const std::string& root : roots) {
        // Checked between roots; within a root the walk itself receives the same flag.
        if (stop && *stop) break;
        UserFolderWalk walk(root, UserFolderWalk::Options{stop, {}});
        // A root is skipped when it cannot be opened, is excluded, or its device and inode were
        // already seen, which is when emplace returns false for second.
        if (!walk.isOpen() || isExcluded(root, excluded) ||
            !folders.emplace(walk.rootStatus().st_dev, walk.rootStatus().st_ino).second)
            continue;
        walk.run([&](const UserFolderWalk::Entry& e) {
            const std::string name(e.name);
            if (e.isFolder()) {
                // Returning false for a folder keeps the walk out of it, so hidden folders,
                // protected bundles and excluded folders are skipped with all their contents.
                if (name.starts_with('.') || DuplicateService::isProtectedBundle(name) || isExcluded(walk.pathOf(e), excluded))
                    return false;
                // The walk enters a folder only the first time its device and inode appear, so
                // links back into visited folders add nothing.
                return folders.emplace(e.st.st_dev, e.st.st_ino).second;
            }
            if (!e.isRegularFile() || name.starts_with('.')) return false;
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos || !extensions.count(lowered(name.substr(dot + 1)))) return false;
            // Files smaller than minSize are left out before any record is built.
            if (static_cast<uint64_t>(e.st.st_size) < minSize) return false;
            SimilarPhoto photo;
            photo.id = QUuid::createUuid();
            photo.path = walk.pathOf(e);
            photo.name = name;
            photo.size = static_cast<uint64_t>(e.st.st_size);
            // Only whole seconds of the modification time are kept; with the size, it goes to the
            // print cache lookup.
            photo.modDate = static_cast<int64_t>(e.st.st_mtim.tv_sec);
            photo.root = walk.root();
            photo.rootDevice = walk.rootStatus().st_dev;
            photo.rootStableId = walk.rootStableId();
            photo.rootInode = walk.rootStatus().st_ino;
            // The identity comes from the same stat as the size and time, so later reads can be
            // checked against the file as it was listed.
            photo.identity = FileIdentity::of(e.st);
            photos.push_back(std::move(photo));
            return false;
        });
    }
    return photos;
}

void SimilarPhotosService::orderBestFirst(std::vector<SimilarPhoto>& photos)
{
    // Best first: more pixels, then a larger file, then a newer one. For example, two 12 MP photos
    // of 3 MB and 4 MB put the 4 MB one first. stable_sort keeps walk order for full ties.
    // pixelCount is only filled in by the print pass, so this must run after it.
    std::stable_sort(photos.begin(), photos.end(), [](const SimilarPhoto& a, const SimilarPhoto& b) {
        if (a.pixelCount != b.pixelCount) return a.pixelCount > b.pixelCount;
        if (a.size != b.size) return a.size > b.size;
        return a.modDate > b.modDate;
    });
}

SimilarPhotosService::Grouping SimilarPhotosService::groupBySimilarity(std::vector<SimilarPhoto> photos, float threshold,
                                                                       const FeaturePrinter& printer,
                                                                       const std::function<void(int64_t, int64_t)>& progress,
                                                                       int threads, const std::atomic<bool>* stop)
{
    const int64_t n = static_cast<int64_t>(photos.size());
    // Fewer than two photos cannot form a group, so an empty Grouping is returned without printing
    // anything.
    if (n < 2) return {};
    const int64_t revision = printer.revision();

    // Print pass: each worker takes the next photo; the lock guards only the slots and counters.
    struct Box {
        std::vector<std::optional<FeaturePrint>> prints;
        int64_t done = 0;
        int64_t reused = 0;
        std::mutex lock;
    } box;
    box.prints.resize(static_cast<size_t>(n));
    std::atomic<int64_t> next{0};
    auto work = [&] {
        runNicer();
        // The atomic increment hands each index to exactly one worker, so each photo is written by
        // one thread only; a worker leaves when it draws an index of n or more.
        for (int64_t i; (i = next++) < n;) {
            if (stop && *stop) return;
            SimilarPhoto& photo = photos[static_cast<size_t>(i)];
            // Read only while each file is still the one the walk listed.
            photo.pixelCount = ImageSource::pixelCount(photo.path, &photo.identity);
            auto lookup = FeaturePrintCache::cachedFeaturePrint(photo.path, photo.size, photo.modDate, revision, printer, &photo.identity);
            int64_t done;
            {
                std::lock_guard guard(box.lock);
                // A lookup without a print leaves the slot empty, and clustering later skips that
                // photo.
                box.prints[static_cast<size_t>(i)] = std::move(lookup.print);
                if (lookup.fromCache) ++box.reused;
                done = ++box.done;
            }
            // Called from worker threads outside the lock, every kProgressStep photos and once at
            // the last.
            if (progress && (done % kProgressStep == 0 || done == n)) progress(done, n);
        }
    };
    std::vector<std::thread> workers;
    // Clamped to between 1 and n: 8 threads with 3 photos start 3 workers.
    const int count = static_cast<int>(std::min<int64_t>(std::max(1, threads), n));
    for (int t = 0; t < count; ++t) workers.emplace_back(work);
    for (std::thread& w : workers) w.join();
    // Checked only after every worker has joined, so no thread still touches photos when the empty
    // result is returned.
    if (stop && *stop) return {};

    // Clustering, in walk order: each photo joins the first group whose leader is within the
    // threshold; only leaders' prints stay in memory.
    struct Cluster {
        FeaturePrint leader;
        std::vector<SimilarPhoto> members;
    };
    std::vector<Cluster> clusters;
    // A single greedy pass: each photo is compared only with cluster leaders, never with later
    // members, so walk order decides which photo leads a cluster. A nullopt from isWithin counts
    // as not within.
    for (int64_t i = 0; i < n; ++i) {
        auto& slot = box.prints[static_cast<size_t>(i)];
        if (!slot) continue;
        bool placed = false;
        for (Cluster& c : clusters) {
            const std::optional<bool> within = printer.isWithin(c.leader, *slot, threshold);
            if (within && *within) {
                c.members.push_back(std::move(photos[static_cast<size_t>(i)]));
                placed = true;
                break;
            }
        }
        // The new cluster takes the print as its leader; resetting the slot frees non-leader
        // prints at once.
        if (!placed) clusters.push_back({std::move(*slot), {std::move(photos[static_cast<size_t>(i)])}});
        slot.reset();
    }
    Grouping result;
    result.reused = box.reused;
    for (Cluster& c : clusters) {
        // Single photos are dropped; orderBestFirst makes index 0 the keeper that wastedSpace and
        // deleteSelected skip.
        if (c.members.size() < 2) continue;
        orderBestFirst(c.members);
        result.groups.push_back({QUuid::createUuid(), std::move(c.members)});
    }
    return result;
}

void SimilarPhotosService::scan(Sensitivity sensitivity, std::optional<std::vector<std::string>> roots)
{
    scan(threshold(sensitivity), std::move(roots));
}

void SimilarPhotosService::scan(float threshold, std::optional<std::vector<std::string>> roots)
{
    // A request while a scan runs is ignored, not queued.
    if (scanning_) return;
    if (scanThread_.joinable()) scanThread_.join();  // the last scan's thread has already published
    scanning_ = true;
    // The state is reset and changed emitted before the thread starts, so views show the finding
    // text and no old groups at once.
    ActivityTracker::shared().setActive(kTitle);
    scanProgress_ = kFindingText;
    groups_.clear();
    totalWasted_ = 0;
    emit changed();

    // Given roots replace the defaults entirely; an empty list scans nothing.
    const std::vector<std::string> paths = roots ? std::move(*roots) : defaultScanPaths();
    const QStringList excluded = AppSettings::shared().excludedPaths();
    const auto start = std::chrono::steady_clock::now();
    // The texts and the result are posted in turn from the scan's thread, so they arrive in this order.
    const QPointer<SimilarPhotosService> guard(this);
    // Progress texts are posted to the main thread, and one arriving after the service is gone is
    // dropped by the QPointer check.
    const auto progress = [guard](QString text) {
        MainThread::post([guard, text = std::move(text)] { if (guard) guard->setProgress(text); });
    };
    const MainThread::Handoff<std::vector<SimilarPhotoGroup>, double, int64_t, int64_t> published(
        this, [this](std::vector<SimilarPhotoGroup> groups, double elapsed, int64_t reused, int64_t analyzed) {
            publish(std::move(groups), elapsed, reused, analyzed);
        });
    scanThread_ = std::thread([this, paths, excluded, threshold, start, progress, published] {
        runNicer();
        std::vector<SimilarPhoto> images = enumerateImages(paths, excluded, kMinFileSize, &stop_);
        const int64_t analyzed = static_cast<int64_t>(images.size());
        progress(kAnalyzingFormat.arg(analyzed));
        Grouping grouping = groupBySimilarity(
            std::move(images), threshold, *printer_,
            [&progress](int64_t done, int64_t total) { progress(kProgressFormat.arg(done).arg(total)); }, printThreads_,
            &stop_);
        // A stopped scan posts no result and leaves the cache as it is.
        if (stop_) return;
        // The cache is pruned only after a complete scan.
        FeaturePrintCache::prune(FeaturePrintCache::kPruneLimit);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        published(std::move(grouping.groups), elapsed, grouping.reused, analyzed);
    });
}

void SimilarPhotosService::setProgress(const QString& text)
{
    // A text arriving once publish has cleared scanning_ is ignored, and a repeat of the current
    // text emits nothing.
    if (!scanning_ || text == scanProgress_) return;
    scanProgress_ = text;
    emit changed();
}

void SimilarPhotosService::recomputeTotal()
{
    totalWasted_ = 0;
    for (const SimilarPhotoGroup& g : groups_) totalWasted_ += g.wastedSpace();
}

void SimilarPhotosService::publish(std::vector<SimilarPhotoGroup> groups, double elapsed, int64_t reused, int64_t analyzed)
{
    // The group wasting the most comes first; the stable sort keeps clustering order among equal
    // amounts.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const SimilarPhotoGroup& a, const SimilarPhotoGroup& b) { return a.wastedSpace() > b.wastedSpace(); });
    groups_ = std::move(groups);
    recomputeTotal();
    scanTime_ = elapsed;
    lastScanReused_ = reused;
    lastScanAnalyzed_ = analyzed;
    // All state is settled before the signals, so listeners read the finished scan; changed comes
    // before groupsPublished.
    scanProgress_.clear();
    scanning_ = false;
    ActivityTracker::shared().setInactive(kTitle);
    emit changed();
    emit groupsPublished();
}

// --- Removal -------------------------------------------------------------------------------

QFuture<void> SimilarPhotosService::deleteSelected(std::set<std::string> paths)
{
    // A new removal clears the notice left by the previous one.
    if (removalNotice_) {
        removalNotice_.reset();
        emit changed();
    }
    // Only copies: never a group's best photo, never a path no group holds now; each as the walk saw it.
    std::vector<WalkedItem> handed;
    // Example: a group of best a, then b and c, with paths {a, c}, hands over only c; index 0 is
    // never handed.
    for (const SimilarPhotoGroup& g : groups_)
        for (size_t i = 1; i < g.photos.size(); ++i)
            if (paths.count(g.photos[i].path)) handed.push_back(g.photos[i].walked());
    // With nothing eligible, an already finished future is returned, the quarantine is not called
    // and the groups stay as they are.
    if (handed.empty()) return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> settled = promise->future();
    // The end of the process waits until the groups have taken the result.
    const auto settle = [this, handed, promise, work = AppLifetime::hold(kRemovalWorkName)](
                            const QuarantineService::QuarantineResult& result) {
        std::vector<SimilarPhotoGroup> kept;
        for (SimilarPhotoGroup& g : groups_) {
            // Moved photos leave every group; a group left with fewer than two photos is dropped,
            // so a group of three with two moved disappears.
            std::erase_if(g.photos, [&](const SimilarPhoto& p) { return result.movedPaths.count(p.path) > 0; });
            if (g.photos.size() >= 2) kept.push_back(std::move(g));
        }
        groups_ = std::move(kept);
        recomputeTotal();
        const auto stayed =
            std::count_if(handed.begin(), handed.end(), [&](const WalkedItem& item) { return !result.movedPaths.count(item.path); });
        if (stayed > 0) removalNotice_ = kNotMovedFormat.arg(stayed);
        emit changed();
        emit groupsPublished();
        // The future finishes only after groups_ and the signals are updated, so a caller waiting
        // on it sees the new groups.
        promise->finish();
    };
    MainThread::whenFinished(quarantine_.quarantineWalked(handed, kTitle), this, settle);
    return settled;
}
