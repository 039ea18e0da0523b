/*
 * Lists desktop applications by walking each applications folder of Roots, keeping the first
 * desktop file of every desktop-file ID and reading it through DesktopEntry into an Entry.
 * installation() then sorts an entry into a flatpak, a snap, an AppImage or a Debian package, in
 * that order, and otherwise measures the program file itself. Entries are loaded on the first call
 * to entries() or anyFolderReadable(). dpkg's list files and status file are parsed on first use
 * into two maps that last as long as the instance. Loading the list files calls entries() first,
 * because only the program paths of loaded entries are kept from them.
 */
#include "platform/InstalledAppSource.h"

#include "foundation/Paths.h"
#include "platform/DesktopEntry.h"
#include "platform/FileReading.h"
#include "platform/LinuxPlaces.h"

#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>

namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";
constexpr std::string_view kAppImageSuffix = ".AppImage";
// The root is depth 0, so folders up to four levels below it are searched; deeper folders are
// skipped without notice.
constexpr int kMaxFolderDepth = 4;

// Entry names of a folder, sorted bytewise so the order does not depend on the file system.
std::optional<std::vector<std::string>> sortedNames(const std::string& folder)
{
    // Sorting gives entries their path order within a folder, so which duplicate ID wins is
    // deterministic.
    std::optional<std::vector<std::string>> names = FileReading::listNames(folder);
    if (names) std::sort(names->begin(), names->end());
    return names;
}

// The desktop files below `folder` as (desktop-file ID, path); false when `folder` cannot be listed.
bool collectDesktopFiles(const std::string& root, const std::string& folder, int depth,
                         std::vector<std::pair<std::string, std::string>>& out)
{
    const auto names = sortedNames(folder);
    // Only a root that cannot be listed reports false; the recursive calls ignore the result, so
    // an unlistable subfolder is simply skipped.
    if (!names) return false;
    for (const std::string& name : *names) {
        const std::string path = Paths::join(folder, name);
        struct stat st;
        // lstat means a link to a folder is not S_ISDIR and is never descended, which avoids link
        // loops, while a link whose name ends in ".desktop" is still collected.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth < kMaxFolderDepth) collectDesktopFiles(root, path, depth + 1, out);
        } else if (name.size() > kDesktopSuffix.size() && name.ends_with(kDesktopSuffix)) {
            // The ID is taken relative to the root rather than the current subfolder, so
            // "kde/app.desktop" becomes "kde-app.desktop".
            out.emplace_back(InstalledAppSource::desktopFileId(root, path), path);
        }
    }
    return true;
}

bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The program Exec names as a path: a bare name is looked up on PATH.
std::string programPath(const std::string& program)
{
    // A name with no slash is looked up on PATH; anything containing a slash, relative or
    // absolute, is returned as written.
    if (!program.empty() && program.find('/') == std::string::npos)
        return Paths::fromDisplay(QStandardPaths::findExecutable(Paths::display(program)));
    return program;
}

uint64_t ownSize(const std::string& path, bool followLink)
{
    struct stat st;
    const int rc = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    // A failed stat and a size of zero or less both give 0.
    return rc == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

std::vector<std::string> InstalledAppSource::ownerCandidates(const std::string& program)
{
    std::vector<std::string> out;
    // An empty or relative program yields no candidates.
    if (program.empty() || program.front() != '/') return out;
    auto add = [&out](const std::string& path) {
        // Empty paths and paths already listed are skipped.
        if (path.empty() || std::find(out.begin(), out.end(), path) != out.end()) return;
        out.push_back(path);
        // The "/usr" twin is made by removing the first four characters: "/usr/bin/vim" also adds
        // "/bin/vim", and "/bin/vim" also adds "/usr/bin/vim".
        for (const std::string_view merged : {"/usr/bin/", "/usr/sbin/", "/usr/lib/", "/usr/lib64/", "/usr/lib32/"})
            if (path.starts_with(merged)) out.push_back(path.substr(4));
        for (const std::string_view split : {"/bin/", "/sbin/", "/lib/", "/lib64/", "/lib32/"})
            if (path.starts_with(split)) out.push_back("/usr" + path);
    };
    add(Paths::resolved(program));
    std::vector<std::string> chain;
    std::string path = program;
    // Forty hops bound the walk when links form a loop; readlink fails on a path that is not a
    // link, and that ends the chain.
    for (int hop = 0; hop < 40; ++hop) {
        chain.push_back(path);
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        const std::string next(target, static_cast<size_t>(n));
        // A relative link target is resolved against the folder holding the link, then
        // standardized.
        path = next.front() == '/' ? next : Paths::standardizePath(Paths::join(Paths::parentPath(path), next));
    }
    // Walking the chain backwards lists the hops nearest the final file first. For example,
    // "/usr/bin/editor -> /etc/alternatives/editor -> /usr/bin/vim.basic" adds the resolved file,
    // then "/etc/alternatives/editor", then "/usr/bin/editor".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) add(*it);
    return out;
}

const std::set<std::string, std::less<>>& InstalledAppSource::neverListedNames()
{
    // std::less<> lets isNeverListed look up a string_view without building a std::string.
    static const std::set<std::string, std::less<>> names = {
        "applications", "autostart", "icons",   "mime",    "menus",          "themes",
        "fonts",        "fontconfig", "Trash",  "keyrings", "dconf",         "systemd",
        "flatpak",      "mimeapps.list", "user-dirs.dirs", "recently-used.xbel",
    };
    return names;
}

InstalledAppSource::Roots InstalledAppSource::Roots::standard()
{
    Roots roots;
    roots.home = Paths::standardizePath(Paths::homeDirectory());
    const std::string dataHome = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
    std::vector<std::string> dataFolders;
    if (!dataHome.empty()) dataFolders.push_back(dataHome);
    for (const std::string& folder : LinuxPlaces::dataDirs()) dataFolders.push_back(folder);
    // The user's flatpak installation is added only when the data home is known; the system one is
    // always added.
    if (!dataHome.empty()) roots.flatpakInstallations.push_back(Paths::join(dataHome, "flatpak"));
    roots.flatpakInstallations.push_back("/var/lib/flatpak");
    for (const std::string& installation : roots.flatpakInstallations)
        dataFolders.push_back(Paths::join(installation, "exports/share"));
    // Duplicate folders are dropped while the precedence order is kept: data home, data dirs, then
    // flatpak exports.
    for (const std::string& folder : dataFolders) {
        const std::string applications = Paths::join(folder, "applications");
        if (std::find(roots.applicationFolders.begin(), roots.applicationFolders.end(), applications) ==
            roots.applicationFolders.end())
            roots.applicationFolders.push_back(applications);
    }
    roots.snapDesktopFolder = "/var/lib/snapd/desktop/applications";
    // The snap folder is appended last and without the duplicate check.
    roots.applicationFolders.push_back(roots.snapDesktopFolder);
    roots.snapMount = "/snap";
    roots.snapFiles = "/var/lib/snapd/snaps";
    roots.dpkgInfo = "/var/lib/dpkg/info";
    roots.dpkgStatus = "/var/lib/dpkg/status";
    return roots;
}

InstalledAppSource::InstalledAppSource(Roots roots) : m_roots(std::move(roots)) {}

std::string InstalledAppSource::desktopFileId(std::string_view folder, std::string_view path)
{
    // The folder and its separator are cut off; std::min guards a path shorter than that. With
    // folder "/usr/share/applications" and path "/usr/share/applications/kde/app.desktop", the
    // result is "kde/app.desktop", and then "kde-app.desktop".
    std::string id(path.substr(std::min(path.size(), folder.size() + 1)));
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

void InstalledAppSource::load()
{
    if (m_loaded) return;
    // The flag is set before any work, so a second call returns at once even when nothing was
    // readable.
    m_loaded = true;
    std::set<std::string> seen;
    for (const std::string& folder : m_roots.applicationFolders) {
        std::vector<std::pair<std::string, std::string>> files;
        if (!collectDesktopFiles(folder, folder, 0, files)) continue;
        m_anyReadable = true;
        for (const auto& [id, path] : files) {
            // The first file of an ID decides, also when it hides the application.
            if (!seen.insert(id).second) continue;
            const std::optional<DesktopEntry> desktop = DesktopEntry::read(path);
            if (!desktop || desktop->type() != QLatin1String("Application") || desktop->noDisplay() || desktop->hidden())
                continue;
            Entry entry;
            entry.desktopId = id;
            entry.entryPath = path;
            entry.name = desktop->name();
            entry.icon = desktop->icon();
            entry.program = desktop->program();
            entry.flatpakId = desktop->value("X-Flatpak").value_or(std::string());
            entry.snapName = desktop->value("X-SnapInstanceName").value_or(std::string());
            // A name is taken from the file name only for files below the snap desktop folder that
            // lack X-SnapInstanceName.
            if (entry.snapName.empty() && !m_roots.snapDesktopFolder.empty() &&
                Paths::isSameOrBelow(path, m_roots.snapDesktopFolder)) {
                // Snap's own entries are named "<snap>_<app>.desktop".
                const size_t underscore = id.find('_');
                // "firefox_firefox.desktop" gives "firefox"; a leading underscore gives no name.
                if (underscore != std::string::npos && underscore > 0) entry.snapName = id.substr(0, underscore);
            }
            if (!entry.flatpakId.empty()) entry.identifier = entry.flatpakId;
            else if (!entry.snapName.empty()) entry.identifier = entry.snapName;
            else entry.identifier = id.substr(0, id.size() - kDesktopSuffix.size());
            if (entry.name.isEmpty()) entry.name = Paths::display(entry.identifier);
            m_entries.push_back(std::move(entry));
        }
    }
}

const std::vector<InstalledAppSource::Entry>& InstalledAppSource::entries()
{
    load();
    return m_entries;
}

std::set<std::string> InstalledAppSource::listedIdentifiers()
{
    std::set<std::string> out;
    for (const Entry& entry : entries()) out.insert(entry.identifier);
    return out;
}

bool InstalledAppSource::anyFolderReadable()
{
    load();
    return m_anyReadable;
}

InstalledAppSource::Installation InstalledAppSource::installation(const Entry& entry, const FolderSize& folderSize)
{
    // A flatpak ID with no matching app folder falls through to the later checks, whereas a snap
    // name always makes the entry a snap.
    if (!entry.flatpakId.empty())
        if (auto flatpak = asFlatpak(entry, folderSize)) return *flatpak;
    if (!entry.snapName.empty()) return asSnap(entry);
    if (auto appImage = asAppImage(entry)) return *appImage;
    // The entry counts as a Debian package only when its desktop file itself is named in some
    // package's list file.
    if (auto package = debianPackageOf(entry.entryPath)) {
        Installation debian{Kind::debianPackage, entry.entryPath, debianInstalledSize(*package)};
        // The desktop file often ships apart from the program ("vim-common" beside "vim"); only a
        // sibling of the same source counts, never a dependency.
        const PackageRecord* shipping = debianPackage(*package);
        const std::optional<std::string> runs = debianPackageOfProgram(entry);
        const PackageRecord* running = runs ? debianPackage(*runs) : nullptr;
        // For example, a desktop file shipped in "vim-common" with the program owned by "vim",
        // both with Source "vim", gives the sum of the two sizes; the same package is never
        // counted twice.
        if (shipping && running && *runs != *package && running->source == shipping->source)
            debian.appSize += running->size;
        return debian;
    }

    Installation other{Kind::other, entry.entryPath, 0};
    const std::string program = programPath(entry.program);
    // stat follows links here, so an alternatives link is measured by its target; a program not
    // found on PATH gives 0.
    if (!program.empty() && program[0] == '/') other.appSize = ownSize(program, true);
    return other;
}

bool InstalledAppSource::hasAppImageSuffix(std::string_view name)
{
    // Downloads come as ".AppImage", ".appimage" and other spellings; all run alike.
    if (name.size() < kAppImageSuffix.size()) return false;
    // Only the tail is compared, ignoring ASCII case, so "Tool.appimage" and "Tool.APPIMAGE" both
    // match.
    return std::equal(kAppImageSuffix.begin(), kAppImageSuffix.end(), name.end() - kAppImageSuffix.size(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

std::string_view InstalledAppSource::withoutAppImageSuffix(std::string_view name)
{
    return hasAppImageSuffix(name) ? name.substr(0, name.size() - kAppImageSuffix.size()) : name;
}

std::optional<uint64_t> InstalledAppSource::usersAppImageSize(const std::string& path, const std::string& home)
{
    if (path.empty() || path[0] != '/' || !hasAppImageSuffix(path)) return std::nullopt;
    struct stat st;
    // lstat makes a link named ".AppImage" fail the regular-file test; the file must also belong
    // to the calling user.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) return std::nullopt;
    const std::string real = Paths::resolved(path);
    const std::string realHome = Paths::resolved(home);
    // The file must lie strictly below the resolved home, not be the home itself.
    if (real.empty() || realHome.empty() || real == realHome || !Paths::isSameOrBelow(real, realHome)) return std::nullopt;
    // If any folder on the way is a link, the resolved path differs from the standardized one and
    // the file is refused.
    if (real != Paths::standardizePath(path)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<InstalledAppSource::Installation> InstalledAppSource::asAppImage(const Entry& entry) const
{
    const std::optional<uint64_t> size = usersAppImageSize(entry.program, m_roots.home);
    if (!size) return std::nullopt;
    // The shown path is the standardized Exec path, which the check above made equal to the
    // resolved one.
    return Installation{Kind::appImage, Paths::standardizePath(entry.program), *size};
}

std::optional<InstalledAppSource::Installation> InstalledAppSource::asFlatpak(const Entry& entry,
                                                                             const FolderSize& folderSize) const
{
    // The installation whose exports hold the entry, else the first that has the app.
    std::vector<std::string> candidates;
    // Installations whose exports hold the desktop file are tried first; then every installation
    // again in Roots order, so the first one that has the app folder wins.
    for (const std::string& installation : m_roots.flatpakInstallations)
        if (Paths::isSameOrBelow(entry.entryPath, Paths::join(installation, "exports")))
            candidates.push_back(installation);
    for (const std::string& installation : m_roots.flatpakInstallations) candidates.push_back(installation);
    for (const std::string& installation : candidates) {
        const std::string appFolder = Paths::join(Paths::join(installation, "app"), entry.flatpakId);
        if (!Paths::isDirectory(appFolder)) continue;
        // current -> <arch>/<branch>, whose active -> the deployed commit.
        const std::string active = Paths::resolved(Paths::join(appFolder, "current/active"));
        // The deployment is measured only when "current/active" resolves inside the app folder and
        // a folderSize callback was given; otherwise the flatpak is reported with size 0.
        const bool inside = !active.empty() && Paths::isSameOrBelow(active, Paths::resolved(appFolder));
        return Installation{Kind::flatpak, appFolder, inside && folderSize ? folderSize(active) : 0};
    }
    return std::nullopt;
}

InstalledAppSource::Installation InstalledAppSource::asSnap(const Entry& entry) const
{
    // The snap is reported under its mount path even when nothing is there; the size stays 0 if
    // the "current" link cannot be read.
    Installation snap{Kind::snap, Paths::join(m_roots.snapMount, entry.snapName), 0};
    // /snap/<name>/current -> <revision>; the squashfs behind it is <name>_<revision>.snap.
    char target[256];
    const std::string current = Paths::join(snap.appPath, "current");
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    if (n > 0) {
        // Only the last component of the link target is used, so "/snap/firefox/current -> 4793"
        // leads to "<snapFiles>/firefox_4793.snap", measured without following a link.
        const std::string revision = Paths::lastComponent(std::string_view(target, static_cast<size_t>(n)));
        snap.appSize = ownSize(Paths::join(m_roots.snapFiles, entry.snapName + "_" + revision + ".snap"), false);
    }
    return snap;
}

void InstalledAppSource::loadDpkgLists()
{
    if (m_packageOfFile) return;
    // The map is created before the lists are read, so the lists are read only once, even when
    // every read fails.
    m_packageOfFile.emplace();
    // Only the paths some entry's program may be are kept of the other files: the lists name every
    // file of the system.
    std::set<std::string, std::less<>> wanted;
    for (const Entry& entry : entries())
        for (std::string& path : ownerCandidates(programPath(entry.program))) wanted.insert(std::move(path));
    // A missing info folder is treated as an empty one.
    for (const std::string& name : sortedNames(m_roots.dpkgInfo).value_or(std::vector<std::string>())) {
        if (!endsWith(name, ".list")) continue;
        std::ifstream list(Paths::join(m_roots.dpkgInfo, name));
        // Dropping ".list" keeps any ":<arch>" suffix, which matches the alias that debianPackage
        // records.
        const std::string package = name.substr(0, name.size() - 5);
        for (std::string line; std::getline(list, line);)
            if (endsWith(line, kDesktopSuffix) || wanted.count(line)) m_packageOfFile->emplace(line, package);
    }
}

std::optional<std::string> InstalledAppSource::debianPackageOf(const std::string& entryPath)
{
    loadDpkgLists();
    // The lookup is exact, so the entry path must be spelled as in dpkg's list files.
    const auto found = m_packageOfFile->find(entryPath);
    if (found == m_packageOfFile->end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> InstalledAppSource::debianPackageOfProgram(const Entry& entry)
{
    // Candidates are tried in ownerCandidates order; the first path with an owning package
    // decides.
    for (const std::string& path : ownerCandidates(programPath(entry.program)))
        if (auto package = debianPackageOf(path)) return package;
    return std::nullopt;
}

const InstalledAppSource::PackageRecord* InstalledAppSource::debianPackage(const std::string& package)
{
    if (!m_packages) {
        // One paragraph per package; "Installed-Size" is in KiB; "Source" names the source package
        // (with its version in brackets when that differs), the package's own name when absent. A
        // package of several architectures is also known as "<name>:<arch>", as its list file is.
        m_packages.emplace();
        std::ifstream status(m_roots.dpkgStatus);
        std::string name, arch, source;
        uint64_t kib = 0;
        bool hasSize = false;
        // A paragraph missing Package or a parsable Installed-Size is dropped; emplace keeps the
        // first record when a name repeats.
        auto finish = [&] {
            if (!name.empty() && hasSize) {
                const PackageRecord record{kib * 1024, source.empty() ? name : source};
                m_packages->emplace(name, record);
                if (!arch.empty()) m_packages->emplace(name + ":" + arch, record);
            }
            name.clear();
            arch.clear();
            source.clear();
            kib = 0;
            hasSize = false;
        };
        for (std::string line; std::getline(status, line);) {
            if (line.empty()) {
                // A blank line ends a paragraph; the call after the loop closes the last paragraph
                // when the file does not end with a blank line.
                finish();
            } else if (line.starts_with("Package: ")) {
                name = line.substr(9);
            } else if (line.starts_with("Architecture: ")) {
                arch = line.substr(14);
            } else if (line.starts_with("Source: ")) {
                // The value stops at the first space, so "Source: vim (2:9.0-1)" records "vim".
                const size_t blank = line.find(' ', 8);
                source = line.substr(8, blank == std::string::npos ? std::string::npos : blank - 8);
            } else if (line.starts_with("Installed-Size: ")) {
                try {
                    // A value stoull cannot parse leaves the package without a size, so it is not
                    // recorded.
                    kib = std::stoull(line.substr(16));
                    hasSize = true;
                } catch (...) {
                }
            }
        }
        finish();
    }
    const auto found = m_packages->find(package);
    // The pointer stays valid because the map is never changed after this first fill.
    return found == m_packages->end() ? nullptr : &found->second;
}

uint64_t InstalledAppSource::debianInstalledSize(const std::string& package)
{
    const PackageRecord* record = debianPackage(package);
    // A package missing from the status file counts as size 0.
    return record ? record->size : 0;
}
