// Whether the app may read the user's protected data. The launch gate, the settings screen and its
// "Check Again" each ask about their own list of protected folders; where one of them exists, the
// answer is whether one is readable (macOS's privacy protection decides that), and where none
// exists (Linux, which has no such permission) it is whether the home folder can be listed and
// read. One probe behind a seam, so tests reach both answers. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace FullDiskAccess {
using Probe = std::function<bool(const std::vector<std::string>& paths)>;

// The answer for `paths` (absolute), from the installed probe or else systemProbe().
bool check(const std::vector<std::string>& paths);
// The paths in order, the first readable one ending the test with true; when none of them exists,
// whether the home folder opens for listing and is readable and searchable.
bool systemProbe(const std::vector<std::string>& paths);
// Tests answer for the system; an empty probe puts the system's back.
void setProbe(Probe probe);
}  // namespace FullDiskAccess
