// Stands in for the process lister the system monitor asks for its busiest processes: reads /proc
// and prints what that lister would, "  PID  %CPU %MEM COMM" and then one line per process,
// busiest first. CPU use is measured between two readings (per process, told apart by pid and start
// time), so the sampler keeps the previous reading; the first call reads twice, a moment apart.
// The monitor's sources own one; a mutex makes concurrent calls take turns. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ProcessSampler {
public:
    // Where time comes from; tests move it by hand.
    struct Timing {
        std::function<double()> monotonicSeconds;
        std::function<void(double seconds)> wait;
    };
    static Timing systemTiming();

    // The interval of the first call's two readings.
    static constexpr double kFirstInterval = 0.2;
    static constexpr std::string_view kHeader = "  PID  %CPU %MEM COMM";

    struct Row {
        int pid = 0;
        double cpuPercent = 0;
        double memoryPercent = 0;
        std::string name;
    };

    explicit ProcessSampler(std::string procRoot = "/proc", Timing timing = systemTiming());

    // The listing, busiest first (ties by pid), in the C locale; never fails (no /proc gives the
    // header alone).
    std::string sample();

    // The text of rows in the lister's format: "%5d %5.1f %4.1f %s" per row after the header.
    static std::string format(const std::vector<Row>& rows);
    // A process name as one line of text: control characters become "?", bytes that are not
    // UTF-8 become replacement characters.
    static std::string printableName(const std::string& comm);

private:
    struct Key {
        int pid;
        uint64_t startTime;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.startTime * 4194319u + unsigned(k.pid)); }
    };
    using Reading = std::unordered_map<Key, uint64_t, KeyHash>;

    std::vector<Row> measure(double seconds, const Reading& before, Reading& after);

    std::string procRoot_;
    Timing timing_;
    std::mutex mutex_;
    bool hasReading_ = false;
    Reading previous_;
    double previousTime_ = 0;
    double ticksPerSecond_;
    uint64_t pageSize_;
};
