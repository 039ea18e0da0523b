// Gives every test its own temporary HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR, and
// drops the shared service instances and any installed clock afterwards, so no test sees another's
// state.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

class ManualClock;

namespace TestEnvironment {
// The current test's temporary home folder.
std::string home();
// A fresh folder inside the test's temporary area (not inside home).
std::string scratch(const std::string& name);
// Writes a file, creating its folders; returns its path.
std::string writeFile(const std::string& path, const std::string& contents);
// Empties the test's home for the next row of a table that shares it, keeping only the folders
// every test home has (~/.config and ~/.local/share).
void emptyHome();
// The bound of a wait for real work (threads, child processes, the disk): a busy machine slows
// such work by any factor, so only a stall far beyond anything seen at several times the core
// count is taken for a hang. Within CTest's limit for an area.
constexpr int kHangMs = 600000;
// Runs the event loop until `done` is true or `timeoutMs` passes; returns `done()`. A shorter bound
// than the default belongs only to a wait that expects to run out.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kHangMs);
// Runs the event loop until `done` is true; returns false only once `progress` (a count that grows
// as long work moves on) has stood still for `stallMs`, however long the whole work takes.
bool waitWhileMoving(const std::function<bool()>& done, const std::function<int64_t()>& progress,
                     int stallMs = kHangMs);
// Sleeps, without the event loop (as a hook on a worker thread may), until `path` exists; false after
// kHangMs. A child that another process holds mid-work waits so for its signal to go on.
bool waitForFile(const std::string& path);
// For work paced by a test clock: runs the event loop and steps `clock` by `step` while something is
// scheduled on it, until `done` is true. Returns false once `clockSeconds` of such steps have passed
// without it, or after kHangMs of real work with nothing scheduled: the bound is the steps the work
// needs, however slowly the machine takes them.
bool stepUntil(ManualClock& clock, double step, double clockSeconds, const std::function<bool()>& done);
// Runs `body` in a child process that has dropped root to the user "nobody"; returns the child's
// exit status (0 when `body` returned true). Tests that rely on permissions use it: tests run as root.
int runUnprivileged(const std::function<bool()>& body);
// Runs `body` in a child process with its own private mount table, so no mount it makes outlives
// it; returns the child's exit status (0 when `body` returned true), or kMountsNotAllowed.
constexpr int kMountsNotAllowed = 77;
int runWithPrivateMounts(const std::function<bool()>& body);

// Runs the current test again in a new process of this test binary, with `role` readable there
// through childRole() and this test's temporary area (home and scratch folders) as its own; returns
// its process id. A process started afresh holds no lock that a thread of this one held at a fork,
// so a child that is to be killed mid-work never hangs instead. Its body plays the role and ends
// with _exit().
pid_t spawnChild(const std::string& role);
// In such a child, its role; empty in a normal run.
std::string childRole();

// The build folder the tests were built in, and the checkout it was built from. Read at run time
// (CTest sets TARNBY_BUILD_DIR; a test program run by hand finds its build folder above itself)
// rather than compiled in: a path compiled into a unit keeps another checkout from reusing it
// from the compiler cache.
std::string buildDir();
std::string sourceDir();
// The administrator helper built beside the tests.
std::string adminHelper();
}  // namespace TestEnvironment
