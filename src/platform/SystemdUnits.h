// What systemd starts on its own, read the way the startup items list needs it: the service
// units of one manager (the user's, the one every user's manager shares, or the system's) with
// their enabled state from systemctl, the file that defines each unit (first in systemd's folder
// order), and the program its effective ExecStart= runs. Nothing here changes a unit. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SystemdUnits {

enum class Scope { user, global, system };

inline constexpr const char* systemctl = "/usr/bin/systemctl";

// A unit file as list-unit-files reports it.
struct Listed {
    std::string name;
    bool enabled = false;
    bool operator==(const Listed&) const = default;
};

// The arguments that list a manager's service unit files.
std::vector<std::string> listArguments(Scope scope);
// Rows of list-unit-files output whose state is "enabled" or "disabled"; template units (a name
// with "@") and every other state are left out.
std::vector<Listed> parseUnitFiles(std::string_view output);
// Runs systemctl through the command runner; nothing when it fails.
std::vector<Listed> list(Scope scope);

// The folders each manager loads units from, in systemd's order of precedence.
struct SearchPaths {
    std::vector<std::string> user, global, system;
    const std::vector<std::string>& of(Scope scope) const;
};
// From the XDG folders of the running user and systemd's fixed folders.
SearchPaths defaultSearchPaths();
// The folders whose units belong to the user alone: $XDG_CONFIG_HOME/systemd/user and
// $XDG_DATA_HOME/systemd/user.
std::vector<std::string> userOwnedFolders();

// Where the --global and --system units that were added to the system (by its administrator, or
// by software installed outside the distribution's packages) live, apart from the distribution's
// own. The system's own units are never offered to be switched off; a package of other software
// that installs into the distribution's folders is not told apart, and is not offered either.
struct AddedUnitFolders {
    // global: /etc/systemd/user, /usr/local/lib/systemd/user; system: /etc/systemd/system,
    // /usr/local/lib/systemd/system.
    SearchPaths added;
    // global: /usr/lib/systemd/user, /lib/systemd/user, /usr/share/systemd/user; system:
    // /usr/lib/systemd/system, /lib/systemd/system.
    SearchPaths distribution;

    // Whether `unit`, whose effective file is `file`, is an added one: `file` lies directly in an
    // added folder of `scope` and is a file of its own there (a link only when it leads out of
    // every distribution folder), and no distribution folder of `scope` has an entry of its name,
    // nor, for an instance ("getty@tty1.service"), of its template's ("getty@.service"): a full
    // copy of the distribution's unit is still the distribution's.
    bool holds(Scope scope, const std::string& unit, const std::string& file) const;
};
AddedUnitFolders defaultAddedUnitFolders();

// The path of `unit` in the first folder that has an entry of that name (the entry itself, not
// what a link points to).
std::optional<std::string> unitFile(const std::vector<std::string>& folders, const std::string& unit);
// The unit's drop-in files ("<unit>.d/*.conf", and the "<type>.d" and dash-prefix folders), a name
// in an earlier folder hiding the same name in later ones, in the order systemd applies them.
std::vector<std::string> dropIns(const std::vector<std::string>& folders, const std::string& unit);
// The first word of the first ExecStart= of [Service] after the files are applied in order (an
// empty ExecStart= clears those before it): quotes and escapes honoured, the "@-:+!" prefixes
// dropped. Nothing when no command remains.
std::optional<std::string> program(const std::vector<std::string>& files);
// The first word of one ExecStart= value, as above.
std::optional<std::string> firstWord(std::string_view command);

}  // namespace SystemdUnits
