/*
 * Decides which processes get a quit button and sends the quit as close requests. isRegularApp()
 * is the shared gate: a pid above 1 that is not this program, owned by the configured uid,
 * optionally still carrying the expected name, with a regular running-application entry. canQuit()
 * adds that the process owns at least one window; quit() re-runs the gate with the name and asks
 * each window to close.
 */
#include "menubar/AppQuitter.h"

#include "platform/AppWindows.h"
#include "platform/ProcessSampler.h"
#include "platform/ProcessTable.h"
#include "platform/RunningApps.h"

#include <unistd.h>

AppQuitter::Config AppQuitter::defaultConfig()
{
    Config c;
    // The real user and process ids of this program; tests pass their own Config instead.
    c.uid = ::getuid();
    c.ownPid = ::getpid();
    return c;
}

AppQuitter::AppQuitter(Config config, RunningApps* apps, AppWindows* windows)
    : config_(std::move(config)), apps_(apps), windows_(windows)
{
}

// Null pointers fall back to the shared instances, looked up on each call.
RunningApps& AppQuitter::apps() const { return apps_ ? *apps_ : RunningApps::shared(); }
AppWindows& AppQuitter::windows() const { return windows_ ? *windows_ : AppWindows::shared(); }

bool AppQuitter::isRegularApp(pid_t pid, const QString* name) const
{
    // Pid 0 and 1 and this program itself never qualify.
    if (pid <= 1 || pid == config_.ownPid) return false;
    const auto process = ProcessTable::readOne(config_.procRoot, pid, ProcessTable::stat | ProcessTable::owner);
    // A process that has ended reads as nothing and fails here.
    if (!process || process->uid != config_.uid) return false;
    // The listing shows the kernel's name made printable; a pid now naming another program fails.
    if (name && QString::fromStdString(ProcessSampler::printableName(process->comm)) != *name) return false;
    const auto entry = apps().entry(pid);
    return entry && entry->regular;
}

bool AppQuitter::canQuit(pid_t pid) const
{
    if (!isRegularApp(pid, nullptr)) return false;
    const auto owned = windows().windowsOf(pid);
    // No window list (nullopt) or an empty one means no quit button.
    return owned && !owned->empty();
}

std::vector<bool> AppQuitter::canQuit(const std::vector<pid_t>& pids) const
{
    // Reading the installed applications afresh (what entry() then uses) is worth it only when a
    // row is a process of this user's.
    bool refreshed = false;
    std::vector<bool> answers;
    for (const pid_t pid : pids) {
        // Only the first pid that passes the cheap checks triggers the reread; every pid still
        // gets the full canQuit check below.
        if (!refreshed && pid > 1 && pid != config_.ownPid) {
            const auto process = ProcessTable::readOne(config_.procRoot, pid, ProcessTable::owner);
            if (process && process->uid == config_.uid) {
                (void)apps().entries();
                refreshed = true;
            }
        }
        answers.push_back(canQuit(pid));
    }
    return answers;
}

int AppQuitter::quit(pid_t pid, const QString& name) const
{
    if (!isRegularApp(pid, &name)) return 0;
    const auto owned = windows().windowsOf(pid);
    // The window list could not be read: no request is sent.
    if (!owned) return 0;
    int sent = 0;
    for (AppWindows::Window w : *owned)
        if (windows().requestClose(w)) ++sent;
    return sent;
}
