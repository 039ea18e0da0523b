// A folder's lock taken as another process holds it (an open file description of its own), so that
// a quarantine store over that folder waits until the test lets go: the store of a run that is
// still quitting. Makes the folder (0700) when it is missing.
#pragma once

#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class HeldElsewhere {
public:
    explicit HeldElsewhere(const std::string& folder)
    {
        ::mkdir(folder.c_str(), 0700);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        fd_ = fd;
    }
    ~HeldElsewhere() { letGo(); }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    bool held() const { return fd_ >= 0; }
    // Any thread.
    void letGo()
    {
        if (const int fd = fd_.exchange(-1); fd >= 0) ::close(fd);
    }

private:
    std::atomic<int> fd_{-1};
};
