// The user's running applications as the cleanups and the tray panel ask about them: for each of
// the user's processes that belongs to an installed application (or to a known browser), its
// identifier, the application's name and whether it is a regular application (one with a desktop
// entry shown in menus). This program's own process is left out. The shared instance reads /proc
// and the desktop entries; tests install a fake with setShared(). Reads files: call it off the main
// thread where a pause would show. Any thread.
#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class RunningApps {
public:
    struct Entry {
        pid_t pid = 0;
        std::optional<QString> identifier;
        std::optional<QString> name;
        bool regular = false;
        bool operator==(const Entry&) const = default;
    };

    virtual ~RunningApps() = default;

    // Every running process of the user that has an identifier, in pid order.
    virtual std::vector<Entry> entries() const = 0;
    // The entry of one process as it is now; nothing when it is gone or not an application's.
    virtual std::optional<Entry> entry(pid_t pid) const;

    // The identifier of a browser by its program's file name ("chrome", "firefox", …).
    static std::optional<QString> browserIdentifier(std::string_view executableName);

    static RunningApps& shared();
    // Puts `apps` in place of the shared instance until the shared instances are reset.
    static void setShared(std::unique_ptr<RunningApps> apps);
};

// The system's running applications: processes from /proc, applications from the desktop entries
// of the XDG applications folders.
class ProcRunningApps : public RunningApps {
public:
    struct Config {
        std::string procRoot = "/proc";
        // The applications folders in order of preference; the first file of a desktop-file ID wins.
        std::vector<std::string> applicationFolders;
        uid_t uid = 0;
        pid_t ownPid = 0;
    };
    static Config defaultConfig();

    explicit ProcRunningApps(Config config = defaultConfig());
    // Reads the desktop entries afresh and keeps what it learnt for entry().
    std::vector<Entry> entries() const override;
    // Uses the desktop entries as the last entries() read them (read once if it never ran).
    std::optional<Entry> entry(pid_t pid) const override;

private:
    struct Application;
    class Index;
    std::optional<Entry> describe(const Index& index, pid_t pid) const;
    std::shared_ptr<const Index> keptIndex() const;

    Config config_;
    // Reading every desktop file for each process asked about made the tray's lookups slow; entry()
    // runs on the thread pool, hence the lock.
    mutable std::mutex indexMutex_;
    mutable std::shared_ptr<const Index> index_;
};
