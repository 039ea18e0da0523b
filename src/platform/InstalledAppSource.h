// This machine's desktop applications, as the uninstaller lists them beside the Applications
// folders: the desktop entries of the XDG applications folders (with the flatpak exports and the
// snap desktop folder), each told apart as an AppImage, a Debian package, a flatpak, a snap or other,
// with the path and size the uninstaller shows. Also the two facts the leftover searches share: the
// identifiers of the listed apps and the names below the XDG folders that belong to no app. Reads
// only; nothing named in a desktop file is ever run. One instance per scan, used from one thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class InstalledAppSource {
public:
    // Where to look; tests point these at fixture trees.
    struct Roots {
        std::string home;
        // Folders named "applications", highest precedence first: a desktop-file ID found in an
        // earlier one shadows the same ID in the later ones.
        std::vector<std::string> applicationFolders;
        // Flatpak installations (each holding app/ and exports/), the user's first.
        std::vector<std::string> flatpakInstallations;
        std::string snapDesktopFolder;
        std::string snapMount;  // where a snap's "<name>/current" lives
        std::string snapFiles;  // where "<name>_<revision>.snap" lives
        std::string dpkgInfo;   // "<package>.list" files
        std::string dpkgStatus;

        // This machine's: $XDG_DATA_HOME and $XDG_DATA_DIRS (through LinuxPlaces), then the flatpak
        // exports and the snap desktop folder; dpkg's own folders.
        static Roots standard();
    };

    enum class Kind { appImage, debianPackage, flatpak, snap, other };

    // One listed desktop application: what its entry says.
    struct Entry {
        std::string desktopId;  // "org.example.Editor.desktop"
        std::string entryPath;  // the desktop file that won its ID
        std::string identifier; // the flatpak ID, the snap name, or the desktop-file ID less ".desktop"
        QString name;
        QString icon;            // the Icon value: a theme name or an absolute file
        std::string program;     // Exec's program, as written
        std::string flatpakId;   // X-Flatpak
        std::string snapName;    // X-SnapInstanceName, or the snap desktop file's own prefix
    };

    // Where the application itself lives and what it weighs.
    struct Installation {
        Kind kind = Kind::other;
        std::string appPath;
        uint64_t appSize = 0;
    };

    using FolderSize = std::function<uint64_t(const std::string& path)>;

    // Names in the XDG data, config, cache and state folders that are shared by every app (menus,
    // icons, the Trash, keyrings, ...) and so are never anyone's leftover.
    static const std::set<std::string, std::less<>>& neverListedNames();
    static bool isNeverListed(std::string_view name) { return neverListedNames().count(name) > 0; }

    explicit InstalledAppSource(Roots roots = Roots::standard());

    const Roots& roots() const { return m_roots; }

    // The applications to list: Type=Application entries that are neither NoDisplay nor Hidden,
    // the first file of each desktop-file ID, in folder order then path order. Read once.
    const std::vector<Entry>& entries();
    // The identifiers of entries() (the Smart Clean leftover search skips entries naming them).
    std::set<std::string> listedIdentifiers();
    // Whether any applications folder could be listed.
    bool anyFolderReadable();

    // Tells the kind of an entry of entries() and measures it; `folderSize` measures a folder (a
    // flatpak's deployment). A Debian package's size also counts the package that owns the program
    // the entry runs (links resolved) when that is another package built from the same source.
    Installation installation(const Entry& entry, const FolderSize& folderSize);

    // The size of `path` when it is an AppImage the user may move to the Trash: a regular file of
    // theirs ending ".AppImage" (in any case), below `home` and reached through no link. Nothing
    // otherwise.
    static std::optional<uint64_t> usersAppImageSize(const std::string& path, const std::string& home);
    // Whether a name ends ".AppImage", in any mix of cases; the name without that ending.
    static bool hasAppImageSuffix(std::string_view name);
    static std::string_view withoutAppImageSuffix(std::string_view name);

    // The paths a package's file list may give for the program at `program`: the file its links
    // lead to first (the program on PATH is often an alternatives link), then each link on the way
    // from the last; each also under its other name on a merged /usr ("/usr/bin/x" is "/bin/x").
    static std::vector<std::string> ownerCandidates(const std::string& program);

    // The desktop-file ID of `path` below the applications folder `folder` ("kde/app.desktop" ->
    // "kde-app.desktop").
    static std::string desktopFileId(std::string_view folder, std::string_view path);

private:
    void load();
    // One package of dpkg's status: its size in bytes and the source package it was built from.
    struct PackageRecord {
        uint64_t size = 0;
        std::string source;
    };
    void loadDpkgLists();
    std::optional<std::string> debianPackageOf(const std::string& entryPath);
    std::optional<std::string> debianPackageOfProgram(const Entry& entry);
    const PackageRecord* debianPackage(const std::string& package);
    uint64_t debianInstalledSize(const std::string& package);
    std::optional<Installation> asAppImage(const Entry& entry) const;
    std::optional<Installation> asFlatpak(const Entry& entry, const FolderSize& folderSize) const;
    Installation asSnap(const Entry& entry) const;

    Roots m_roots;
    bool m_loaded = false;
    bool m_anyReadable = false;
    std::vector<Entry> m_entries;
    // Filled on first use: which package ships each desktop file and each path an entry's program
    // may be, and each package's record.
    std::optional<std::map<std::string, std::string, std::less<>>> m_packageOfFile;
    std::optional<std::map<std::string, PackageRecord, std::less<>>> m_packages;
};
