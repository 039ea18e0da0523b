/*
 * Reads systemd's unit folders and systemctl output without changing any unit. list() runs
 * systemctl and parseUnitFiles() keeps the enabled or disabled service rows. unitFile() finds the
 * defining file over folders from defaultSearchPaths(), and dropIns() collects the matching *.conf
 * files. program() replays every ExecStart= over the files in the order given and passes the
 * survivor to firstWord(). holds() decides from the folder lists of defaultAddedUnitFolders()
 * whether a unit's effective file was added to the system.
 */
#include "platform/SystemdUnits.h"

#include "foundation/Paths.h"
#include "foundation/ShellRunner.h"
#include "platform/FileReading.h"
#include "platform/LinuxPlaces.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr std::string_view kBlanks = " \t";

// Strips spaces, tabs and carriage returns at both ends, so CRLF unit files still match
// "[Service]" and "ExecStart"; an all-blank input gives an empty view.
std::string_view trimmed(std::string_view s)
{
    const size_t start = s.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    const size_t end = s.find_last_not_of(" \t\r");
    return s.substr(start, end - start + 1);
}

// lstat, not stat: a link counts as an entry even when its target is missing, so unitFile() stops
// at it instead of looking further.
bool hasEntry(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

constexpr size_t kUnitFileLimit = 1024 * 1024;

std::vector<std::string> confFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (std::string& name : FileReading::listNames(folder).value_or(std::vector<std::string>()))
        if (name.size() > 5 && name.ends_with(".conf")) names.push_back(std::move(name));
    return names;
}

// The template an instance unit is made from ("getty@tty1.service" -> "getty@.service"); nothing
// for a unit that is no instance.
std::optional<std::string> templateOf(const std::string& unit)
{
    const size_t at = unit.find('@');
    const size_t dot = unit.rfind('.');
    // The '.' must come after '@' with at least one character between, so "getty@.service" (a
    // template itself) and "a@b" give nothing.
    if (at == std::string::npos || dot == std::string::npos || dot <= at + 1) return std::nullopt;
    return unit.substr(0, at + 1) + unit.substr(dot);
}

// $XDG_RUNTIME_DIR when it is set to an absolute path.
std::string runtimeDir()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    // Unset or relative values give empty, which makes defaultSearchPaths() leave every runtime
    // folder out.
    if (!value || value[0] != '/') return {};
    return Paths::standardizePath(value);
}

}  // namespace

namespace SystemdUnits {

std::vector<std::string> listArguments(Scope scope)
{
    const char* manager = scope == Scope::user ? "--user" : scope == Scope::global ? "--global" : "--system";
    return {manager, "list-unit-files", "--type=service", "--no-legend", "--no-pager"};
}

std::vector<Listed> parseUnitFiles(std::string_view output)
{
    std::vector<Listed> units;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = output.substr(pos, end - pos);
        pos = end + 1;
        // Only the first two blank-separated columns are read, name and state; any further column
        // is ignored.
        std::string_view fields[2];
        size_t count = 0, at = 0;
        while (count < 2) {
            at = line.find_first_not_of(kBlanks, at);
            if (at == std::string_view::npos) break;
            const size_t stop = std::min(line.find_first_of(kBlanks, at), line.size());
            fields[count++] = line.substr(at, stop - at);
            at = stop;
        }
        // Blank or one-column lines and names with '@' are skipped; "ssh.service enabled enabled"
        // becomes {ssh.service, true}, and a "static" or "masked" row is dropped.
        if (count < 2 || fields[0].find('@') != std::string_view::npos) continue;
        if (fields[1] != "enabled" && fields[1] != "disabled") continue;
        units.push_back({std::string(fields[0]), fields[1] == "enabled"});
    }
    return units;
}

std::vector<Listed> list(Scope scope)
{
    try {
        return parseUnitFiles(ShellRunner::run(systemctl, listArguments(scope)));
    } catch (const ShellRunner::Error&) {
        return {};
    }
}

const std::vector<std::string>& SearchPaths::of(Scope scope) const
{
    return scope == Scope::user ? user : scope == Scope::global ? global : system;
}

std::vector<std::string> userOwnedFolders()
{
    return {Paths::join(LinuxPlaces::place(LinuxPlaces::Kind::configHome), "systemd/user"),
            Paths::join(LinuxPlaces::place(LinuxPlaces::Kind::dataHome), "systemd/user")};
}

SearchPaths defaultSearchPaths()
{
    SearchPaths p;
    const std::string config = LinuxPlaces::place(LinuxPlaces::Kind::configHome);
    const std::string data = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
    const std::string runtime = runtimeDir();
    // Blank folders (from an unknown home or runtime directory) and repeats are not added, so a
    // folder keeps its first, higher rank.
    auto add = [](std::vector<std::string>& to, const std::string& folder) {
        if (!folder.empty() && std::find(to.begin(), to.end(), folder) == to.end()) to.push_back(folder);
    };
    auto inRuntime = [&](const char* tail) { return runtime.empty() ? std::string() : Paths::join(runtime, tail); };
    auto below = [](const std::string& base, const char* tail) { return base.empty() ? std::string() : Paths::join(base, tail); };

    // The order decides which file unitFile() picks: control and transient folders first, then
    // configuration, runtime, data and vendor folders, generator.late last.
    add(p.user, below(config, "systemd/user.control"));
    add(p.user, inRuntime("systemd/user.control"));
    add(p.user, inRuntime("systemd/transient"));
    add(p.user, inRuntime("systemd/generator.early"));
    add(p.user, below(config, "systemd/user"));
    for (const std::string& dir : LinuxPlaces::configDirs()) add(p.user, Paths::join(dir, "systemd/user"));
    add(p.user, "/etc/systemd/user");
    add(p.user, inRuntime("systemd/user"));
    add(p.user, "/run/systemd/user");
    add(p.user, inRuntime("systemd/generator"));
    add(p.user, below(data, "systemd/user"));
    for (const std::string& dir : LinuxPlaces::dataDirs()) add(p.user, Paths::join(dir, "systemd/user"));
    add(p.user, "/usr/local/lib/systemd/user");
    add(p.user, "/usr/lib/systemd/user");
    add(p.user, inRuntime("systemd/generator.late"));

    p.global = {"/etc/systemd/user", "/run/systemd/user", "/usr/local/share/systemd/user", "/usr/share/systemd/user",
                "/usr/local/lib/systemd/user", "/usr/lib/systemd/user"};
    p.system = {"/etc/systemd/system.control", "/run/systemd/system.control", "/run/systemd/transient",
                "/run/systemd/generator.early", "/etc/systemd/system", "/etc/systemd/system.attached",
                "/run/systemd/system", "/run/systemd/system.attached", "/run/systemd/generator",
                "/usr/local/lib/systemd/system", "/lib/systemd/system", "/usr/lib/systemd/system",
                "/run/systemd/generator.late"};
    return p;
}

AddedUnitFolders defaultAddedUnitFolders()
{
    AddedUnitFolders f;
    f.added.global = {"/etc/systemd/user", "/usr/local/lib/systemd/user"};
    f.added.system = {"/etc/systemd/system", "/usr/local/lib/systemd/system"};
    f.distribution.global = {"/usr/lib/systemd/user", "/lib/systemd/user", "/usr/share/systemd/user"};
    f.distribution.system = {"/usr/lib/systemd/system", "/lib/systemd/system"};
    return f;
}

bool AddedUnitFolders::holds(Scope scope, const std::string& unit, const std::string& file) const
{
    // User units are never added ones; for the other scopes any distribution claim on the name
    // makes the answer false.
    if (scope == Scope::user) return false;
    const std::vector<std::string>& folders = added.of(scope);
    // The file must sit directly in an added folder: its parent has to equal one exactly, so a
    // file in a subfolder does not count.
    if (std::find(folders.begin(), folders.end(), Paths::parentPath(file)) == folders.end()) return false;
    if (unitFile(distribution.of(scope), unit)) return false;
    // An instance ("getty@tty1.service") copied in full is still the distribution's template.
    if (const std::optional<std::string> name = templateOf(unit); name && unitFile(distribution.of(scope), *name))
        return false;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return false;
    // A regular file counts as added; any other non-link type does not.
    if (S_ISREG(st.st_mode)) return true;
    if (!S_ISLNK(st.st_mode)) return false;
    // Aliases of the distribution's units are links into its folders ("display-manager.service").
    const std::string target = Paths::resolved(file);
    if (target.empty()) return false;
    // Distribution folders of both scopes are checked, each compared in resolved form when it
    // resolves, so a folder reached through a linked parent still matches the link's target.
    for (const std::vector<std::string>* list : {&distribution.global, &distribution.system})
        for (const std::string& folder : *list) {
            const std::string real = Paths::resolved(folder);
            if (Paths::isSameOrBelow(target, real.empty() ? folder : real)) return false;
        }
    return true;
}

std::optional<std::string> unitFile(const std::vector<std::string>& folders, const std::string& unit)
{
    for (const std::string& folder : folders) {
        const std::string path = Paths::join(folder, unit);
        // The first folder with an entry wins, so the folders must be passed in precedence order.
        if (hasEntry(path)) return path;
    }
    return std::nullopt;
}

std::vector<std::string> dropIns(const std::vector<std::string>& folders, const std::string& unit)
{
    // A unit a-b-c.service reads the folders service.d, a-.service.d, a-b-.service.d and a-b-c.service.d.
    std::vector<std::string> dropInFolders;
    // A name with no '.' only gets its own "<unit>.d" folder; each '-' in the stem adds one prefix
    // folder.
    const size_t dot = unit.rfind('.');
    if (dot != std::string::npos) {
        const std::string type = unit.substr(dot + 1);
        const std::string stem = unit.substr(0, dot);
        dropInFolders.push_back(type + ".d");
        for (size_t dash = stem.find('-'); dash != std::string::npos; dash = stem.find('-', dash + 1))
            dropInFolders.push_back(stem.substr(0, dash + 1) + "." + type + ".d");
    }
    dropInFolders.push_back(unit + ".d");

    std::map<std::string, std::string> byName;  // sorted by file name, which is the order of application
    for (const std::string& folder : folders)
        for (const std::string& sub : dropInFolders) {
            const std::string dir = Paths::join(folder, sub);
            // emplace keeps the first path stored for a name, so /etc/…/10-x.conf hides
            // /usr/lib/…/10-x.conf; the map then yields all names sorted across folders.
            for (const std::string& name : confFilesIn(dir)) byName.emplace(name, Paths::join(dir, name));
        }
    std::vector<std::string> files;
    for (const auto& entry : byName) files.push_back(entry.second);
    return files;
}

std::optional<std::string> firstWord(std::string_view command)
{
    command = trimmed(command);
    // Any run of the prefix characters is dropped, in any order, so "-!/bin/true" gives
    // "/bin/true".
    while (!command.empty() && std::string_view("@-:+!").find(command.front()) != std::string_view::npos)
        command.remove_prefix(1);
    std::string word;
    char quote = 0;
    bool any = false;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        // Escapes are checked before quotes, so they also work inside quotes; \n, \t and \s become
        // their characters, any other escaped character is kept as itself.
        if (c == '\\' && i + 1 < command.size()) {
            const char next = command[++i];
            switch (next) {
            case 'n': word += '\n'; break;
            case 't': word += '\t'; break;
            case 's': word += ' '; break;
            default: word += next;
            }
            any = true;
            continue;
        }
        // Inside quotes blanks belong to the word: '-"/opt/my app" --x' gives "/opt/my app".
        if (quote) {
            if (c == quote) quote = 0;
            else word += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            any = true;
            continue;
        }
        if (c == ' ' || c == '\t') break;
        word += c;
        any = true;
    }
    if (!any || word.empty()) return std::nullopt;
    return word;
}

std::optional<std::string> program(const std::vector<std::string>& files)
{
    std::vector<std::string> commands;
    for (const std::string& file : files) {
        // A file that cannot be read within kUnitFileLimit (1 MiB) reads as empty and adds
        // nothing.
        const std::string text = FileReading::readSmallFile(file, kUnitFileLimit).value_or("");
        bool inService = false;
        std::string pending;  // a line continued with a trailing backslash
        std::istringstream lines(text);
        std::string raw;
        while (std::getline(lines, raw)) {
            std::string_view line = trimmed(raw);
            if (pending.empty() && (line.empty() || line.front() == '#' || line.front() == ';')) continue;
            if (!line.empty() && line.back() == '\\') {
                // A continued line loses its backslash and gains a space before the next line is
                // joined; a continuation still pending at a file's end is discarded with that
                // file's state.
                pending.append(line.substr(0, line.size() - 1));
                pending += ' ';
                continue;
            }
            std::string full = pending + std::string(line);
            pending.clear();
            line = full;
            if (line.front() == '[') {
                // Only an exact "[Service]" header opens the section; any other header closes it.
                inService = line == "[Service]";
                continue;
            }
            if (!inService) continue;
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos || trimmed(line.substr(0, eq)) != "ExecStart") continue;
            const std::string_view value = trimmed(line.substr(eq + 1));
            // An empty value clears every command collected so far, from earlier files too, so a
            // drop-in's "ExecStart=" then "ExecStart=/usr/bin/b" yields "/usr/bin/b".
            if (value.empty()) commands.clear();
            else commands.emplace_back(value);
        }
    }
    if (commands.empty()) return std::nullopt;
    return firstWord(commands.front());
}

}  // namespace SystemdUnits
