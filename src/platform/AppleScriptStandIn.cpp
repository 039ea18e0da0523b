/*
 * Answers the login-item scripts that LoginItemScripts recognises by reading and writing XDG
 * autostart desktop files. entries() merges the user's autostart folder with the system folders,
 * user first, so the user's file of a name wins. It then reads each Application entry and resolves
 * its program and TryExec through findProgram_. run() sends each script to listing, deleting,
 * making or switching back on, and every failure is thrown as a CommandError naming kOsascript.
 * Files are only written into the user's folder: a system entry is shadowed by a user copy with
 * edited keys.
 */
#include "platform/AppleScriptStandIn.h"

#include "foundation/AtomicFile.h"
#include "foundation/Paths.h"
#include "foundation/ShellRunner.h"
#include "platform/DesktopEntry.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"
#include "platform/LinuxPlaces.h"
#include "platform/LoginItemScripts.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kOsascript = "/usr/bin/osascript";
constexpr std::string_view kDesktopSuffix = ".desktop";

// The message becomes the command's output, so callers handle it like the output of a failed
// script run.
[[noreturn]] void fail(const QString& message) { throw ShellRunner::CommandError(kOsascript, message.toStdString()); }

std::vector<std::string> desktopFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // A missing or unreadable folder counts as empty, and the length check skips a file named only
    // ".desktop".
    for (std::string& name : FileReading::listNames(folder).value_or(std::vector<std::string>()))
        if (name.size() > kDesktopSuffix.size() && name.ends_with(kDesktopSuffix)) names.push_back(std::move(name));
    return names;
}

// The general escapes of a desktop file's string value.
std::string escapedValue(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// The file's text with `keys` set in its main group: an existing line of the key is replaced, a
// missing key is added at the end of the group.
std::string withKeys(const std::string& text, const std::vector<std::pair<std::string, std::string>>& keys)
{
    // Example: main group lines "Name=A" and "Hidden = false" with key Hidden=true; the second
    // line becomes "Hidden=true", while lines in other groups are never touched.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<bool> done(keys.size(), false);
    const std::string header = "[" + std::string(DesktopEntry::mainGroup) + "]";
    bool inMain = false;
    size_t groupEnd = lines.size();
    bool sawMain = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line.front() == '[') {
            if (inMain) groupEnd = i;
            inMain = line == header;
            sawMain = sawMain || inMain;
            continue;
        }
        if (!inMain) continue;
        for (size_t k = 0; k < keys.size(); ++k) {
            const std::string& key = keys[k].first;
            // Prefix match, then optional spaces, then '=': "HiddenX=1" does not match key
            // "Hidden", and every matching line of the key is rewritten.
            if (line.compare(0, key.size(), key) != 0) continue;
            const size_t rest = line.find_first_not_of(' ', key.size());
            if (rest == std::string::npos || line[rest] != '=') continue;
            lines[i] = key + "=" + keys[k].second;
            done[k] = true;
        }
    }
    // With no main group, a header is put first and the new keys go at the end of the file; if the
    // main group is the last group, its end is the file's end.
    if (!sawMain) {
        lines.insert(lines.begin(), header);
        groupEnd = lines.size();
    } else if (inMain) {
        groupEnd = lines.size();
    }
    std::vector<std::string> added;
    for (size_t k = 0; k < keys.size(); ++k)
        if (!done[k]) added.push_back(keys[k].first + "=" + keys[k].second);
    // Blank lines at the group's end stay after the new keys.
    size_t insertAt = groupEnd;
    while (insertAt > 0 && lines[insertAt - 1].empty()) --insertAt;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(), added.end());
    std::string out;
    // getline drops each newline, so every line, the last included, gets one back here.
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Creates `path` with `contents`, failing when anything is there already: 0, or the errno (a
// partly written new file is taken away again).
int createExclusively(const std::string& path, const std::string& contents)
{
    // O_EXCL makes the open fail with EEXIST when anything is at the path, a symbolic link
    // included, so no existing file is ever overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    size_t written = 0;
    bool ok = true;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 is treated as a failure, so the loop cannot spin forever.
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // fsync and close run even after a write failure, so the descriptor is always closed and ok
    // keeps any earlier failure.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) return 0;
    // Falls back to EIO when errno is 0, so any failure returns a nonzero code.
    const int error = errno ? errno : EIO;
    ::unlink(path.c_str());
    return error;
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to an executable regular file counts; access checks execute
    // permission for the process's real ids.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// OnlyShowIn and NotShowIn: the first of the current desktops either list names decides; with no
// match an entry limited to some desktops stays off.
bool isForDesktops(const DesktopEntry& desktop, const std::vector<std::string>& desktops)
{
    // Example: desktops GNOME:Unity, OnlyShowIn=Unity, NotShowIn=GNOME gives false, because GNOME
    // comes first and sits in NotShowIn.
    const std::vector<std::string> only = desktop.list("OnlyShowIn");
    const std::vector<std::string> notShown = desktop.list("NotShowIn");
    for (const std::string& name : desktops) {
        if (contains(only, name)) return true;
        if (contains(notShown, name)) return false;
    }
    // With no desktop named in either list, an entry is shown only when it has no OnlyShowIn key
    // at all.
    return !desktop.value("OnlyShowIn").has_value();
}

}  // namespace

AppleScriptStandIn::Folders AppleScriptStandIn::defaultFolders()
{
    Folders folders;
    folders.user = userAutostartFolder();
    // The order configDirs gives is the order of precedence among system folders in entries().
    for (const std::string& dir : LinuxPlaces::configDirs()) folders.system.push_back(Paths::join(dir, "autostart"));
    return folders;
}

std::string AppleScriptStandIn::userAutostartFolder()
{
    return Paths::join(LinuxPlaces::place(LinuxPlaces::Kind::configHome), "autostart");
}

std::vector<std::string> AppleScriptStandIn::currentDesktops()
{
    std::vector<std::string> names;
    const char* env = std::getenv("XDG_CURRENT_DESKTOP");
    std::string_view rest = env ? env : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        // Empty parts are skipped: "GNOME::X" gives GNOME and X, and a leading colon adds nothing.
        if (colon != 0) names.emplace_back(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return names;
}

std::optional<std::string> AppleScriptStandIn::findInPath(const std::string& name)
{
    const char* env = std::getenv("PATH");
    // An unset or empty PATH falls back to a fixed list, and relative entries are skipped below,
    // so the current directory is never searched.
    const QString path = QString::fromUtf8(env && *env ? env : "/usr/local/bin:/usr/bin:/bin");
    for (const QString& dir : path.split(u':', Qt::SkipEmptyParts)) {
        if (!dir.startsWith(u'/')) continue;
        const std::string candidate = Paths::join(Paths::fromDisplay(dir), name);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

AppleScriptStandIn::AppleScriptStandIn(Folders folders, FindProgram findProgram)
    : folders_(std::move(folders)), findProgram_(std::move(findProgram))
{
}

std::string AppleScriptStandIn::quotedExecArgument(const std::string& argument)
{
    // Example: a$b is quoted because of '$', giving "a\$b"; escapedValue then doubles the
    // backslash. "100%" needs no quotes but still becomes 100%%.
    static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string word;
    const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    if (quote) word += '"';
    for (const char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) word += '\\';
        word += c;
        if (c == '%') word += '%';
    }
    if (quote) word += '"';
    return escapedValue(word);
}

std::vector<AppleScriptStandIn::Entry> AppleScriptStandIn::entries() const
{
    // The first folder holding a file name decides it: the user's own file hides the system's.
    std::map<std::string, std::pair<std::string, bool>> files;
    std::vector<std::pair<std::string, bool>> folders{{folders_.user, true}};
    for (const std::string& f : folders_.system) folders.emplace_back(f, false);
    for (const auto& [folder, isUser] : folders)
        for (const std::string& name : desktopFilesIn(folder)) files.emplace(name, std::make_pair(Paths::join(folder, name), isUser));

    const std::vector<std::string> desktops = currentDesktops();
    std::vector<Entry> result;
    for (const auto& [id, where] : files) {
        const std::optional<DesktopEntry> desktop = DesktopEntry::read(where.first);
        // A user file that is unreadable or not an Application still takes its name, so the system
        // file of that name is not read either.
        if (!desktop || desktop->type() != QStringLiteral("Application")) continue;
        Entry entry;
        entry.id = id;
        entry.file = where.first;
        entry.isUserFile = where.second;
        entry.name = desktop->name();
        entry.switchedOff = desktop->hidden() || !desktop->autostartEnabled();
        entry.forThisDesktop = isForDesktops(*desktop, desktops);
        const std::string program = desktop->program();
        // An absolute Exec program is kept and a bare name is searched in PATH; a relative path
        // containing a slash leaves program empty.
        if (!program.empty() && program.front() == '/') entry.program = program;
        else if (!program.empty() && program.find('/') == std::string::npos) entry.program = findProgram_(program).value_or("");
        const std::string tryExec = desktop->value("TryExec").value_or("");
        if (!tryExec.empty()) {
            // A relative TryExec containing a slash never counts as found.
            if (tryExec.front() == '/') entry.tryExecFound = isExecutableFile(tryExec);
            else entry.tryExecFound = tryExec.find('/') == std::string::npos && findProgram_(tryExec).has_value();
        }
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<AppleScriptStandIn::Entry> AppleScriptStandIn::listed() const
{
    std::vector<Entry> result;
    for (Entry& e : entries()) {
        // A line break or the separator would break the listing's lines apart.
        const bool breaksLines = e.name.contains(u'\n') || e.name.contains(u'\r') ||
                                 e.name.contains(QStringLiteral("||")) ||
                                 e.program.find_first_of("\n\r") != std::string::npos ||
                                 e.program.find("||") != std::string::npos;
        if (e.starts() && !breaksLines) result.push_back(std::move(e));
    }
    return result;
}

std::string AppleScriptStandIn::run(const std::string& script) const
{
    // The parsers are tried in this order, and the first that recognises the script decides;
    // anything unrecognised fails.
    if (script == LoginItemScripts::listing()) return listing();
    if (const auto name = LoginItemScripts::deletedName(script)) {
        deleteItem(*name);
        return {};
    }
    if (const auto path = LoginItemScripts::madePath(script)) {
        makeItem(*path);
        return {};
    }
    if (const auto name = LoginItemScripts::madeName(script)) {
        switchBackOn(*name);
        return {};
    }
    fail(kUnknownScript);
}

std::string AppleScriptStandIn::listing() const
{
    std::string out;
    // One line per listed entry, in the form name||program, which is why listed() drops names and
    // programs that contain these characters.
    for (const Entry& e : listed()) out += e.name.toStdString() + "||" + e.program + "\n";
    return out;
}

void AppleScriptStandIn::deleteItem(const QString& name) const
{
    std::vector<Entry> matches;
    for (Entry& e : listed())
        if (e.name == name) matches.push_back(std::move(e));
    // Only listed entries can match, and a name shared by several is refused rather than guessed.
    if (matches.empty()) fail(kNoSuchNameFormat.arg(name));
    if (matches.size() > 1) fail(kSeveralNamesFormat.arg(name));
    // Hidden=true goes either into the user's own file or into a new user copy that hides the
    // system file.
    writeUserFile(matches.front(), {{"Hidden", "true"}});
}

void AppleScriptStandIn::makeItem(const std::string& path) const
{
    std::vector<Entry> off;
    for (Entry& e : entries()) {
        // An entry this desktop would not start even when switched on is no login app here.
        if (e.program != path || !e.forThisDesktop || !e.tryExecFound) continue;
        if (!e.switchedOff) return;  // already starts at login
        off.push_back(std::move(e));
    }
    // Two or more switched-off entries for the same program make the request ambiguous.
    if (off.size() > 1) fail(kSeveralProgramsFormat.arg(Paths::display(path)));
    if (off.size() == 1) {
        writeSwitchedOn(off.front());
        return;
    }
    const QString failure = FileOperations::shared().makeFolder(folders_.user);
    if (!failure.isEmpty()) fail(failure);
    const std::string base = Paths::lastComponent(path);
    // Name uses the escaped base name and Exec the quoted path, so spaces or '%' in the path
    // survive.
    const std::string contents = "[Desktop Entry]\nType=Application\nName=" + escapedValue(base) +
                                 "\nExec=" + quotedExecArgument(path) + "\n";
    // Tries base.desktop, then base-2.desktop up to base-99.desktop. A name used in any system
    // folder is skipped, EEXIST moves on to the next name, and any other error stops the loop.
    for (int n = 1; n < 100; ++n) {
        const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + std::string(kDesktopSuffix);
        // A user file hides the system's of its name, which may start something else.
        if (std::any_of(folders_.system.begin(), folders_.system.end(),
                        [&](const std::string& folder) { return Paths::exists(Paths::join(folder, name)); }))
            continue;
        const int error = createExclusively(Paths::join(folders_.user, name), contents);
        if (error == 0) return;
        if (error != EEXIST) break;
    }
    fail(QStringLiteral("Couldn't create a login app for %1").arg(Paths::display(path)));
}

void AppleScriptStandIn::switchBackOn(const QString& name) const
{
    // The program is gone, so only the name tells the entry; its TryExec, which most often names
    // that same program, is not asked.
    std::vector<Entry> matches;
    for (Entry& e : entries()) {
        if (e.name != name || !e.switchedOff || !e.forThisDesktop) continue;
        // An entry whose program still exists belongs to makeItem by path; an empty program counts
        // as gone.
        if (!e.program.empty() && Paths::exists(e.program)) continue;
        matches.push_back(std::move(e));
    }
    if (matches.empty()) fail(kNoSuchNameFormat.arg(name));
    if (matches.size() > 1) fail(kSeveralNamesFormat.arg(name));
    writeSwitchedOn(matches.front());
}

void AppleScriptStandIn::writeSwitchedOn(const Entry& entry) const
{
    const std::optional<DesktopEntry> desktop = DesktopEntry::read(entry.file);
    std::vector<std::pair<std::string, std::string>> keys;
    // Only keys that are actually off are written. If the file cannot be read, no keys are added
    // and writeUserFile fails on the read.
    if (desktop && desktop->hidden()) keys.emplace_back("Hidden", "false");
    if (desktop && !desktop->autostartEnabled()) keys.emplace_back("X-GNOME-Autostart-enabled", "true");
    writeUserFile(entry, keys);
}

void AppleScriptStandIn::writeUserFile(const Entry& entry, const std::vector<std::pair<std::string, std::string>>& keys) const
{
    // The copy takes the entry's own file name, so in the user folder it hides the system file of
    // that name.
    const std::string target = Paths::join(folders_.user, entry.id);
    const std::optional<std::string> text = FileReading::readSmallFile(entry.file, DesktopEntry::maxFileSize);
    if (!text) fail(QStringLiteral("Couldn't read %1").arg(Paths::display(entry.file)));
    const std::string updated = withKeys(*text, keys);
    if (!entry.isUserFile) {
        // A copy of the system's entry that hides or restores it; never over a file of the user's.
        const QString failure = FileOperations::shared().makeFolder(folders_.user);
        if (!failure.isEmpty()) fail(failure);
        // Exclusive creation refuses when the user already has anything under that name.
        if (createExclusively(target, updated) != 0) fail(QStringLiteral("Couldn't create %1").arg(Paths::display(target)));
        return;
    }
    struct stat st {};
    // A linked file is left as it is rather than replaced by a plain copy.
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        fail(QStringLiteral("Couldn't change %1").arg(Paths::display(target)));
    // The file's permission bits are carried over to the rewritten file.
    const QString failure = AtomicFile::write(target, QByteArray::fromStdString(updated), st.st_mode & 07777);
    if (!failure.isEmpty()) fail(failure);
}
