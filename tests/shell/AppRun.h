// A run of the built app as a person starts it: an environment of its own (an empty value leaves a
// variable out), as user `uid`, its terminal output in a file, and how it ended. Given a folder, it
// starts there with no limit on core files, so that a crash leaves one in that folder. A run not
// yet ended goes with SIGTERM, which ends it as its Quit does.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>

class AppRun {
public:
    AppRun(const std::map<std::string, std::string>& environment, uid_t uid, const std::string& log,
           const std::string& folder = {});
    ~AppRun() { stop(); }
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    // The environment of a desktop session over `home`, with its runtime folder.
    static std::map<std::string, std::string> homeAt(const std::string& home, const std::string& runtime);

    pid_t pid() const { return pid_; }
    bool ended();
    bool endsByItself();
    bool says(const std::string& text) const { return output().find(text) != std::string::npos; }
    bool waitUntilItSays(const std::string& text);
    void stop();
    // The exit status, or 128 and the signal that ended it.
    int status() const { return status_; }
    std::string output() const;

private:
    std::string log_;
    pid_t pid_ = -1;
    int status_ = -1;
};
