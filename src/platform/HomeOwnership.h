// Whose home a start of the app writes in. A run as root over another user's home (`sudo -E`) would
// leave root's files there, which that user's later runs can neither read nor replace (the
// settings, the quarantine, the running-app lock). main() asks first of all, before the running-app
// lock, and such a start ends having written nothing in that home; benches and tests never ask.
// Stateless: reads the environment and the file system afresh at each call.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <sys/types.h>

class HomeOwnership {
public:
    // What a refused start says, on the terminal and in its dialog: %1 the folder, %2 its owner.
    static const QString kRefusal;

    // A folder of another user that a start as root would write in.
    struct Foreign {
        std::string path;
        uid_t owner = 0;
    };
    // For a start whose effective user is root: the first of HOME, $XDG_CONFIG_HOME,
    // $XDG_DATA_HOME, $XDG_CACHE_HOME and $XDG_STATE_HOME (an unset or relative one taking its
    // default below HOME) that is not root's; a folder still missing counts as the nearest one above
    // it that exists, where the start would make it. Nothing for any other user, and for root over
    // root's own home.
    static std::optional<Foreign> rootOverAnotherHome();
    static QString refusal(const Foreign& foreign);
    // Points HOME at root's own home from the password database and the XDG folders at their
    // defaults below it, so what a refused start still runs (Qt's font setup, for its dialog) writes
    // nothing in the other home; the display's key is still found where it was. False when the
    // password database names no home for root.
    static bool useRootsOwnHome();
};
