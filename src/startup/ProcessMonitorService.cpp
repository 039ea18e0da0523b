/*
 * Gathers the boot volume's space, the share of memory in use and the busiest processes, reading
 * them on one background worker and applying them on the main thread. A refresh takes two hops.
 * Space and meminfo are read and published first. Then a second worker task samples and parses the
 * process list, and finishRefresh clears isRefreshing_ and runs the queued waiters. Each return to
 * the main thread goes through a QPointer guard, so a monitor destroyed in between drops the
 * result.
 */
#include "startup/ProcessMonitorService.h"

#include "foundation/AppSettings.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/SharedInstances.h"
#include "foundation/ShellRunner.h"
#include "platform/FileReading.h"
#include "platform/FileSystemSpace.h"
#include "platform/ProcessSampler.h"
#include "platform/ProcessTable.h"

#include <QThreadPool>
#include <charconv>
#include <utility>

namespace {

// Upper bound in bytes handed to the /proc/meminfo read.
constexpr size_t kMeminfoLimit = 64 * 1024;

// Never destroyed (AppLifetime.h).
QThreadPool& workPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // With a single thread, queued tasks run one after another, never in parallel, including
        // those of several monitors.
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

bool parseInt32(std::string_view field, int32_t& into)
{
    // from_chars rejects a leading '+', so it is stripped here; a '-' is left to from_chars.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), into);
    // The whole field must be consumed and fit in 32 bits: "+42" gives 42, while "42x", "" and
    // "99999999999" fail.
    return error == std::errc() && end == field.data() + field.size() && !field.empty();
}

// A decimal number with a point as separator: optional sign, digits, optional fraction.
bool parseDecimal(std::string_view field, double& into)
{
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return false;
    // With fixed format an exponent is not read: "1e3" stops at 'e' and fails the end check below.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), into,
                                              std::chars_format::fixed);
    return error == std::errc() && end == field.data() + field.size();
}

}  // namespace

ProcessMonitorService& ProcessMonitorService::shared()
{
    return SharedHolder<ProcessMonitorService>::get([] { return new ProcessMonitorService; });
}

ProcessMonitorService::ProcessMonitorService(Sources sources) : sources_(std::move(sources))
{
    NotificationCenter::shared().observe(Notifications::diskSpaceChanged, this, [this] {
        // Queued, so the refresh runs later from the event loop of this object's thread rather
        // than inside the notification's dispatch.
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    });
}

ProcessMonitorService::~ProcessMonitorService() = default;

ProcessMonitorService::Sources ProcessMonitorService::defaultSources()
{
    Sources s;
    s.bootVolumeSpace = []() -> std::optional<SpaceFigures> {
        const std::optional<FileSystemSpace> space = FileSystemSpace::of("/");
        if (!space) return std::nullopt;
        return SpaceFigures{space->total(), space->free};
    };
    s.meminfo = [] { return FileReading::readSmallFile("/proc/meminfo", kMeminfoLimit); };
    // The listing's sampler lives as long as the sources that use it, so a worker still sampling
    // when the monitor goes (tests drop the shared instances between cases) never meets a freed one.
    auto sampler = std::make_shared<ProcessSampler>();
    s.processList = [sampler] { return sampler->sample(); };
    s.runInBackground = [](std::function<void()> task) { workPool().start(std::move(task)); };
    return s;
}

double ProcessMonitorService::diskFreePercent() const
{
    // A total of 0 means no capacity has been read; returning early also avoids dividing by zero.
    if (diskTotalBytes_ == 0) return 0;
    return static_cast<double>(diskFreeBytes_) / static_cast<double>(diskTotalBytes_) * 100.0;
}

bool ProcessMonitorService::isDiskLow() const
{
    if (diskTotalBytes_ == 0) return false;
    return diskFreePercent() < static_cast<double>(AppSettings::shared().lowDiskThresholdPercent());
}

std::optional<double> ProcessMonitorService::memoryUsedPercentOf(std::string_view meminfo)
{
    const std::optional<uint64_t> total = ProcessTable::memTotalBytes(meminfo);
    const std::optional<uint64_t> available = ProcessTable::meminfoBytes(meminfo, "MemAvailable");
    if (!total || !available || *total == 0 || *available > *total) return std::nullopt;
    // E.g. MemTotal 8 GiB and MemAvailable 2 GiB give (8 − 2) ÷ 8 × 100 = 75.
    return static_cast<double>(*total - *available) / static_cast<double>(*total) * 100.0;
}

std::vector<ProcessMonitorService::ProcessInfoItem> ProcessMonitorService::parseTopProcesses(std::string_view text,
                                                                                             size_t limit)
{
    std::vector<std::string_view> lines;
    size_t pos = 0;
    // Running up to pos == size takes a last line without a newline; empty lines, including the
    // one after a trailing newline, fail end > pos and are dropped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    std::vector<ProcessInfoItem> items;
    if (lines.size() < 2) return items;
    // Index 0 is the header and is skipped; limit counts only rows that parsed, so malformed rows
    // do not use it up.
    for (size_t i = 1; i < lines.size() && items.size() < limit; ++i) {
        const std::string_view line = lines[i];
        std::string_view fields[4];
        size_t count = 0, at = 0;
        // Only spaces separate fields, and runs of them are skipped; a tab stays inside a field.
        while (count < 3) {
            while (at < line.size() && line[at] == ' ') ++at;
            if (at == line.size()) break;
            const size_t start = at;
            while (at < line.size() && line[at] != ' ') ++at;
            fields[count++] = line.substr(start, at - start);
        }
        // The name is everything after the blank that ended the third field.
        if (count < 3 || at >= line.size()) continue;
        // Only the one blank after the third field is dropped: "42 3.5 1.2  app" gives the name "
        // app" with its leading space. A line ending at the third field has no name and is
        // skipped.
        fields[3] = line.substr(at + 1);
        if (fields[3].empty()) continue;
        ProcessInfoItem item;
        if (!parseInt32(fields[0], item.pid) || !parseDecimal(fields[1], item.cpuPercent) ||
            !parseDecimal(fields[2], item.memoryPercent))
            continue;
        item.name = QString::fromUtf8(fields[3].data(), static_cast<qsizetype>(fields[3].size()));
        items.push_back(std::move(item));
    }
    return items;
}

namespace {
// Runs `apply` on the main thread with the service, unless it is gone by then. The guard is made on
// the main thread and only read there.
void onMain(QPointer<ProcessMonitorService> guard, std::function<void(ProcessMonitorService&)> apply)
{
    MainThread::post([guard, apply = std::move(apply)] { if (guard) apply(*guard); });
}
}  // namespace

void ProcessMonitorService::refresh(QObject* context, std::function<void()> done)
{
    // Every call queues its callback before the running check, so finishRefresh drains callers
    // that joined mid-refresh too.
    if (done) waiters_.emplace_back(context, std::move(done));
    if (isRefreshing_) return;
    isRefreshing_ = true;
    const QPointer<ProcessMonitorService> guard(this);
    // The workers get their own copies: the sources may be replaced while they run.
    auto space = sources_.bootVolumeSpace;
    auto meminfo = sources_.meminfo;
    auto processList = sources_.processList;
    auto background = sources_.runInBackground;
    // background is captured so the process listing can be started on the same runner once the
    // figures are published.
    background([guard, space, meminfo, processList, background]() mutable {
        const std::optional<SpaceFigures> figures = space();
        const std::optional<std::string> memText = meminfo();
        const std::optional<double> memory = memText ? memoryUsedPercentOf(*memText) : std::nullopt;
        // Disk and memory are published before the listing is sampled, so they show without
        // waiting for it.
        onMain(guard, [guard, figures, memory, processList, background](ProcessMonitorService& self) mutable {
            self.publishFigures(figures, memory);
            background([guard, processList]() mutable {
                std::optional<std::vector<ProcessInfoItem>> rows;
                try {
                    // Only std::exception is caught. A failure leaves rows as nullopt, which
                    // finishRefresh treats as keep, whereas a listing that parses to no rows
                    // replaces the list with an empty one.
                    rows = parseTopProcesses(processList(), kTopProcessLimit);
                } catch (const std::exception&) {
                    // A failed listing keeps the previous list; nothing is reported.
                }
                // If the monitor is gone, finishRefresh never runs and its waiters are destroyed
                // with it.
                onMain(guard, [rows = std::move(rows)](ProcessMonitorService& s) mutable { s.finishRefresh(std::move(rows)); });
            });
        });
    });
}

void ProcessMonitorService::publishFigures(const std::optional<SpaceFigures>& space, std::optional<double> memory)
{
    bool changedAny = false;
    // A failed space read (nullopt) keeps the old disk figures, whereas a nullopt memory share
    // below replaces the stored one.
    if (space) {
        if (space->total != diskTotalBytes_) {
            diskTotalBytes_ = space->total;
            changedAny = true;
        }
        if (space->free != diskFreeBytes_) {
            diskFreeBytes_ = space->free;
            changedAny = true;
        }
    }
    if (memory != memoryUsedPercent_) {
        memoryUsedPercent_ = memory;
        changedAny = true;
    }
    // At most one changed() per publish, however many fields moved.
    if (changedAny) emit changed();
}

void ProcessMonitorService::finishRefresh(std::optional<std::vector<ProcessInfoItem>> processes)
{
    if (processes) {
        topProcesses_ = std::move(*processes);
        // Emitted for any successful listing, even one equal to the previous list.
        emit changed();
    }
    isRefreshing_ = false;
    // isRefreshing_ is cleared first and exchange empties waiters_ before any callback runs, so a
    // callback that calls refresh() starts a new refresh with its own waiter list.
    for (const ContextCallback& waiter : std::exchange(waiters_, {})) waiter();
}
