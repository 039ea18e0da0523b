/*
 * Reads per-process data from a /proc-style folder. read() walks every numeric entry; readOne()
 * reads a single pid. readProcess fills the fields chosen by a bitmask. Stat alone and owner alone
 * have one-step paths. Any other mix opens the pid folder once and reads each requested file
 * relative to it. A process that vanishes during the walk fails to open and is simply left out.
 * parseStat and meminfoBytes turn the raw text into numbers.
 */
#include "platform/ProcessTable.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a small /proc file relative to a folder descriptor; false when it cannot be opened.
bool readProcFile(int dirFd, const char* name, std::string& into, size_t limit = 4096)
{
    // Reading stops once `into` reaches `limit`, so it can hold up to limit + 1023 bytes. The
    // result is true whenever the open succeeded, whatever the reads returned.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    into.clear();
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        into.append(buffer, static_cast<size_t>(n));
        if (into.size() >= limit) break;
    }
    ::close(fd);
    return true;
}

std::optional<pid_t> pidOf(std::string_view name)
{
    // Names with a leading zero or a non-digit, such as "self" or "01", are skipped. from_chars
    // must consume the whole name, and a value too large for pid_t is rejected.
    if (name.empty() || name[0] < '1' || name[0] > '9') return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return pid;
}

// The sampler's walk reads one file per process: "<pid>/stat" opened in one step, read on the stack.
bool readStatOnly(int procFd, pid_t pid, const std::string& pidName, ProcessTable::Process& p)
{
    // A stat file longer than the 2048-byte buffer is cut off. parseStat then fails if fewer than
    // 22 fields remain.
    const int fd = ::openat(procFd, (pidName + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[2048];
    size_t filled = 0;
    while (filled < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + filled, sizeof buffer - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    p.pid = pid;
    return ProcessTable::parseStat(std::string_view(buffer, filled), p);
}

bool readProcess(int procFd, pid_t pid, const std::string& pidName, unsigned fields, ProcessTable::Process& p)
{
    // These are exact-equality tests, so only a mask of stat alone or owner alone takes these
    // paths. In the owner-only path, the uid is the owner of the pid folder.
    if (fields == ProcessTable::stat) return readStatOnly(procFd, pid, pidName, p);
    if (fields == ProcessTable::owner) {
        struct stat st {};
        if (::fstatat(procFd, pidName.c_str(), &st, 0) != 0) return false;
        p.pid = pid;
        p.uid = st.st_uid;
        return true;
    }
    // One folder descriptor serves every file of this process.
    const int dirFd = ::openat(procFd, pidName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    p.pid = pid;
    bool ok = true;
    // A failed fstat makes the process count as unreadable. The uid still comes from the zeroed
    // struct.
    if (fields & ProcessTable::owner) {
        struct stat st {};
        ok = ::fstat(dirFd, &st) == 0;
        p.uid = st.st_uid;
    }
    std::string text;
    // A stat file that cannot be read or parsed drops the whole process.
    if (ok && (fields & ProcessTable::stat)) ok = readProcFile(dirFd, "stat", text) && ProcessTable::parseStat(text, p);
    if (ok && (fields & ProcessTable::executable)) {
        char target[4096];
        // readlinkat does not add a terminator. A result that fills the whole buffer may be cut
        // off, so it is ignored. An unreadable link leaves `executable` empty without failing the
        // process.
        const ssize_t n = ::readlinkat(dirFd, "exe", target, sizeof target);
        if (n > 0 && static_cast<size_t>(n) < sizeof target) p.executable.assign(target, static_cast<size_t>(n));
    }
    if (ok && (fields & ProcessTable::cgroup) && readProcFile(dirFd, "cgroup", text)) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        p.cgroup = std::move(text);
    }
    if (ok && (fields & ProcessTable::arguments) && readProcFile(dirFd, "cmdline", text)) {
        // Keeps the first four NUL-separated words: "a\0b\0" gives ["a", "b"], since the final NUL
        // moves `start` past the end.
        constexpr size_t kWords = 4;
        for (size_t start = 0; start < text.size() && p.arguments.size() < kWords;) {
            const size_t end = std::min(text.find('\0', start), text.size());
            p.arguments.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    ::close(dirFd);
    return ok;
}

template <class Number>
bool parseNumber(std::string_view field, Number& into)
{
    // The whole field must be a number; "12x" is rejected.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), into);
    return error == std::errc() && end == field.data() + field.size();
}

}  // namespace

namespace ProcessTable {

bool parseStat(std::string_view text, Process& into)
{
    // The last ')' is used because the name itself may contain ')': "1 (a) b) S …" gives the name
    // "a) b".
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    into.comm.assign(text.substr(open + 1, close - open - 1));
    // After the name: state (field 3), then fields 4… separated by single blanks.
    std::string_view rest = text.substr(close + 1);
    std::string_view f[22];
    size_t count = 0;
    size_t i = 0;
    // Fields are split at spaces and newlines, and splitting stops at 22, the most the lookups
    // below need.
    while (count < 22 && i < rest.size()) {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\n')) ++i;
        const size_t start = i;
        while (i < rest.size() && rest[i] != ' ' && rest[i] != '\n') ++i;
        if (i > start) f[count++] = rest.substr(start, i - start);
    }
    // f[0] is field 3 (state); utime 14, stime 15, starttime 22, rss 24.
    if (count < 22) return false;
    uint64_t utime = 0, stime = 0;
    int64_t rss = 0;
    if (!parseNumber(f[11], utime) || !parseNumber(f[12], stime) || !parseNumber(f[19], into.startTime) ||
        !parseNumber(f[21], rss))
        return false;
    into.cpuTicks = utime + stime;
    // A negative rss is counted as 0 pages.
    into.residentPages = rss > 0 ? static_cast<uint64_t>(rss) : 0;
    return true;
}

std::optional<uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key)
{
    size_t pos = 0;
    while (pos < meminfo.size()) {
        size_t end = meminfo.find('\n', pos);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(pos, end - pos);
        pos = end + 1;
        // The key must be followed directly by ':', so "MemTotal" does not match a line starting
        // "MemTotalX:".
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        uint64_t value = 0;
        const auto [numberEnd, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (error != std::errc()) return std::nullopt;
        const std::string_view unit = line.substr(static_cast<size_t>(numberEnd - line.data()));
        // "MemTotal: 16384 kB" gives 16384 × 1024 = 16777216 bytes. A value that would overflow
        // when multiplied gives nothing.
        const bool kilobytes = unit.find("kB") != std::string_view::npos;
        if (kilobytes && value > UINT64_MAX / 1024) return std::nullopt;
        return kilobytes ? value * 1024 : value;
    }
    // Nothing is returned when no line carries the key.
    return std::nullopt;
}

std::optional<uint64_t> memTotalBytes(std::string_view meminfo) { return meminfoBytes(meminfo, "MemTotal"); }

std::vector<Process> read(const std::string& procRoot, unsigned fields)
{
    std::vector<Process> result;
    const int procFd = ::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0) return result;
    // fdopendir takes over listFd and closedir closes it, so the duplicate keeps procFd open for
    // the openat calls.
    const int listFd = ::dup(procFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        ::close(procFd);
        return result;
    }
    // Processes are returned in directory order, unsorted.
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        const std::optional<pid_t> pid = pidOf(name);
        if (!pid) continue;
        Process p;
        if (readProcess(procFd, *pid, std::string(name), fields, p)) result.push_back(std::move(p));
    }
    ::closedir(dir);
    ::close(procFd);
    return result;
}

std::optional<Process> readOne(const std::string& procRoot, pid_t pid, unsigned fields)
{
    // pid 0 and negative pids are rejected before any file is opened.
    if (pid <= 0) return std::nullopt;
    const int procFd = ::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0) return std::nullopt;
    Process p;
    const bool ok = readProcess(procFd, pid, std::to_string(pid), fields, p);
    ::close(procFd);
    if (!ok) return std::nullopt;
    return p;
}

}  // namespace ProcessTable
