// The live figures of the machine that the tray panel and the health check show: free and total
// space of the boot volume, the share of memory in use, and the five busiest processes. One shared
// instance for the life of the process; it works only when asked (refresh) or when the program
// posts "diskSpaceChanged". Reads run on a worker; the figures change on the main thread only.
#pragma once

#include "foundation/ContextCallback.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProcessMonitorService : public QObject {
    Q_OBJECT
public:
    // One row of the process list; identified by its pid.
    struct ProcessInfoItem {
        int32_t pid = 0;
        QString name;
        double cpuPercent = 0;
        double memoryPercent = 0;
        int32_t id() const { return pid; }
        bool operator==(const ProcessInfoItem&) const = default;
    };

    struct SpaceFigures {
        uint64_t total = 0;
        uint64_t free = 0;
    };

    // The platform pieces a refresh reads; tests replace them. All but runInBackground run on a
    // worker thread.
    struct Sources {
        // Total and free bytes of the file system holding "/" as FileSystemSpace counts them
        // (total = used + free); nothing when it cannot be read.
        std::function<std::optional<SpaceFigures>()> bootVolumeSpace;
        // The text of /proc/meminfo; nothing when it cannot be read.
        std::function<std::optional<std::string>()> meminfo;
        // The process lister's output; throws a ShellRunner error when the listing fails.
        std::function<std::string()> processList;
        // Starts a task off the main thread.
        std::function<void(std::function<void()> task)> runInBackground;
    };

    static constexpr size_t kTopProcessLimit = 5;

    static ProcessMonitorService& shared();
    explicit ProcessMonitorService(Sources sources = defaultSources());
    ~ProcessMonitorService() override;

    static Sources defaultSources();
    void setSources(Sources sources) { sources_ = std::move(sources); }

    const std::vector<ProcessInfoItem>& topProcesses() const { return topProcesses_; }
    // The share of memory in use; nothing before the first read and while /proc/meminfo cannot be
    // read or says too little (no MemAvailable).
    std::optional<double> memoryUsedPercent() const { return memoryUsedPercent_; }
    uint64_t diskFreeBytes() const { return diskFreeBytes_; }
    uint64_t diskTotalBytes() const { return diskTotalBytes_; }
    bool isRefreshing() const { return isRefreshing_; }

    // 0 while no capacity has been read; else free ÷ total × 100.
    double diskFreePercent() const;
    // Free space below the user's low-disk threshold (read now, at every call); false before the
    // first read.
    bool isDiskLow() const;

    // Re-reads the figures: disk and memory first (each published only when it changed), then the
    // process list (published on success, kept on failure). `done` runs on the main thread once this
    // refresh has published its list, unless `context` is gone by then. While another refresh runs,
    // nothing is started and `done` runs when that one has ended, so a caller never reads figures
    // that were not measured yet.
    void refresh(QObject* context = nullptr, std::function<void()> done = {});

    // The first `limit` well-formed rows of a process listing, in its order; the first line is its
    // header. A row is a pid, CPU and memory percentages and the rest of the line as the name.
    static std::vector<ProcessInfoItem> parseTopProcesses(std::string_view text, size_t limit);
    // (MemTotal − MemAvailable) ÷ MemTotal × 100 of a meminfo text; nothing when it lacks either,
    // or they make no share (no total, more available than the total).
    static std::optional<double> memoryUsedPercentOf(std::string_view meminfo);

signals:
    // Any published figure changed.
    void changed();

private:
    void publishFigures(const std::optional<SpaceFigures>& space, std::optional<double> memory);
    void finishRefresh(std::optional<std::vector<ProcessInfoItem>> processes);

    Sources sources_;
    std::vector<ProcessInfoItem> topProcesses_;
    std::optional<double> memoryUsedPercent_;
    uint64_t diskFreeBytes_ = 0;
    uint64_t diskTotalBytes_ = 0;
    bool isRefreshing_ = false;
    // The callers waiting for the running refresh.
    std::vector<ContextCallback> waiters_;
};
