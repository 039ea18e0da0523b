// One walk over /proc, shared by the process sampler (CPU and memory of every process) and the
// running-applications list (whose processes belong to which installed app). Each caller names the
// facts it needs, so a sample reads one small file per process. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ProcessTable {

enum Fields : unsigned {
    stat = 1,        // comm, start time, CPU ticks, resident pages (/proc/<pid>/stat)
    owner = 2,       // the user the process runs as (owner of /proc/<pid>)
    executable = 4,  // the program file (/proc/<pid>/exe); readable for our own processes only
    cgroup = 8,      // the control-group line (/proc/<pid>/cgroup)
    arguments = 16,  // the command line's first words (/proc/<pid>/cmdline)
};

struct Process {
    pid_t pid = 0;
    uid_t uid = 0;
    std::string comm;        // the kernel's name of the process (up to 15 bytes, any bytes)
    uint64_t startTime = 0;  // clock ticks after boot; with the pid it names one process
    uint64_t cpuTicks = 0;   // user + system time in clock ticks
    uint64_t residentPages = 0;
    std::string executable;  // empty when unreadable
    std::string cgroup;
    std::vector<std::string> arguments;  // at most the first few
};

// Every process under `procRoot` (normally "/proc"). A process that ends mid-walk, or whose files
// cannot be read, is left out (a missing executable or cgroup only leaves that field empty).
std::vector<Process> read(const std::string& procRoot, unsigned fields);
// One process, or nothing when it is gone or unreadable.
std::optional<Process> readOne(const std::string& procRoot, pid_t pid, unsigned fields);

// Fills comm, startTime, cpuTicks and residentPages from the text of a stat file. The name may
// hold blanks and parentheses, so it runs from the first "(" to the last ")".
bool parseStat(std::string_view text, Process& into);
// MemTotal of a meminfo text in bytes; nothing when absent.
std::optional<uint64_t> memTotalBytes(std::string_view meminfo);
// The value of a "<key>:  <n> kB" line of a meminfo text in bytes.
std::optional<uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key);

}  // namespace ProcessTable
