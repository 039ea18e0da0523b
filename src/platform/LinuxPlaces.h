// Where Linux keeps what macOS keeps in the home folder's well-known places: the XDG base folders,
// the home freedesktop Trash and the XDG user folders. Every module that looks in a macOS place also
// looks in its counterpart from here, so this is the one table of them. Stateless: each call reads
// the environment (HOME through Paths, the XDG variables, $XDG_CONFIG_HOME/user-dirs.dirs) afresh.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace LinuxPlaces {

enum class Kind {
    cache,      // $XDG_CACHE_HOME, default ~/.cache
    trash,      // the home freedesktop Trash, $XDG_DATA_HOME/Trash (items in files/, records in info/)
    dataHome,   // $XDG_DATA_HOME, default ~/.local/share
    configHome, // $XDG_CONFIG_HOME, default ~/.config
    stateHome,  // $XDG_STATE_HOME, default ~/.local/state
    download,   // the XDG user folders: only when user-dirs.dirs sets them,
    desktop,
    pictures,
    videos,     // except Videos: with no entry, ~/Videos when it exists
    music,
    documents,
};

// The folder for `kind`, standardised, or empty when there is none: a user folder that
// user-dirs.dirs does not set (or sets to something relative; Videos falls back to ~/Videos when
// unset and present), or any place that is the home folder
// or holds it (which is how user-dirs switches a folder off). An unset or relative XDG variable
// takes its default.
std::string place(Kind kind);

// The Linux counterparts of a macOS place given relative to the home folder ("Library/Caches",
// "Downloads", "Movies", "Library/Caches/<tool>"; a leading "~/" or the home folder itself is
// accepted too). A path below a mapped place keeps its tail ("Library/Caches/pip" -> cache/pip).
// Empty when the place has none (~/Library/Logs: user logs go to the journal) or its counterpart was
// dropped. A counterpart may equal the macOS path itself (DOWNLOAD set to ~/Downloads): callers that
// walk both count a path reached twice once.
std::vector<std::string> counterparts(std::string_view macPlace);

// Where apps leave their settings and data: $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME, in
// that order, those that survive the home rule.
std::vector<std::string> leftoverRoots();

// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) and $XDG_CONFIG_DIRS (default /etc/xdg), in
// order of preference, relative entries and repeats left out.
std::vector<std::string> dataDirs();
std::vector<std::string> configDirs();

}  // namespace LinuxPlaces
