/*
 * Measures the root file system and a fixed table of home folders for the disk-health screen.
 * refresh() first reads total and free space on the main thread. It then runs the storage report
 * in the background, applies it on the main thread, and afterwards starts one background
 * measurement per folder. Each result is posted back and dropped unless its generation is still
 * current, so a newer refresh silences older work. When the last folder reports, the list is
 * sorted by size, the refresh time is stamped and the queued callbacks are run. Sizes come from a
 * parallel FolderWalk that sums regular files on the starting folder's device and follows no link.
 */
#include "foundation/DiskHealthService.h"

#include "foundation/Clock.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/FileSystemSpace.h"
#include "platform/LinuxPlaces.h"
#include "platform/StorageReport.h"
#include "scan/FolderWalk.h"

#include <QThreadPool>
#include <algorithm>
#include <iterator>
#include <dirent.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <span>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FolderSpec {
    const char* name;
    const char* path;  // below home unless absolute
    const char* icon;
};

// This fixed table sets which rows the screen shows, and its length also sizes the work pool.
constexpr FolderSpec kFolders[] = {
    {"Applications", "/Applications", "app.fill"},
    {"Downloads", "Downloads", "arrow.down.circle.fill"},
    {"Documents", "Documents", "doc.text.fill"},
    {"Desktop", "Desktop", "menubar.dock.rectangle"},
    {"Pictures", "Pictures", "photo.fill"},
    {"Movies", "Movies", "film.fill"},
    {"Music", "Music", "music.note"},
    {"Developer", "Developer", "hammer.fill"},
    {"Library/Caches", "Library/Caches", "archivebox.fill"},
};

// The place and those of its counterparts that exist, each byte once: a folder equal to one
// already taken or inside it adds nothing, and one that holds taken ones stands for them.
std::vector<std::string> measuredFolders(const std::string& place, const std::vector<std::string>& counterparts)
{
    // For place /h/M with counterparts /h/V and then /h/V/x, /h/V is kept beside /h/M and /h/V/x
    // is skipped because it is below /h/V. A later counterpart /h would then remove both earlier
    // folders and stand alone.
    std::vector<std::string> out = {place};
    for (const std::string& counterpart : counterparts) {
        if (std::any_of(out.begin(), out.end(), [&](const std::string& f) { return Paths::isSameOrBelow(counterpart, f); }))
            continue;
        std::erase_if(out, [&](const std::string& f) { return Paths::isSameOrBelow(f, counterpart); });
        out.push_back(counterpart);
    }
    return out;
}

// A counterpart that is a link (~/Videos or ~/.cache kept on another disk) stands for where it
// leads: the folder walk follows no link, so the link itself would measure nothing. Resolved here,
// once, when the table is made.
std::vector<std::string> followedOnce(std::vector<std::string> counterparts)
{
    for (std::string& counterpart : counterparts) {
        struct stat st {};
        // lstat is used so the link itself is seen. A counterpart that is not a link or cannot be
        // read stays as given, and so does a link whose resolution comes back empty.
        if (::lstat(counterpart.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
        if (std::string target = Paths::resolved(counterpart); !target.empty()) counterpart = std::move(target);
    }
    return counterparts;
}

}  // namespace

std::vector<DiskHealthService::FolderInfo> DiskHealthService::folderList()
{
    // Trailing slashes are trimmed so the join below puts in exactly one slash; a home of "/"
    // becomes empty and gives "/Downloads".
    std::string home = Paths::homeDirectory();
    while (!home.empty() && home.back() == '/') home.pop_back();
    std::vector<DiskHealthService::FolderInfo> list;
    for (const FolderSpec& spec : kFolders) {
        const std::string place = spec.path[0] == '/' ? std::string(spec.path) : home + "/" + spec.path;
        std::vector<std::string> counterparts = LinuxPlaces::counterparts(place);
        // Counterparts that do not exist are dropped before both the reveal path and the measured
        // set are chosen.
        std::erase_if(counterparts, [](const std::string& c) { return !Paths::exists(c); });
        // The reveal opens the place itself, or where its contents are on Linux.
        std::string path = Paths::exists(place) || counterparts.empty() ? place : counterparts.front();
        // Each call makes fresh ids, and every size starts at 0 until its measurement reports.
        list.push_back({QUuid::createUuid(), QString::fromUtf8(spec.name), std::move(path), QString::fromUtf8(spec.icon),
                        0, measuredFolders(place, followedOnce(std::move(counterparts)))});
    }
    return list;
}

namespace {

// Never destroyed (AppLifetime.h): a folder walk may outlive the service.
QThreadPool& workPool()
{
    // The pool is created once on first use and never deleted. It has one thread per folder plus
    // one more, so a refresh's folder measurements can all run at once.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(static_cast<int>(std::size(kFolders)) + 1);
        return p;
    }();
    return *pool;
}

// Hands a result from a worker to the main thread; dropped when the service is gone by then.
template <class Apply>
void postToMain(QPointer<DiskHealthService> guard, Apply apply)
{
    MainThread::post([guard, apply = std::move(apply)]() mutable { if (guard) apply(*guard); });
}

std::optional<DiskHealthService::SpaceFigures> statFileSystem(const std::string& path)
{
    // A failed query gives nullopt. Otherwise total and free pass on as they are, and
    // refreshFreeSpace keeps the old value for either one that is absent.
    const std::optional<FileSystemSpace> space = FileSystemSpace::of(path);
    if (!space) return std::nullopt;
    return DiskHealthService::SpaceFigures{space->total(), space->free};
}

// One folder of the walk. Its descriptor may be closed while deeper folders are open, to keep the
// count of descriptors bounded however deep the tree goes; it is reopened through ".." and
// checked against the identity recorded here.
// Sums the regular files below a folder on one device; the walk's threads each keep their own sum.
class FolderSizeVisitor final : public FolderWalk::Visitor {
public:
    FolderSizeVisitor(dev_t device, unsigned threads) : device_(device), sums_(threads) {}

    // Runs on the walk thread given by reader.thread() for each listed folder. It adds the sizes
    // of regular files to that thread's own sum and hands each subfolder on the same device back
    // to the walk.
    void read(FolderWalk::Reader& reader, int fd, uint64_t, std::span<const FolderWalk::Entry> entries) override
    {
        uint64_t& sum = sums_[reader.thread()].value;
        for (const FolderWalk::Entry& e : entries) {
            // Entries of any other known type, such as links, devices or sockets, are skipped
            // without a stat; an entry of unknown type is resolved with fstatat.
            if (e.type != DT_UNKNOWN && e.type != DT_REG && e.type != DT_DIR) continue;
            if (e.type != DT_DIR) {
                struct stat st {};
                if (::fstatat(fd, e.name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISREG(st.st_mode)) sum += static_cast<uint64_t>(st.st_size);
                // An entry listed with an unknown type that turns out to be a folder falls through
                // here to be opened.
                if (!S_ISDIR(st.st_mode)) continue;
            }
            // O_NOFOLLOW refuses a link that took the folder's place after it was listed. A failed
            // open skips that subtree and leaves the sum short rather than failing the
            // measurement.
            const int sub = ::openat(fd, e.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            struct stat st {};
            // Checked on the open folder: a mount may have appeared since it was listed.
            if (::fstat(sub, &st) != 0 || st.st_dev != device_ || reader.isOwnAncestry(st)) {
                ::close(sub);
                continue;
            }
            // The device and inode read from the open descriptor are what the walk records as this
            // folder's identity.
            reader.descend(sub, st.st_dev, st.st_ino, std::string_view(e.name, e.length), 0);
        }
    }
    // Nothing is needed per finished folder, because total() is read after the walk returns.
    void finished(unsigned, uint64_t) override {}

    // Meaningful only once the walk has finished; it adds up the per-thread sums.
    uint64_t total() const
    {
        uint64_t total = 0;
        for (const Sum& s : sums_) total += s.value;
        return total;
    }

private:
    // Each slot is padded to 64 bytes so that threads adding to neighbouring sums do not share a
    // cache line.
    struct alignas(64) Sum {
        uint64_t value = 0;
    };
    const dev_t device_;
    std::vector<Sum> sums_;
};

}  // namespace

DiskHealthService& DiskHealthService::shared()
{
    // The service is created once, through SharedHolder, on first use.
    return SharedHolder<DiskHealthService>::get([] { return new DiskHealthService; });
}

DiskHealthService::DiskHealthService() : sources_(defaultSources())
{
    // The refresh is queued onto the service's thread instead of running inside the notification.
    NotificationCenter::shared().observe(Notifications::diskSpaceChanged, this, [this] {
        QMetaObject::invokeMethod(this, [this] { refreshFreeSpace(); }, Qt::QueuedConnection);
    });
}

DiskHealthService::~DiskHealthService() = default;

DiskHealthService::Sources DiskHealthService::defaultSources()
{
    // The default sources are file-system figures for a path, the root drive's storage report,
    // calculateFolderSize, and tasks started on the work pool.
    return {statFileSystem, [] { return std::optional<std::string>(StorageReport::forRootDrive()); },
            calculateFolderSize, [](std::function<void()> task) {
                workPool().start([task = std::move(task)] {
                    // Nine walks at once must not take the processor from the window they report to.
                    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
                    task();
                });
            }};
}

uint64_t DiskHealthService::usedDiskSpace() const
{
    // The result is clamped at 0 when free reads at or above total, so the subtraction cannot
    // wrap.
    return freeDiskSpace_ >= totalDiskSpace_ ? 0 : totalDiskSpace_ - freeDiskSpace_;
}

double DiskHealthService::usagePercent() const
{
    // With no figures yet the percentage is 0 instead of a division by zero. For example, a total
    // of 500 GB with 125 GB free gives 375 GB used and 75%.
    if (totalDiskSpace_ == 0) return 0;
    return static_cast<double>(usedDiskSpace()) / static_cast<double>(totalDiskSpace_) * 100.0;
}

void DiskHealthService::refreshFreeSpace()
{
    // Only the root is queried. A failed query leaves the shown figures untouched, and no signal
    // is sent when nothing changed.
    const std::optional<SpaceFigures> figures = sources_.fileSystemSpace("/");
    if (!figures) return;
    const uint64_t total = figures->total.value_or(totalDiskSpace_);
    const uint64_t free = figures->free.value_or(freeDiskSpace_);
    if (total == totalDiskSpace_ && free == freeDiskSpace_) return;
    totalDiskSpace_ = total;
    freeDiskSpace_ = free;
    emit changed();
}

void DiskHealthService::refresh(bool force, QObject* context, std::function<void()> done)
{
    // Within cacheDuration seconds of the last completed refresh, an unforced call runs done at
    // once, whatever its context, and starts no work. lastRefresh_ is set only in finishRefresh,
    // so a refresh still running does not count as cached.
    if (!force && lastRefresh_ && lastRefresh_->secondsUntil(Clock::shared().now()) < cacheDuration) {
        if (done) done();
        return;
    }
    // Raising the generation makes every result of an earlier refresh still in flight be ignored.
    // Their waiters stay queued and run when this refresh finishes.
    const uint64_t generation = ++generation_;
    if (done) waiters_.push_back({context, context != nullptr, std::move(done)});
    isScanning_ = true;
    const std::optional<SpaceFigures> figures = sources_.fileSystemSpace("/");
    // Unlike refreshFreeSpace, this resets any missing figure to 0, or both of them when the query
    // fails.
    totalDiskSpace_ = figures ? figures->total.value_or(0) : 0;
    freeDiskSpace_ = figures ? figures->free.value_or(0) : 0;
    emit changed();
    loadDriveInfo(generation);
}

void DiskHealthService::loadDriveInfo(uint64_t generation)
{
    sources_.runInBackground([guard = QPointer(this), report = sources_.storageReport, generation] {
        // A missing storageReport source counts the same as no report.
        std::optional<std::string> text = report ? report() : std::nullopt;
        postToMain(guard, [generation, text = std::move(text)](DiskHealthService& s) {
            s.applyDriveReport(generation, text);
        });
    });
}

void DiskHealthService::applyDriveReport(uint64_t generation, const std::optional<std::string>& report)
{
    // When the generation is stale, a newer refresh owns the state and loads the folders itself,
    // so this chain stops here.
    if (generation != generation_) return;
    if (!report) {
        // Without a report the status becomes unknown, but the earlier name, protocol and SSD flag
        // are kept. A report that does not parse changes nothing and sends no signal.
        smartStatus_ = kUnknown;
        emit changed();
    } else if (const std::optional<DriveFacts> facts = parseStorageReport(*report)) {
        driveName_ = facts->deviceName;
        driveProtocol_ = facts->protocol;
        smartStatus_ = facts->smartStatus;
        isSSD_ = facts->isSSD;
        emit changed();
    }
    // Folder sizes are loaded next whether or not the report was read.
    loadFolderSizes(generation);
}

void DiskHealthService::loadFolderSizes(uint64_t generation)
{
    // The list is rebuilt with every size at 0, and the pending count is set to its length; each
    // task posts exactly one result back.
    folderSizes_ = folderList();
    foldersPending_ = folderSizes_.size();
    emit changed();
    for (size_t i = 0; i < folderSizes_.size(); ++i) {
        // Each task captures its folders and index by value, so it never touches folderSizes_ from
        // the worker thread.
        sources_.runInBackground([guard = QPointer(this), measure = sources_.folderSize,
                                  folders = folderSizes_[i].folders, generation, i] {
            uint64_t size = 0;
            if (measure)
                for (const std::string& folder : folders) size += measure(folder);
            postToMain(guard, [generation, i, size](DiskHealthService& s) { s.applyFolderSize(generation, i, size); });
        });
    }
}

void DiskHealthService::applyFolderSize(uint64_t generation, size_t index, uint64_t size)
{
    // A stale result returns before the pending count is lowered, so only the current refresh's
    // tasks count down to zero.
    if (generation != generation_) return;
    if (index < folderSizes_.size()) {
        folderSizes_[index].size = size;
        emit changed();
    }
    if (--foldersPending_ > 0) return;
    // stable_sort puts the largest first and keeps the table's order among equal sizes, such as
    // folders that measured 0.
    std::stable_sort(folderSizes_.begin(), folderSizes_.end(),
                     [](const FolderInfo& a, const FolderInfo& b) { return a.size > b.size; });
    finishRefresh();
}

void DiskHealthService::finishRefresh()
{
    // Stamping the time here starts the window in which refresh answers from the cache.
    lastRefresh_ = Clock::shared().now();
    isScanning_ = false;
    emit changed();
    // Waiters are moved out first, so a done callback that calls refresh again queues into a fresh
    // list instead of the one being run.
    std::vector<Waiter> waiters = std::move(waiters_);
    waiters_.clear();
    for (Waiter& w : waiters) {
        // A waiter given a context runs only while that object exists; a waiter given none always
        // runs.
        if (!w.hadContext || w.context) w.done();
    }
}

std::optional<DiskHealthService::DriveFacts> DiskHealthService::parseStorageReport(std::string_view json)
{
    // Parsing does not throw. Anything but an object, or a data-type list that is missing, empty
    // or holds a non-object, gives nullopt, and only the first entry's physical-drive object is
    // read.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    const auto list = doc.find(StorageReport::kDataType);
    if (list == doc.end() || !list->is_array() || list->empty()) return std::nullopt;
    if (!std::all_of(list->begin(), list->end(), [](const nlohmann::json& e) { return e.is_object(); }))
        return std::nullopt;
    const nlohmann::json& first = list->front();
    const auto drive = first.find(StorageReport::kPhysicalDrive);
    if (drive == first.end() || !drive->is_object()) return std::nullopt;

    // A key that is missing or is not a string falls back: the name, protocol and status fall back
    // to kUnknown.
    const auto text = [&](std::string_view key, const QString& fallback) {
        const auto v = drive->find(key);
        return v != drive->end() && v->is_string() ? QString::fromStdString(v->get<std::string>()) : fallback;
    };
    const QString solidState = QString::fromUtf8(StorageReport::kSolidState.data(),
                                                 static_cast<qsizetype>(StorageReport::kSolidState.size()));
    DriveFacts facts;
    facts.deviceName = text(StorageReport::kDeviceName, kUnknown);
    facts.protocol = text(StorageReport::kProtocol, kUnknown);
    facts.smartStatus = text(StorageReport::kSmartStatus, kUnknown);
    // A missing medium type falls back to kSolidState before the lowercased text is compared with
    // it.
    facts.isSSD = text(StorageReport::kMediumType, solidState).toLower() == solidState;
    return facts;
}

uint64_t DiskHealthService::calculateFolderSize(const std::string& path)
{
    struct stat rootStat {};
    // A path that cannot be read measures 0, and a regular file at the top measures its own size.
    if (::lstat(path.c_str(), &rootStat) != 0) return 0;
    if (S_ISREG(rootStat.st_mode)) return static_cast<uint64_t>(rootStat.st_size);
    if (!S_ISDIR(rootStat.st_mode)) return 0;  // a symbolic link is not followed, even at the top
    // O_NOFOLLOW stops the folder from being swapped for a link between the lstat and the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    const uint64_t size = calculateOpenFolderSize(fd);
    ::close(fd);
    return size;
}

uint64_t DiskHealthService::calculateOpenFolderSize(int folderFd)
{
    // The descriptor is duplicated so that the caller's folderFd stays the caller's own to close.
    const int rootFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);  // the walk takes it over
    if (rootFd < 0) return 0;
    struct stat rootStat {};
    // fstat on the open descriptor gives the device the walk must stay on, and it rejects anything
    // that is not a folder.
    if (::fstat(rootFd, &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) {
        ::close(rootFd);
        return 0;
    }
    const FolderWalk::Options options;
    // The visitor gets one sum slot per walk thread, counted from the same options the walk runs
    // with.
    FolderSizeVisitor visitor(rootStat.st_dev, FolderWalk::threadCount(options));
    FolderWalk::run(rootFd, rootStat, 0, visitor, options);
    return visitor.total();
}
