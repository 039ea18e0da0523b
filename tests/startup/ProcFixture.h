// A fixture /proc: stat files and a meminfo in a temporary folder, as the kernel writes them.
#pragma once

#include "support/TestEnvironment.h"

#include <cstdint>
#include <string>

struct ProcFixture {
    std::string root = TestEnvironment::scratch("proc");

    // /proc/<pid>/stat with the fields the readers use; the rest are plausible values.
    void process(int pid, const std::string& comm, uint64_t utime, uint64_t stime, uint64_t startTime,
                 int64_t rssPages) const
    {
        const std::string line = std::to_string(pid) + " (" + comm + ") S 1 " + std::to_string(pid) +
                                 " 1 0 -1 4194560 100 0 0 0 " + std::to_string(utime) + " " + std::to_string(stime) +
                                 " 0 0 20 0 1 0 " + std::to_string(startTime) + " 123456 " + std::to_string(rssPages) +
                                 " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
        TestEnvironment::writeFile(root + "/" + std::to_string(pid) + "/stat", line);
    }
    void meminfo(const std::string& text) const { TestEnvironment::writeFile(root + "/meminfo", text); }
};
