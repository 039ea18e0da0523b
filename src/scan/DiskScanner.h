// Walks the folders below one path and builds the FileNode tree of every folder, file and symbolic
// link on the root's device, with sizes and file counts, reporting the growing tree every half
// second. The scan view model owns one for the life of the main window.
//
// Walks are queued and run one at a time on the scanner's worker thread; each walk reads folders
// on several threads of its own (FolderWalk) by descriptor (openat, getdents, fstatat: no change
// of working directory, no limit on depth, no recursion), never through a link, staying on the
// root's device. A folder's entries join the tree in the order the folder lists them, so the
// result is the same node for node whatever the number of threads. Every thread writes the tree
// under its write lock in short batches and never holds it across a system call (see FileTree for
// the readers' side); a folder is totalled from its finished children when everything below it is
// done, and the walk ends with recalculateSize() and sortBySize() on the root.
#pragma once

#include "scan/AtomicFlag.h"
#include "scan/FileNode.h"
#include "scan/ScanError.h"
#include "scan/ScanProgress.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class Clock;

class DiskScanner {
public:
    using ScanError = ::ScanError;
    // Called on the walk's thread; must only hand the record on and return.
    using ProgressHandler = std::function<void(const ScanProgress&)>;
    struct Outcome {
        std::optional<FileNode> root;  // the sized and sorted tree, when the walk finished
        std::optional<ScanError> error;
    };
    using CompletionHandler = std::function<void(Outcome)>;

    // Log lines; %1, %2... are filled in order.
    static constexpr const char* kStartedLog = "Scan started: %1";
    static constexpr const char* kCancelledLog = "Scan cancelled at %1 files";
    static constexpr const char* kCompleteLog = "Scan complete: %1 files, %2, %3s";
    static constexpr const char* kRateLog = "Scan rate: %1 files/s";
    static constexpr const char* kNodeMapLog = "NodeMap capacity: %1, entries: %2";
    static constexpr const char* kMemoryLog = "Memory: %1 MB";
    static constexpr const char* kMemoryUnknown = "N/A";
    static constexpr size_t kNodeMapRoom = 500000;
    static constexpr double kReportInterval = 0.5;

    // Reads time from `clock`, or from Clock::shared() at the start of each walk when none is given.
    // A walk reads folders on `threads` threads (0: one per CPU the process may run on, at least 2).
    explicit DiskScanner(Clock* clock = nullptr, unsigned threads = 0);
    // Cancels the running walk, drops queued ones (each completes as cancelled) and waits.
    ~DiskScanner();
    DiskScanner(const DiskScanner&) = delete;
    DiskScanner& operator=(const DiskScanner&) = delete;

    // Queues a walk of `path`; walks run one at a time, in order. Both handlers run on the
    // worker; the completion after the final report.
    void scan(std::string path, ProgressHandler progress, CompletionHandler completion);
    // Runs a walk and waits for it. Not from inside a handler.
    Outcome scanAndWait(std::string path, ProgressHandler progress = {});

    // Reaches a running or paused walk without waiting for it; a walk clears both flags when it
    // starts, so a cancel between walks does nothing.
    void cancel();
    void pause() { pauseFlag_.setValue(true); }
    void resume() { pauseFlag_.setValue(false); }
    // The screens' pause button writes this directly.
    AtomicFlag& pauseFlag() { return pauseFlag_; }
    bool isCancelled() const { return cancelFlag_.value(); }
    // True while a walk waits for the pause flag to clear.
    bool isHeldByPause() const { return heldByPause_.load(); }

private:
    class Walk;
    struct Job {
        std::string path;
        ProgressHandler progress;
        CompletionHandler completion;
    };
    void workerLoop();
    // Sleeps up to `seconds` or until cancel() is called.
    void waitWhilePaused(double seconds);

    Clock* clock_;
    const unsigned threads_;
    AtomicFlag cancelFlag_;
    AtomicFlag pauseFlag_;
    std::atomic<bool> heldByPause_{false};

    std::mutex mutex_;
    std::condition_variable jobsChanged_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};
