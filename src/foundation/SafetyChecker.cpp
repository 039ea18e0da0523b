/*
 * Judges a path before removal against fixed tables in a fixed order, and the first match wins.
 * The order is: dangerous extensions, exact system paths and protected prefixes, the root, Linux
 * system folders, and the home or anything holding it. Then come installed applications,
 * credential and personal-data folders inside each form of the home, application data and caution
 * prefixes. Paths are standardised and then given back their "/private" form, so they compare
 * against the long names in the tables. isCleanerSafe first accepts known cache and download
 * folders and refuses system folders not owned by the user. Otherwise it passes only safe or
 * caution verdicts from check.
 */
#include "foundation/SafetyChecker.h"

#include "foundation/Paths.h"
#include "platform/LinuxPlaces.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

namespace {
using namespace std::string_view_literals;
using Level = SafetyChecker::SafetyLevel;

// The sets are never destroyed (AppLifetime.h).
const std::unordered_set<std::string_view>& dangerousExtensions()
{
    // The views refer to string literals, so contains with a std::string compares by content.
    static const auto& set = *new const std::unordered_set<std::string_view>{"keychain-db"sv, "keychain"sv, "keybag"sv};
    return set;
}

const std::unordered_set<std::string_view>& blockedPaths()
{
    // Exact matches only; items below these folders are judged by the prefix tables or later
    // rules.
    static const auto& set = *new const std::unordered_set<std::string_view>{
        "/System"sv, "/usr"sv, "/bin"sv, "/sbin"sv, "/private"sv, "/private/var"sv, "/private/etc"sv,
        "/private/tmp"sv, "/cores"sv, "/dev"sv, "/etc"sv, "/tmp"sv, "/var"sv, "/Volumes"sv,
        "/private/var/db"sv, "/private/var/db/SystemPolicyConfiguration"sv, "/private/var/db/dslocal"sv,
        "/private/var/db/ConfigurationProfiles"sv, "/private/var/folders"sv, "/private/var/run"sv,
        "/private/var/log"sv, "/private/var/audit"sv, "/private/var/protected"sv,
        "/Library/Apple"sv, "/Library/Extensions"sv, "/Library/Frameworks"sv, "/Library/Sandbox"sv,
        "/Library/Security"sv, "/Library/SystemProfiler"sv, "/Library/CoreMediaIO"sv,
        "/Library/DirectoryServices"sv, "/Library/Filesystems"sv, "/Library/Keychains"sv,
        "/Library/OpenDirectory"sv, "/Library/SystemMigration"sv,
        "/System/Library/CoreServices/boot.efi"sv, "/Recovery"sv};
    return set;
}

// Folders guarded by System Integrity Protection.
constexpr std::array blockedPrefixes{
    "/System/"sv, "/usr/bin/"sv, "/usr/sbin/"sv, "/usr/lib/"sv, "/usr/libexec/"sv, "/usr/share/"sv,
    "/usr/standalone/"sv, "/bin/"sv, "/sbin/"sv, "/dev/"sv, "/private/var/db/"sv,
    "/private/var/protected/"sv, "/private/var/audit/"sv, "/Library/Apple/"sv, "/Library/Extensions/"sv,
    "/Library/Frameworks/"sv, "/Library/Keychains/"sv, "/Library/Security/"sv, "/Library/Sandbox/"sv};

// Linux system folders, judged after the tables above.
const std::unordered_set<std::string_view>& linuxBlockedPaths()
{
    // Exact Linux top-level folders. "/home" itself is blocked here, but check does not block
    // other users' homes below it; only isCleanerSafe refuses those.
    static const auto& set = *new const std::unordered_set<std::string_view>{
        "/boot"sv, "/proc"sv, "/sys"sv, "/run"sv, "/lib"sv, "/lib32"sv, "/lib64"sv, "/libx32"sv,
        "/root"sv, "/home"sv, "/srv"sv, "/opt"sv, "/snap"sv};
    return set;
}

// Entries end in "/" so "/libfoo" does not match "/lib/". "/private/etc/" catches items below
// /etc, because check restores the long form first.
constexpr std::array linuxBlockedPrefixes{
    "/boot/"sv, "/proc/"sv, "/sys/"sv, "/run/"sv, "/lib/"sv, "/lib32/"sv, "/lib64/"sv, "/libx32/"sv,
    "/private/etc/"sv};

// What automatic cleanup never touches on Linux, although check() lets the Space Scanner stage it:
// the folders of installed software and system state, and other users' homes. A project linked
// into one of them is not the user's to clean.
constexpr std::array linuxCleanerRefusedBelow{"/usr/"sv, "/opt/"sv, "/var/"sv, "/snap/"sv, "/srv/"sv, "/etc/"sv};
// Anything at or below root's home counts as a system folder for the cleaner.
constexpr std::string_view rootsHome = "/root";
// Only entries strictly below these count, meaning individual homes such as /home/bob, not the
// folders themselves.
constexpr std::array homesFolders{"/home"sv, "/var/home"sv};

// Home-relative; credentials.
constexpr std::array homeBlockedPaths{
    "Library/Keychains"sv, ".ssh"sv, ".gnupg"sv, ".aws"sv, ".kube"sv, "Library/Accounts"sv,
    "Library/IdentityServices"sv, "Library/PersonalizationPortrait"sv, "Library/Biome"sv,
    "Library/DoNotDisturb"sv};

// Home-relative; personal data.
constexpr std::array homeWarningPaths{
    "Library/Mail"sv, "Library/Messages"sv, "Library/Calendars"sv, "Library/Contacts"sv, "Library/Notes"sv,
    "Library/Safari"sv, "Library/Cookies"sv, "Library/Preferences"sv, "Library/Containers"sv,
    "Library/Group Containers"sv, "Library/Saved Application State"sv,
    "Pictures/Photos Library.photoslibrary"sv, "Library/Photos"sv, "Library/Music"sv, "Music/Music"sv,
    "Library/Application Support/com.apple.sharedfilelist"sv, "Library/Application Support/AddressBook"sv,
    "Library/Application Support/iCloud"sv, "Library/Application Support/com.apple.TCC"sv,
    "Library/Application Support/Knowledge"sv, "Library/Fonts"sv, "Library/LaunchAgents"sv};

// The leading "/" makes these match only top-level folders such as "/Library/Caches/x". The home's
// own Library is judged by the home tables, which run first.
constexpr std::array cautionPrefixes{
    "/Library/Caches/"sv, "/Library/Application Support/"sv, "/Library/Preferences/"sv, "/Library/Fonts/"sv,
    "/Library/LaunchAgents/"sv, "/Library/LaunchDaemons/"sv, "/Library/PrivilegedHelperTools/"sv,
    "/Library/Audio/"sv, "/Library/Input Methods/"sv, "/Library/PreferencePanes/"sv, "/Library/Spotlight/"sv,
    "/Library/QuickLook/"sv, "/Applications/"sv};

// The trailing "/" means the folder itself, with no name after it, is not treated as one
// application's data.
constexpr std::string_view applicationSupport = "Library/Application Support/";

// Each template takes one %1 filled by QString::arg; rootFolderText has none.
const QString dangerousExtensionText =
    QStringLiteral("This file (%1) contains encryption keys or passwords. Deleting it will cause irreversible data loss.");
const QString systemCriticalText = QStringLiteral("'%1' is a system-critical directory. Deleting it will break macOS.");
const QString protectedPrefixText =
    QStringLiteral("Files in %1 are protected by System Integrity Protection (SIP). They cannot be deleted.");
const QString installedApplicationText =
    QStringLiteral("'%1' is an installed application. Uninstall properly to remove all associated data.");
const QString credentialsText = QStringLiteral(
    "'%1' contains security credentials (passwords, keys, tokens). Deleting it will lock you out of services.");
const QString userDataText =
    QStringLiteral("'%1' contains important user data. Deleting it may cause data loss. Make a backup first.");
const QString applicationDataText =
    QStringLiteral("Application data for '%1'. Deleting may reset the app or cause data loss.");
const QString cautionPrefixText =
    QStringLiteral("Files in %1 may affect system services or applications. Review before deleting.");
const QString rootFolderText = QStringLiteral("'/' is the root of the file system. Deleting it will break the system.");
const QString homeFolderText = QStringLiteral("'%1' is your home folder. Deleting it would remove all your files.");
const QString holdsHomeText = QStringLiteral("'%1' holds your home folder. Deleting it would remove all your files.");
const QString linuxSystemCriticalText =
    QStringLiteral("'%1' is a system-critical directory. Deleting it will break the system.");
const QString linuxPrefixText = QStringLiteral("Files in %1 belong to the operating system. They cannot be deleted.");

QString text(std::string_view bytes) { return Paths::display(bytes); }

// True for an empty prefix; substr clamps, so a string shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

template <class Table>
const std::string_view* firstPrefix(const Table& table, std::string_view path)
{
    // Returns the first match in table order, so an earlier, shorter prefix wins over a later,
    // longer one.
    const auto it = std::find_if(table.begin(), table.end(), [&](std::string_view p) { return startsWith(path, p); });
    return it == table.end() ? nullptr : &*it;
}

// An entry matches the relative path itself or anything below it.
template <class Table>
const std::string_view* firstEntry(const Table& table, std::string_view relative)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](std::string_view e) {
        // "Library/Mail" matches "Library/Mail" and "Library/Mail/x" but not "Library/Mailbox".
        return relative == e || (startsWith(relative, e) && relative.size() > e.size() && relative[e.size()] == '/');
    });
    return it == table.end() ? nullptr : &*it;
}

std::string home() { return Paths::standardizePath(Paths::homeDirectory()); }

// The text after the last "." of the name; empty when there is none.
std::string lowerExtension(const std::string& name)
{
    // A name starting with a dot, such as ".keychain", counts as having the extension "keychain".
    // Case is folded, so "X.KEYCHAIN" matches too.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Standardisation may drop "/private"; the tables name the long forms.
std::string withPrivateRestored(std::string path)
{
    // Only whole components count: "/var/x" becomes "/private/var/x", but "/variable" stays as it
    // is.
    for (std::string_view top : {"/var"sv, "/tmp"sv, "/etc"sv}) {
        if (path == top || (startsWith(path, top) && path.size() > top.size() && path[top.size()] == '/'))
            return "/private" + path;
    }
    return path;
}

// The home folder as HOME names it and, when a link leads there (/home/alice to /var/home/alice
// on image-based systems), where it really is: its rules hold under both names. Each in the long
// form, so a home below /var or /tmp is still recognised.
std::vector<std::string> homeForms()
{
    const std::string named = home();
    std::vector<std::string> forms{withPrivateRestored(named)};
    // When realpath fails, for example for a missing home, only the named form is checked.
    if (const std::string real = Paths::resolved(named); !real.empty()) {
        std::string longForm = withPrivateRestored(Paths::standardizePath(real));
        // An equal long form is skipped, so each distinct form is tested once.
        if (longForm != forms.front()) forms.push_back(std::move(longForm));
    }
    return forms;
}

bool strictlyBelow(std::string_view path, std::string_view folder)
{
    // Excludes the folder itself: "/home" is not strictly below "/home".
    return path.size() > folder.size() && Paths::isSameOrBelow(path, folder);
}

// The user's own folders, which stay the user's wherever they lie (on some systems the home is
// below /var): the home and the XDG base folders in force, as named and with links resolved.
bool inUsersOwnFolder(const std::string& path, const std::string& homePath)
{
    if (Paths::isSameOrBelow(path, homePath)) return true;
    using LinuxPlaces::Kind;
    std::vector<std::string> own;
    // Empty places are skipped because isSameOrBelow(path, "") is true for every absolute path, so
    // an unset location would claim everything.
    for (const Kind kind : {Kind::cache, Kind::dataHome, Kind::configHome, Kind::stateHome})
        if (std::string place = LinuxPlaces::place(kind); !place.empty()) own.push_back(std::move(place));
    // The same empty guard covers resolved, which returns empty when realpath fails.
    const auto holds = [&](const std::string& folder) { return !folder.empty() && Paths::isSameOrBelow(path, folder); };
    // The named forms are tried first. Resolving touches the file system, so it runs only when
    // they fail, and it then also covers the home through its real location.
    if (std::any_of(own.begin(), own.end(), holds)) return true;
    own.push_back(homePath);
    return std::any_of(own.begin(), own.end(), [&](const std::string& f) { return holds(Paths::resolved(f)); });
}

bool inLinuxSystemFolder(const std::string& path, const std::string& homePath)
{
    const bool system = firstPrefix(linuxCleanerRefusedBelow, path) || Paths::isSameOrBelow(path, rootsHome) ||
                        std::any_of(homesFolders.begin(), homesFolders.end(),
                                    [&](std::string_view folder) { return strictlyBelow(path, folder); });
    // A match in a system folder is forgiven when it is the user's own, such as a home at
    // /var/home/alice.
    return system && !inUsersOwnFolder(path, homePath);
}
}  // namespace

SafetyChecker::SafetyLevel SafetyChecker::check(std::string_view input)
{
    // Standardised first, then the long form is restored, so "/tmp/../etc" and "/etc" both become
    // "/private/etc" and match the tables.
    const std::string path = withPrivateRestored(Paths::standardizePath(input));
    const std::string name = Paths::lastComponent(path);

    // Runs before every other rule, so a key file is blocked wherever it lies, even inside an
    // allowed cache.
    if (const std::string ext = lowerExtension(name); dangerousExtensions().contains(ext))
        return Level::blocked(dangerousExtensionText.arg(text(ext)));
    if (blockedPaths().contains(path)) return Level::blocked(systemCriticalText.arg(text(name)));
    if (const auto* prefix = firstPrefix(blockedPrefixes, path))
        return Level::blocked(protectedPrefixText.arg(text(*prefix)));

    // The root is in no table, so it is tested by value.
    if (path == "/") return Level::blocked(rootFolderText);
    if (linuxBlockedPaths().contains(path)) return Level::blocked(linuxSystemCriticalText.arg(text(name)));
    if (const auto* prefix = firstPrefix(linuxBlockedPrefixes, path))
        return Level::blocked(linuxPrefixText.arg(text(*prefix)));
    // Computed once per call and shared by both home loops below; it reads HOME, the password
    // database and realpath each time.
    const std::vector<std::string> homes = homeForms();
    for (const std::string& homePath : homes) {
        if (path == homePath) return Level::blocked(homeFolderText.arg(text(Paths::lastComponent(homePath))));
        // Any folder holding the home, such as its parent, is blocked, because deleting it would
        // take the home with it.
        if (Paths::isSameOrBelow(homePath, path)) return Level::blocked(holdsHomeText.arg(text(name)));
    }

    // Only items ending in ".app" below /Applications/ count, and they get caution rather than a
    // block.
    if (path.size() > 4 && path.ends_with(".app") && startsWith(path, "/Applications/"))
        return Level::caution(installedApplicationText.arg(text(name)));

    for (const std::string& homePath : homes) {
        // Only paths strictly below this home form, with at least one character after the
        // separating "/", are judged against the home tables.
        if (path.size() <= homePath.size() + 1 || !startsWith(path, homePath) || path[homePath.size()] != '/') continue;
        const std::string_view relative = std::string_view(path).substr(homePath.size() + 1);
        if (const auto* entry = firstEntry(homeBlockedPaths, relative))
            return Level::blocked(credentialsText.arg(text(*entry)));
        if (const auto* entry = firstEntry(homeWarningPaths, relative))
            return Level::warning(userDataText.arg(text(*entry)));
        // "Library/Application Support/Foo/bar" gives a caution naming "Foo", the first component
        // after the folder; extra slashes are skipped first.
        if (startsWith(relative, applicationSupport)) {
            std::string_view rest = relative.substr(applicationSupport.size());
            while (startsWith(rest, "/")) rest.remove_prefix(1);
            if (!rest.empty()) return Level::caution(applicationDataText.arg(text(rest.substr(0, rest.find('/')))));
        }
    }

    // Reached only when no earlier rule matched, including every home rule for each home form.
    if (const auto* prefix = firstPrefix(cautionPrefixes, path))
        return Level::caution(cautionPrefixText.arg(text(*prefix)));
    return Level::safe();
}

bool SafetyChecker::isCleanerSafe(std::string_view input)
{
    // Only standardised here; check below restores the long form on its own.
    const std::string path = Paths::standardizePath(input);
    const std::string homePath = home();

    // The trailing "/" allows only items inside these folders, never a folder itself:
    // "~/Downloads" falls through to the later rules.
    const std::string below[] = {
        homePath + "/Library/Caches/", homePath + "/Library/Logs/", homePath + "/.Trash/", "/private/var/folders/",
        homePath + "/Downloads/",
        homePath + "/Library/Developer/Xcode/DerivedData/", homePath + "/Library/Developer/Xcode/Archives/",
        homePath + "/Library/Developer/CoreSimulator/Caches/", homePath + "/Library/Caches/com.apple.dt.Xcode/",
        homePath + "/Library/Caches/org.swift.swiftpm/"};
    for (const std::string& prefix : below)
        if (startsWith(path, prefix)) return true;

    // Unlike the list above, these allow the folder itself as well as anything below it.
    const std::string sameOrBelow[] = {
        homePath + "/Library/Containers/com.apple.mail/Data/Library/Mail Downloads",
        homePath + "/Library/Containers/com.docker.docker/Data",
        homePath + "/Library/Application Support/MobileSync/Backup"};
    for (const std::string& folder : sameOrBelow)
        if (Paths::isSameOrBelow(path, folder)) return true;

    // The allow lists above win over this refusal, and this refusal wins over check's verdict.
    if (inLinuxSystemFolder(path, homePath)) return false;

    const Level verdict = check(path);
    // Warning and blocked both refuse, so only safe and caution verdicts pass.
    return verdict.kind == Level::Kind::safe || verdict.kind == Level::Kind::caution;
}
