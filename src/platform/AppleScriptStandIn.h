// Answers the three System Events scripts of the login apps from the XDG autostart folders, as the
// script runner would on the other system: the listing ("name||program" per login app the desktop
// starts), deleting a login item by name and making one for a program, or bringing back a
// switched-off one by name when its program is gone. Autostart entries are switched off and on by a
// key in the user's own file (a copy when the entry is the system's); no file is ever deleted and
// none is overwritten by a new one. Any other script fails. Stateless apart from its folders; any
// thread.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AppleScriptStandIn {
public:
    static inline const QString kSeveralProgramsFormat = QStringLiteral("More than one login app starts %1");
    static inline const QString kSeveralNamesFormat = QStringLiteral("More than one login app is named %1");
    static inline const QString kNoSuchNameFormat = QStringLiteral("No login app is named %1");
    static inline const QString kUnknownScript = QStringLiteral("This script is not understood here");

    struct Folders {
        std::string user;                 // $XDG_CONFIG_HOME/autostart
        std::vector<std::string> system;  // each $XDG_CONFIG_DIRS entry + "/autostart"
    };
    static Folders defaultFolders();
    static std::string userAutostartFolder();

    // The names in XDG_CURRENT_DESKTOP, in order; none when it is unset or empty.
    static std::vector<std::string> currentDesktops();

    // Finds a bare program name in PATH; nothing when absent.
    using FindProgram = std::function<std::optional<std::string>(const std::string& name)>;
    static std::optional<std::string> findInPath(const std::string& name);

    explicit AppleScriptStandIn(Folders folders = defaultFolders(), FindProgram findProgram = &findInPath);

    // Runs one script: its output, or a ShellRunner::CommandError for "/usr/bin/osascript" whose
    // output says why.
    std::string run(const std::string& script) const;

    // One autostart entry as the listing sees it.
    struct Entry {
        std::string id;    // file name
        std::string file;  // the file in effect (the user's hides the system's of the same name)
        bool isUserFile = false;
        QString name;
        std::string program;  // absolute, or empty
        bool switchedOff = false;
        // OnlyShowIn and NotShowIn let the current desktop start it.
        bool forThisDesktop = true;
        // No TryExec, or one naming an executable file.
        bool tryExecFound = true;
        // Whether the desktop starts it at login, switched on.
        bool starts() const { return !switchedOff && forThisDesktop && tryExecFound; }
    };
    // The entries in effect, Type=Application only, by file name.
    std::vector<Entry> entries() const;
    // Those the listing shows: started at login, with no line break or "||" in name or program.
    std::vector<Entry> listed() const;

    // Exec quoting for one argument: quoted when it holds a reserved character, with `"` `` ` ``
    // `$` `\` escaped inside and "%" doubled; then the general escapes of a desktop file value.
    static std::string quotedExecArgument(const std::string& argument);

private:
    std::string listing() const;
    void deleteItem(const QString& name) const;
    void makeItem(const std::string& path) const;
    void switchBackOn(const QString& name) const;
    void writeSwitchedOn(const Entry& entry) const;
    // Writes the user's file for `entry` with `key` set to `value` in its main group.
    void writeUserFile(const Entry& entry, const std::vector<std::pair<std::string, std::string>>& keys) const;

    Folders folders_;
    FindProgram findProgram_;
};
