// The XDG base folders the system care tools read, until the shared table of Linux places is
// available to them: the same call shape, so switching over is a change of include.
#pragma once

#include <string>

namespace LinuxPlaces {
enum class Kind { cache, dataHome, configHome };
// The folder, standardised; an unset or relative variable takes its default below the home
// folder; empty when the folder is the home folder or holds it.
std::string place(Kind kind);
}  // namespace LinuxPlaces
