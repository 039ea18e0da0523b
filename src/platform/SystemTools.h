// The one table through which the command runner finds each system tool: a tool path as the
// program names it (often a macOS path) maps to the program that stands in for it on this system,
// or to none when this system has no such tool.
#pragma once

#include <string>

namespace SystemTools {
inline constexpr const char* pkexec = "/usr/bin/pkexec";
inline constexpr const char* shell = "/bin/sh";

// The program to start for `tool`: the first of the table's candidates that exists; `tool`
// itself for a path the table does not list; empty when the table lists no program present here.
std::string resolve(const std::string& tool);
}  // namespace SystemTools
