// The end of a start as root over another user's home (HomeOwnership): why, on the terminal first,
// then in a dialog when a display takes the process; the dialog's toolkit runs with root's own home,
// so it too writes nothing in the other one. Where no display can be opened, the terminal's line is
// all: the toolkit is never started, since it aborts there. Called by main() before anything else
// exists.
#pragma once

#include "platform/HomeOwnership.h"

#include <string>

namespace RootStartRefusal {
inline const QString kTitle = QStringLiteral("Reradaz does not start as root here");
// The exit status of a refused start.
constexpr int kStatus = 1;

// The toolkit platforms the dialog may use, for QT_QPA_PLATFORM: of those QT_QPA_PLATFORM names (X,
// then Wayland, when unset), the ones whose display accepts this process now, then "offscreen" for
// one gone since; empty when none does, and for an offscreen or minimal toolkit.
std::string platforms();
// Says why the start ends and returns kStatus; a dialog shown is closed by the user.
int refuse(const HomeOwnership::Foreign& foreign, int argc, char* argv[]);
}  // namespace RootStartRefusal
