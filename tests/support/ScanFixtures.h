// Fixtures of the scan tests (view model, shell, scanner screen): a machine's volumes described
// by hand, and folder trees generated on disk.
#pragma once

#include "foundation/Clock.h"
#include "platform/VolumeSource.h"
#include "scan/FileNode.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Volumes by mount point, in order; the first is the startup volume "/".
class FixtureVolumes final : public VolumeSource {
public:
    struct Volume {
        std::string mountPoint;
        Facts facts;
    };
    std::vector<Volume> list;

    // Sets (or replaces) the volume at `mountPoint`.
    void put(const std::string& mountPoint, const char* name, uint64_t total, uint64_t free);
    void remove(const std::string& mountPoint);

    std::optional<std::vector<Mount>> mounts() const override;
    std::optional<Facts> facts(const std::string& path) const override;
    std::optional<std::string> symbolicLinkTarget(const std::string&) const override { return std::nullopt; }
};

// A walk's clock that lets a test hold the walk: each read moves one second on (so every entry
// reports) and waits while the test allows no more reads. A walk reads it once at its start, once
// for its first report time, then once per entry: the third read makes the first report.
class GateClock final : public Clock {
public:
    Date now() const override { return Date::fromSecondsSinceReferenceDate(700000000.0); }
    double monotonicSeconds() const override;
    ScheduledToken schedule(double, QObject*, std::function<void()>) override { return {}; }

    // Lets `reads` more reads through (then holds the walk again); open() lets every read through.
    void allow(int reads);
    void open() { allow(-1); }
    // Waits, without running the event loop, until the walk is held having used every read allowed.
    bool waitHeld() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int allowed_ = 0;  // -1: open
    mutable int waiting_ = 0;  // walk threads held at the gate
    mutable double seconds_ = 0;
};

// Opens the gate when it goes, so a failed test never leaves a walk held (its scanner would wait).
struct OpenGateAtEnd {
    GateClock& clock;
    ~OpenGateAtEnd() { clock.open(); }
};

inline constexpr uint64_t kGB = 1000ull * 1000 * 1000;

// Writes files of the given sizes (relative path, bytes) below `root`; returns `root`.
std::string makeTree(const std::string& root, const std::vector<std::pair<std::string, size_t>>& files);

// One line of the administrator helper's output for `path` (its name is the last component).
std::string helperLine(const std::string& path, uint64_t size, bool isDir, const std::string& parentPath);

// "path size" for every node below `node`, in list order, one per line; folders end with "/".
std::string dump(const FileNode& node);

// The child of `folder` with this name; an invalid handle when there is none.
FileNode childNamed(const FileNode& folder, std::string_view name);
