// Whose home a start of the app writes in. A run as root over another user's home (`sudo -E`) would
// leave root's files there, which that user's later runs can neither read nor replace (the
// settings, the quarantine, the running-app lock). main() asks first of all, before the running-app
// lock, and such a start ends having written nothing in that home; benches and tests never ask. A
// user's own start names what an earlier run as root already left as root's, and how to give it
// back. Stateless: reads the environment and the file system afresh at each call.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class HomeOwnership {
public:
    // What a refused start says, on the terminal and in its dialog: %1 the folder, %2 its owner.
    static const QString kRefusal;
    // What a user's start says about root's files in this home, in its log and over its window: %1
    // the folders, %2 the command; and the title it shows it under.
    static const QString kLeftByRoot;
    static const QString kLeftByRootTitle;

    // A folder of another user that a start as root would write in, or would make its folder in.
    struct Foreign {
        std::string path;
        uid_t owner = 0;
    };
    // For a start whose effective user is root: the first of HOME, $XDG_CONFIG_HOME,
    // $XDG_DATA_HOME, $XDG_CACHE_HOME and $XDG_STATE_HOME (an unset or relative one taking its
    // default below HOME) that is not root's; a folder still missing is named by the nearest one
    // above it that exists, where the start would make it. Nothing for any other user, and for root
    // over root's own home.
    static std::optional<Foreign> rootOverAnotherHome();
    static QString refusal(const Foreign& foreign);
    // Points HOME at root's own home from the password database and the XDG folders at their
    // defaults below it, so what a refused start still runs (Qt's font setup, for its dialog) writes
    // nothing in the other home; the display's key is still found where it was. False when the
    // password database names no home for root.
    static bool useRootsOwnHome();

    // A folder of the program's in the home, with the files in it that count.
    struct Place {
        std::string folder;
        std::vector<std::string> files;
    };
    // For a start that is not root's: the folders of `places` that are root's or hold a file that is
    // (left by an earlier run as root), which the user cannot mend alone. Missing ones are no one's.
    static std::vector<std::string> leftByRoot(const std::vector<Place>& places);
    // Logs once, at warning level, which of `places` are root's and the command that gives them
    // back; nothing when none is. Returns the text logged.
    static QString reportLeftByRoot(const std::vector<Place>& places);
};
