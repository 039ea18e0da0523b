// The one table through which the command runner finds each system tool: a tool path as the
// program names it (often a macOS path) maps to the program that stands in for it on this system,
// or to none when this system has no such tool.
#pragma once

#include <string>
#include <vector>

namespace SystemTools {
inline constexpr const char* pkexec = "/usr/bin/pkexec";
inline constexpr const char* shell = "/bin/sh";

// The program to start for `tool`: the first of the table's candidates that exists; `tool`
// itself for a path the table does not list; empty when the table lists no program present here.
std::string resolve(const std::string& tool);

// A tool this system lacks that the program answers itself, in process: it takes the arguments and
// returns or throws as ShellRunner::run does. Null for every other tool.
using StandIn = std::string (*)(const std::vector<std::string>& arguments);
StandIn standIn(const std::string& tool);

// Whether running `tool` can work here: a stand-in answers it or the table finds its program.
bool isAvailable(const std::string& tool);
}  // namespace SystemTools
