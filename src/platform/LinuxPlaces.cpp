/*
 * Maps the macOS home-folder places to their Linux counterparts: the XDG base folders, the home
 * freedesktop Trash and the XDG user folders. place() sends each Kind to baseFolder, userFolder or
 * videosFolder, and each of these passes its result through usable(). usable() keeps only absolute
 * paths, standardises them and empties any that is the home folder or holds it. counterparts()
 * reduces a macOS path to one relative to home, takes the first kMappings entry at or above it and
 * carries the remaining tail over to that kind's folder. Nothing is cached: every call reads the
 * environment and user-dirs.dirs again.
 */
#include "platform/LinuxPlaces.h"

#include "foundation/Paths.h"
#include "platform/FileReading.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace LinuxPlaces {

namespace {

// Byte limit handed to readSmallFile for user-dirs.dirs (64 KiB).
constexpr size_t maxUserDirsSize = 64 * 1024;

// A place is usable unless it is the home folder or holds it, by name or once links are resolved.
bool holdsHome(const std::string& place, const std::string& home)
{
    // The textual check comes first, so a place that names home or one of its parents is refused
    // even when it does not exist.
    if (Paths::isSameOrBelow(home, place)) return true;
    const std::string realPlace = Paths::resolved(place);
    const std::string realHome = Paths::resolved(home);
    // The resolved check catches links, such as a place that is a symlink to home's parent; when
    // either side cannot be resolved (empty), only the textual check above counts.
    return !realPlace.empty() && !realHome.empty() && Paths::isSameOrBelow(realHome, realPlace);
}

std::string usable(const std::string& path, const std::string& home)
{
    // Empty or relative paths give empty, which every caller reads as "no folder".
    if (path.empty() || path[0] != '/') return {};
    std::string standard = Paths::standardizePath(path);
    return holdsHome(standard, home) ? std::string() : standard;
}

// Standardised so the comparisons in holdsHome see home in the same form as the standardised
// places.
std::string home() { return Paths::standardizePath(Paths::homeDirectory()); }

// An XDG base variable: its value when absolute, else home + the default tail.
std::string baseFolder(const char* variable, std::string_view defaultTail, const std::string& home)
{
    // An absolute value is final even when usable() empties it: XDG_CACHE_HOME set to $HOME gives
    // no folder rather than the default.
    if (const char* value = std::getenv(variable); value && value[0] == '/') return usable(value, home);
    return usable(Paths::join(home, defaultTail), home);
}

// One value of user-dirs.dirs: "$HOME" or "$HOME/<path>" or "/<path>", in double quotes, with
// backslash escapes. Anything else is not a folder.
std::optional<std::string> userDirValue(std::string_view raw, const std::string& home)
{
    // Two characters are the least a quoted value can have: the opening and closing quotes.
    if (raw.size() < 2 || raw.front() != '"') return std::nullopt;
    std::string text;
    size_t i = 1;
    for (; i < raw.size() && raw[i] != '"'; ++i) {
        // A backslash takes the next character literally, so \" keeps a quote inside the value; a
        // backslash at the very end is kept and then fails the closing-quote check.
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        text.push_back(raw[i]);
    }
    // Whatever follows the closing quote is ignored.
    if (i >= raw.size()) return std::nullopt;  // no closing quote
    constexpr std::string_view homeVar = "$HOME";
    // "$HOME/Downloads" becomes home + "/Downloads"; a bare "$HOME" becomes home, which usable()
    // later empties, and that is how a folder is switched off.
    if (text.compare(0, homeVar.size(), homeVar) == 0) {
        const std::string_view tail = std::string_view(text).substr(homeVar.size());
        // Rejects values such as "$HOMEX", where the variable name runs on into other text.
        if (!tail.empty() && tail[0] != '/') return std::nullopt;
        return home + std::string(tail);
    }
    // An absolute value is taken as written; no other variable is expanded.
    if (!text.empty() && text[0] == '/') return text;
    return std::nullopt;
}

// The folder user-dirs.dirs gives `key`: nullopt when no line sets it, else the folder or empty
// (switched off, or not a folder).
std::optional<std::string> userFolderEntry(std::string_view key, const std::string& home)
{
    const std::string config = baseFolder("XDG_CONFIG_HOME", ".config", home);
    // With no usable config folder, every user folder counts as unset.
    if (config.empty()) return std::nullopt;
    // A missing or unreadable file reads as empty contents, so every key is unset.
    const std::string contents =
        FileReading::readSmallFile(Paths::join(config, "user-dirs.dirs"), maxUserDirsSize).value_or(std::string());
    std::optional<std::string> found;
    std::string_view rest(contents);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string_view::npos) continue;
        // The key must match exactly up to '=': "XDG_DOWNLOAD_DIR =" with a space does not match.
        if (line.substr(0, equals) != key) continue;
        // The last assignment wins, as when the shell sources the file.
        const std::optional<std::string> value = userDirValue(line.substr(equals + 1), home);
        // A value that cannot be parsed still counts as set, to empty, so it overrides earlier
        // lines and also blocks the Videos fallback.
        found = value ? *value : std::string();
    }
    if (!found) return std::nullopt;
    return found->empty() ? std::string() : usable(*found, home);
}

std::string userFolder(std::string_view key, const std::string& home)
{
    // For these folders, unset and switched off look the same: both give empty.
    return userFolderEntry(key, home).value_or(std::string());
}

// Videos is the one user folder whose default name is not its macOS name: with no entry, the
// default folder stands in when it is there.
std::string videosFolder(const std::string& home)
{
    // Any entry, even an empty one, is final; the fallback applies only when no line sets the key.
    if (std::optional<std::string> entry = userFolderEntry("XDG_VIDEOS_DIR", home)) return *entry;
    const std::string fallback = Paths::join(home, "Videos");
    // The fallback must already exist as a directory.
    return Paths::isDirectory(fallback) ? usable(fallback, home) : std::string();
}

// An unset or empty variable takes `defaults`. Entries are split on ':', and empty, relative and
// home-holding entries are dropped. Repeats are kept once, in the order first seen, so "/a::/a"
// gives {"/a"}.
std::vector<std::string> folderList(const char* variable, std::string_view defaults, const std::string& home)
{
    const char* value = std::getenv(variable);
    std::string_view list = value && *value ? std::string_view(value) : defaults;
    std::vector<std::string> out;
    auto take = [&](std::string_view entry) {
        const std::string folder = usable(std::string(entry), home);
        if (!folder.empty() && std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(folder);
    };
    while (!list.empty()) {
        const size_t colon = list.find(':');
        take(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return out;
}

// macPlace is relative to the home folder.
struct Mapping {
    std::string_view macPlace;
    Kind kind;
};

// counterparts() stops at the first entry at or above the path, so an entry must come before any
// other entry that holds it. A macOS place with no entry, such as Library/Logs, has no
// counterpart.
constexpr Mapping kMappings[] = {
    {"Library/Caches", Kind::cache},
    {".Trash", Kind::trash},
    {"Library/Application Support", Kind::dataHome},
    {"Library/Preferences", Kind::configHome},
    {"Downloads", Kind::download},
    {"Desktop", Kind::desktop},
    {"Pictures", Kind::pictures},
    {"Movies", Kind::videos},
    {"Music", Kind::music},
    {"Documents", Kind::documents},
};

}  // namespace

std::string place(Kind kind)
{
    // Home is read again on every call.
    const std::string h = home();
    switch (kind) {
    case Kind::cache: return baseFolder("XDG_CACHE_HOME", ".cache", h);
    case Kind::trash: {
        const std::string data = baseFolder("XDG_DATA_HOME", ".local/share", h);
        // The Trash path is built from the data folder without checking that it exists.
        return data.empty() ? std::string() : Paths::join(data, "Trash");
    }
    case Kind::dataHome: return baseFolder("XDG_DATA_HOME", ".local/share", h);
    case Kind::configHome: return baseFolder("XDG_CONFIG_HOME", ".config", h);
    case Kind::stateHome: return baseFolder("XDG_STATE_HOME", ".local/state", h);
    case Kind::download: return userFolder("XDG_DOWNLOAD_DIR", h);
    case Kind::desktop: return userFolder("XDG_DESKTOP_DIR", h);
    case Kind::pictures: return userFolder("XDG_PICTURES_DIR", h);
    case Kind::videos: return videosFolder(h);
    case Kind::music: return userFolder("XDG_MUSIC_DIR", h);
    case Kind::documents: return userFolder("XDG_DOCUMENTS_DIR", h);
    }
    // Reached only by a value outside the enumerators; it gives no folder.
    return {};
}

std::vector<std::string> counterparts(std::string_view macPlace)
{
    const std::string h = home();
    std::string relative;
    if (macPlace.substr(0, 2) == "~/") {
        relative = Paths::standardizePath(macPlace.substr(2));
    } else if (!macPlace.empty() && macPlace[0] == '/') {
        const std::string absolute = Paths::standardizePath(macPlace);
        // An absolute path must lie strictly below home; home itself, or a path outside it, has no
        // counterpart.
        if (absolute == h || !Paths::isSameOrBelow(absolute, h)) return {};
        // With home "/home/u", "/home/u/Library/Caches" becomes "Library/Caches".
        relative = absolute.substr(h.size() + 1);
    } else {
        // Any other input is taken as already relative to home.
        relative = Paths::standardizePath(macPlace);
    }
    // ".." would climb out of the counterpart; such a place is no macOS place of the table.
    if (relative.empty() || relative == ".." || relative.compare(0, 3, "../") == 0 ||
        relative.find("/../") != std::string::npos || relative.ends_with("/.."))
        return {};

    for (const Mapping& mapping : kMappings) {
        if (!Paths::isSameOrBelow(relative, mapping.macPlace)) continue;
        const std::string folder = place(mapping.kind);
        // When the matching entry has no folder, the search ends with nothing; no later entry is
        // tried.
        if (folder.empty()) return {};
        if (relative.size() == mapping.macPlace.size()) return {folder};
        // The freedesktop Trash keeps items in files/ beside their records: no one-to-one tail.
        if (mapping.kind == Kind::trash) return {};
        // For "Library/Caches/pip" the tail after "Library/Caches/" is "pip", so the result is the
        // cache folder + "/pip".
        return {Paths::join(folder, std::string_view(relative).substr(mapping.macPlace.size() + 1))};
    }
    return {};
}

std::vector<std::string> leftoverRoots()
{
    std::vector<std::string> out;
    // Repeats are dropped, for example when XDG_DATA_HOME and XDG_STATE_HOME name the same folder.
    for (const Kind kind : {Kind::dataHome, Kind::configHome, Kind::stateHome})
        if (std::string folder = place(kind); !folder.empty() && std::find(out.begin(), out.end(), folder) == out.end())
            out.push_back(std::move(folder));
    return out;
}

std::vector<std::string> dataDirs() { return folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share", home()); }

std::vector<std::string> configDirs() { return folderList("XDG_CONFIG_DIRS", "/etc/xdg", home()); }

}  // namespace LinuxPlaces
