/*
 * Decides from the effective user, the environment and the owners of files whether a start writes
 * into a home that is not its own, and builds the texts that say so. rootOverAnotherHome gathers
 * HOME and the four XDG folders, resolved by xdgFolder, and finds each one's owner through
 * nearestExisting. refusal puts that owner into the message, and useRootsOwnHome rewrites the
 * environment so later lookups resolve to root's home. leftByRoot does the opposite check for a
 * user other than root, and reportLeftByRoot adds a chown command built from backTo and
 * shell-quoted folders.
 */
#include "platform/HomeOwnership.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "foundation/ShellRunner.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const QString HomeOwnership::kRefusal = QStringLiteral(
    "Reradaz was started as root over another user's home: %1 belongs to %2. It stops here and changes "
    "nothing there, since what it would leave there as root's would break that user's later runs.\n\n"
    "Start it as yourself: it asks for administrator rights itself when an action needs them. What "
    "needs the whole app as administrator (the Snapshots list on btrfs) runs with root's own home: "
    "start it with sudo -H, which gives root its own home whatever sudo is set to keep.");

const QString HomeOwnership::kLeftByRoot = QStringLiteral(
    "Files of Reradaz in your home belong to root, left by an earlier run as root: %1. Until they are "
    "yours again, what they hold (settings, quarantined items) cannot be read or changed; nothing in "
    "them was changed or set aside. To give them back to you, run: %2");

const QString HomeOwnership::kLeftByRootTitle = QStringLiteral("Some of Reradaz's files belong to root");

namespace {
struct XdgFolder {
    const char* variable;
    const char* fallback;  // below HOME
};
constexpr XdgFolder kXdgFolders[] = {
    {"XDG_CONFIG_HOME", ".config"},
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_CACHE_HOME", ".cache"},
    {"XDG_STATE_HOME", ".local/state"},
};

std::string xdgFolder(const XdgFolder& folder, const std::string& home)
{
    const char* value = std::getenv(folder.variable);
    // Only an absolute value is taken. An unset, empty or relative one falls back to the default
    // below home, e.g. XDG_CACHE_HOME=cache gives home/.cache.
    return value && value[0] == '/' ? std::string(value) : Paths::join(home, folder.fallback);
}

// `path`, or the nearest folder above it that exists, with its owner: where a start would make what
// is missing, so its owner decides. Nothing when neither can be looked at.
std::optional<HomeOwnership::Foreign> nearestExisting(std::string path)
{
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return HomeOwnership::Foreign{path, st.st_uid};
        // errno is saved before any further call can overwrite it.
        const int err = errno;
        const std::string parent = Paths::parentPath(path);
        // Only a missing path is walked upward, e.g. a missing /home/u/.local/state goes on to
        // /home/u/.local, then to /home/u. Any other error, or reaching the top, gives nothing.
        if (err != ENOENT || parent.empty() || parent == path) return std::nullopt;
        path = parent;
    }
}

QString nameOf(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    // A uid with no entry in the password database is shown by number, e.g. "user 1001".
    return QStringLiteral("user %1").arg(uid);
}

// Who `chown` gives the files back to: this user and its login group.
std::string backTo()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && pw->pw_name[0] != '\0') {
        const std::string name = pw->pw_name;
        // Only a name of letters, digits, underscore, hyphen and dot is put into the shell command
        // as it stands. Any other falls back to numeric ids such as "1000:1000", which need no
        // quoting.
        const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        });
        // The trailing colon with no group after it makes chown use that user's login group.
        if (plain) return name + ":";
    }
    return std::to_string(::geteuid()) + ":" + std::to_string(::getegid());
}
}  // namespace

std::optional<HomeOwnership::Foreign> HomeOwnership::rootOverAnotherHome()
{
    if (::geteuid() != 0) return std::nullopt;
    const std::string home = Paths::homeDirectory();
    std::vector<std::string> places{home};
    for (const XdgFolder& folder : kXdgFolders) places.push_back(xdgFolder(folder, home));
    for (const std::string& place : places) {
        // Owner 0 is root's own folder and passes. The first place owned by anyone else ends the
        // search.
        if (std::optional<Foreign> nearest = nearestExisting(place); nearest && nearest->owner != 0) return nearest;
    }
    return std::nullopt;
}

QString HomeOwnership::refusal(const Foreign& foreign)
{
    return kRefusal.arg(Paths::display(foreign.path), nameOf(foreign.owner));
}

bool HomeOwnership::useRootsOwnHome()
{
    const passwd* root = ::getpwuid(0);
    if (!root || !root->pw_dir || root->pw_dir[0] != '/') return false;
    // Without XAUTHORITY the display's key is looked for in HOME: read there, never written.
    if (const char* key = std::getenv("XAUTHORITY"); !key || !*key) {
        const std::string inHome = Paths::join(Paths::homeDirectory(), ".Xauthority");
        if (::access(inHome.c_str(), R_OK) == 0) ::setenv("XAUTHORITY", inHome.c_str(), 1);
    }
    ::setenv("HOME", root->pw_dir, 1);
    // With the XDG variables unset, each falls back to its default under the new HOME.
    for (const XdgFolder& folder : kXdgFolders) ::unsetenv(folder.variable);
    return true;
}

std::vector<std::string> HomeOwnership::leftByRoot(const std::vector<Place>& places)
{
    std::vector<std::string> folders;
    // Root's own start would only find its own files, so it reports nothing.
    if (::geteuid() == 0) return folders;
    auto roots = [](const std::string& path, bool follow) {
        struct stat st {};
        // The folder itself is checked through links, while each named file uses lstat, so a
        // symlink is judged by its own owner. A missing path fails the stat and counts as not
        // root's.
        return (follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0 && st.st_uid == 0;
    };
    for (const Place& place : places) {
        const bool any = roots(place.folder, true) || std::any_of(place.files.begin(), place.files.end(), [&](const std::string& name) {
                             return roots(Paths::join(place.folder, name), false);
                         });
        if (any) folders.push_back(place.folder);
    }
    return folders;
}

QString HomeOwnership::reportLeftByRoot(const std::vector<Place>& places)
{
    const std::vector<std::string> folders = leftByRoot(places);
    if (folders.empty()) return {};
    QStringList shown;
    // All reported folders go into one chown command, each quoted for the shell.
    std::string command = "sudo chown -R " + backTo();
    for (const std::string& folder : folders) {
        shown << Paths::display(folder);
        command += " " + ShellRunner::shellQuote(folder);
    }
    const QString text = kLeftByRoot.arg(shown.join(QStringLiteral(", ")), Paths::display(command));
    Log::notice(Log::launch(), text);
    return text;
}
