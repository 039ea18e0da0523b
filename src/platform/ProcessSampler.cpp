/*
 * Produces the process listing. Under the mutex, sample() takes a baseline reading on its first
 * call and waits kFirstInterval. Each call then measures every process's CPU ticks against the
 * previous reading, keyed by pid and start time, and turns them into a share of the elapsed
 * seconds. Memory is resident pages times page size over MemTotal. Rows are sorted and formatted.
 * previous_ and previousTime_ carry the state from one call to the next.
 */
#include "platform/ProcessSampler.h"

#include "foundation/Paths.h"
#include "foundation/Utf8.h"
#include "platform/FileReading.h"
#include "platform/ProcessTable.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// Caps how much of meminfo is read.
constexpr size_t kMeminfoLimit = 64 * 1024;

// Right-aligns the text in `width`. Longer text is kept whole, not cut.
void appendPadded(std::string& out, const char* begin, const char* end, size_t width)
{
    const size_t length = static_cast<size_t>(end - begin);
    if (length < width) out.append(width - length, ' ');
    out.append(begin, length);
}

// Writes one fixed decimal: 3.14 becomes "3.1", padded to "  3.1" at width 5.
void appendFixed(std::string& out, double value, size_t width)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    appendPadded(out, buffer, r.ptr, width);
}

}  // namespace

ProcessSampler::Timing ProcessSampler::systemTiming()
{
    return {[] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            },
            [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }};
}

ProcessSampler::ProcessSampler(std::string procRoot, Timing timing)
    : procRoot_(std::move(procRoot)), timing_(std::move(timing))
{
    // If sysconf fails, 100 ticks per second and 4096-byte pages are assumed.
    const long ticks = ::sysconf(_SC_CLK_TCK);
    ticksPerSecond_ = ticks > 0 ? static_cast<double>(ticks) : 100.0;
    const long page = ::sysconf(_SC_PAGESIZE);
    pageSize_ = page > 0 ? static_cast<uint64_t>(page) : 4096;
}

std::string ProcessSampler::printableName(const std::string& comm)
{
    std::string name = comm;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return Utf8::isValid(name) ? name : Paths::display(name).toStdString();
}

std::string ProcessSampler::format(const std::vector<Row>& rows)
{
    std::string out(kHeader);
    out += '\n';
    // Each row is around 32 bytes, so this is only an estimate.
    out.reserve(rows.size() * 32);
    for (const Row& row : rows) {
        char buffer[16];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, row.pid);
        // The widths 5, 5 and 4 match "%5d %5.1f %4.1f".
        appendPadded(out, buffer, r.ptr, 5);
        out += ' ';
        appendFixed(out, row.cpuPercent, 5);
        out += ' ';
        appendFixed(out, row.memoryPercent, 4);
        out += ' ';
        out += printableName(row.name);
        out += '\n';
    }
    return out;
}

std::vector<ProcessSampler::Row> ProcessSampler::measure(double seconds, const Reading& before, Reading& after)
{
    const std::vector<ProcessTable::Process> processes = ProcessTable::read(procRoot_, ProcessTable::stat);
    const std::optional<uint64_t> memTotal = ProcessTable::memTotalBytes(FileReading::readSmallFile(procRoot_ + "/meminfo", kMeminfoLimit).value_or(""));
    std::vector<Row> rows;
    rows.reserve(processes.size());
    // `after` is rebuilt from scratch, so processes that have exited drop out of the next
    // comparison.
    after.clear();
    after.reserve(processes.size());
    for (const ProcessTable::Process& p : processes) {
        const Key key{p.pid, p.startTime};
        after.emplace(key, p.cpuTicks);
        // A process first seen now started after the last reading: all its time falls in the interval.
        uint64_t ticks = p.cpuTicks;
        // A counter lower than before gives 0 instead of wrapping the unsigned difference.
        if (const auto it = before.find(key); it != before.end()) ticks = p.cpuTicks >= it->second ? p.cpuTicks - it->second : 0;
        Row row;
        row.pid = p.pid;
        // For example, 50 ticks at 100 ticks a second over 0.5 s gives 50/100/0.5×100 = 100%. The
        // baseline reading passes 0 seconds, which gives 0.
        row.cpuPercent = seconds > 0 ? static_cast<double>(ticks) / ticksPerSecond_ / seconds * 100.0 : 0.0;
        // For example, 25600 pages × 4096 bytes out of a MemTotal of 1048576000 bytes gives 10.0%.
        // Without a readable MemTotal, every row shows 0.
        row.memoryPercent = memTotal && *memTotal > 0
                                ? static_cast<double>(p.residentPages) * static_cast<double>(pageSize_) /
                                      static_cast<double>(*memTotal) * 100.0
                                : 0.0;
        row.name = p.comm;
        rows.push_back(std::move(row));
    }
    // Ties are broken by ascending pid, so equal CPU shares always come out in the same order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.cpuPercent != b.cpuPercent ? a.cpuPercent > b.cpuPercent : a.pid < b.pid;
    });
    return rows;
}

std::string ProcessSampler::sample()
{
    std::lock_guard lock(mutex_);
    // The baseline's rows are thrown away. The wait happens while the mutex is held, so concurrent
    // first calls wait with it.
    if (!hasReading_) {
        previousTime_ = timing_.monotonicSeconds();
        measure(0, {}, previous_);
        hasReading_ = true;
        timing_.wait(kFirstInterval);
    }
    Reading current;
    // The time is read after any first-call wait, so the interval covers the time between the two
    // readings.
    const double now = timing_.monotonicSeconds();
    const std::vector<Row> rows = measure(now - previousTime_, previous_, current);
    // The previous reading is replaced only after measure() has compared against it.
    previous_ = std::move(current);
    previousTime_ = now;
    return format(rows);
}
