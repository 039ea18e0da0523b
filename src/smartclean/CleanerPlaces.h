// Where each Smart Clean category looks, fixed once per scan: the labelled tool folders and the
// folders whose entries it lists, with the Linux counterpart of each macOS place beside it. The
// scanners read this table and the cleanup's gate allows removal only inside it, so the two can
// never disagree. A plain value; any thread.
#pragma once

#include "smartclean/CleanerCategory.h"

#include <QString>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CleanerPlaces {
public:
    using CategoryType = CleanerCategory::CategoryType;

    // The Linux places that stand beside the macOS ones (from LinuxPlaces); an empty text is no place.
    struct Counterparts {
        std::string cacheHome;                  // $XDG_CACHE_HOME
        std::string dataHome;                   // $XDG_DATA_HOME
        std::string configHome;                 // $XDG_CONFIG_HOME
        std::string stateHome;                  // $XDG_STATE_HOME
        std::string trash;                      // the home freedesktop Trash
        std::vector<std::string> leftoverRoots; // $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME
        std::string downloads;                  // the XDG user folders
        std::string desktop;
        std::string documents;
        std::string pictures;

        // This machine's, read from the environment.
        static Counterparts standard();
    };

    // A single folder or file the category lists under a label.
    struct Named {
        QString label;
        std::string path;
        std::string base;  // the home folder, or the XDG folder of a counterpart: no link may lie between
        bool operator==(const Named&) const = default;
    };

    // A folder whose contents the category lists; it holds only what lies strictly below it.
    struct Root {
        enum class Role {
            entries,           // anything below it
            nodeModules,       // only folders named "node_modules" (a project root)
            freedesktopTrash,  // the "files" folder of a freedesktop Trash: an item's info file goes with it
            xdgLeftovers,      // an XDG folder searched for leftovers by the Linux apps' identifiers
        };
        std::string path;
        Role role = Role::entries;
        bool operator==(const Root&) const = default;
    };

    struct Places {
        std::vector<Named> named;
        std::vector<Root> roots;
        // Folders inside the roots that the category never walks and never removes from.
        std::vector<std::string> skipped;
    };

    // A browser's entry in a cache folder (~/Library/Caches/Google, $XDG_CACHE_HOME/google-chrome),
    // and the identifier of the running browser that writes it.
    struct BrowserFolder {
        std::string path;
        QString identifier;
        bool operator==(const BrowserFolder&) const = default;
    };

    // `systemRoot` prefixes the few places outside the home folder ("/Applications", the tools'
    // marker paths); empty for the real machine. `screenshotLocation` is the location setting as
    // the scan found it, already expanded and standardized.
    CleanerPlaces(std::string home, std::string systemRoot, std::optional<std::string> screenshotLocation,
                  Counterparts counterparts);

    const std::string& home() const { return home_; }
    const std::string& systemRoot() const { return systemRoot_; }
    const Counterparts& counterparts() const { return counterparts_; }
    // An absolute path outside the home folder, below the system root.
    std::string systemPath(const std::string& absolute) const { return systemRoot_ + absolute; }

    const Places& of(CategoryType type) const { return places_[static_cast<size_t>(type)]; }

    // The entries of $XDG_CACHE_HOME that the labelled tool folders take ("google-chrome", "mozilla",
    // "yarn", ...): like cachesCoveredElsewhere in ~/Library/Caches, never application caches.
    static const std::set<std::string>& cacheHomeEntriesTaken();
    // The cache entries of the browsers whose running applications the cleanup warns of, from the
    // same table as the "Browser Caches" rows; each browser's in ~/Library/Caches, then in the cache home.
    std::vector<BrowserFolder> browserFolders() const;

    // Whether the cleanup may remove `path` for a category: it is one of the category's labelled
    // paths, with no symbolic link between its base folder and it, or it lies strictly below one of
    // the category's folders (a project root: only a "node_modules" folder) with no link between
    // that folder and it. A link above the folder is fine; an item that is itself a link goes as
    // the link. Reads the links on disk.
    bool admits(CategoryType type, const std::string& path) const;
    // True when `path` lies strictly below `top` and no symbolic link lies between them: the
    // parent of `path` resolves to the resolved `top` followed by the same components.
    static bool linkFreeBelow(const std::string& top, const std::string& path);
    // The folder of the category that holds `path`, if any.
    const Root* rootHolding(CategoryType type, const std::string& path) const;
    // The fixed safety rules (SafetyChecker::isCleanerSafe) on the path as shown and on the place
    // it really is: its folder with every link resolved, followed by its name (an item that is a
    // link goes as the link). False when the folder cannot be resolved. Reads the links on disk.
    static bool isCleanerSafeWhereItIs(const std::string& path);

    // The location setting's folder that the screenshot scanner adds beside the Desktop, if any:
    // a leading "~" expanded to `home`, the path standardized, and nothing when it is the Desktop
    // itself or not an absolute path.
    static std::optional<std::string> screenshotFolder(const std::string& home, const QString& location);

private:
    void build();
    void addNamed(CategoryType type, const QString& label, const std::string& homeRelative,
                  const std::string& linuxBase, const char* linuxRelative);
    void addRoot(CategoryType type, const std::string& path, Root::Role role = Root::Role::entries);

    std::string home_;
    std::string systemRoot_;
    std::optional<std::string> screenshotLocation_;
    Counterparts counterparts_;
    std::array<Places, CleanerCategory::kTypeCount> places_;
};
