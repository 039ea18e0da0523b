// Gives every test its own temporary HOME, XDG_CONFIG_HOME and XDG_DATA_HOME, and drops the shared
// service instances and any installed clock afterwards, so no test sees another's state.
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace TestEnvironment {
// The current test's temporary home folder.
std::string home();
// A fresh folder inside the test's temporary area (not inside home).
std::string scratch(const std::string& name);
// Writes a file, creating its folders; returns its path.
std::string writeFile(const std::string& path, const std::string& contents);
// Runs the event loop until `done` is true or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs `body` in a child process that has dropped root to the user "nobody"; returns the child's
// exit status (0 when `body` returned true). Tests that rely on permissions use it: tests run as root.
int runUnprivileged(const std::function<bool()>& body);
// Runs `body` in a child process with its own private mount table, so no mount it makes outlives
// it; returns the child's exit status (0 when `body` returned true), or kMountsNotAllowed.
constexpr int kMountsNotAllowed = 77;
int runWithPrivateMounts(const std::function<bool()>& body);
}  // namespace TestEnvironment
