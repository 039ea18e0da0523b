// Emptying another program's cache folder in place (the thumbnail cache, a tool's download cache):
// only a real folder is emptied, every entry goes through the safe removal, and the folder itself
// stays. Stateless; callable from any thread.
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace CacheFolder {
inline const QString kLinkedText = QStringLiteral("Not cleaned — the cache folder is a symbolic link");

enum class State { missing, folder, link, other };
// What is at `path` itself (a link is not followed).
State stateOf(const std::string& path);

// Removes the entries of the real folder `folder`, in listing order, each through the descriptor of
// the folder that was listed; with `keepSubfolders` real sub-folders are entered below it (no link,
// still the folder listed) and emptied the same way and kept, and a folder of another file system
// or a mount point is left alone. Stops at the first failure and returns its text; empty when
// everything went. Stops before the next entry once the process ends (AppLifetime::stopRequested).
QString empty(const std::string& folder, bool keepSubfolders);

// For tests: called with a folder's path once it is listed and before any of its entries goes
// (until cleared with an empty function). Not thread-safe: set it while no emptying runs.
using ListedHook = std::function<void(const std::string& folder)>;
void setListedHookForTests(ListedHook hook);
}  // namespace CacheFolder
