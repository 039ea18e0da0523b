// Which rows of the tray panel's process list may be quit, and the quit itself: a polite close
// request to each of the application's windows, so it may ask to save or refuse; no signal is ever
// sent. A row qualifies when its process is a regular application of this user (not this program)
// with at least one managed window. At the click everything is looked up again, since the row may
// be seconds old. Reads /proc and the window list: call it off the main thread. Any thread.
#pragma once

#include <QString>
#include <string>
#include <sys/types.h>
#include <vector>

class AppWindows;
class RunningApps;

class AppQuitter {
public:
    struct Config {
        std::string procRoot = "/proc";
        uid_t uid = 0;
        pid_t ownPid = 0;
    };
    static Config defaultConfig();

    // The shared running-applications list and window list, unless given.
    explicit AppQuitter(Config config = defaultConfig(), RunningApps* apps = nullptr, AppWindows* windows = nullptr);

    // Whether the row of `pid` gets a quit button.
    bool canQuit(pid_t pid) const;
    // The same for several rows at once, reading the installed applications afresh once for all.
    std::vector<bool> canQuit(const std::vector<pid_t>& pids) const;
    // Asks every window of `pid` to close, when the process is still the row's (its name is still
    // `name`) and still qualifies; returns the number of requests sent (0: nothing happened).
    int quit(pid_t pid, const QString& name) const;

private:
    // The process is this user's, not ours, and a regular application; with its name when wanted.
    bool isRegularApp(pid_t pid, const QString* name) const;
    RunningApps& apps() const;
    AppWindows& windows() const;

    Config config_;
    RunningApps* apps_;
    AppWindows* windows_;
};
