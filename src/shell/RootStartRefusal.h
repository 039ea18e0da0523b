// The end of a start as root over another user's home (HomeOwnership): why, on the terminal first,
// then in a dialog when there is a display; the dialog's toolkit runs with root's own home, so it
// too writes nothing in the other one. Called by main() before anything else exists.
#pragma once

#include "platform/HomeOwnership.h"

namespace RootStartRefusal {
inline const QString kTitle = QStringLiteral("Reradaz does not start as root here");
// The exit status of a refused start.
constexpr int kStatus = 1;

// Says why the start ends and returns kStatus; the dialog is closed by the user.
int refuse(const HomeOwnership::Foreign& foreign, int argc, char* argv[]);
}  // namespace RootStartRefusal
