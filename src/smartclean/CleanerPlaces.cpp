/*
 * Builds, for each cleaner category, the folders it may clean. Named entries come from the kNamed
 * table: each row is joined to home and, when it names one, to its folder below the XDG cache,
 * data or config home. Roots are folders that candidate items must lie below. The constructor runs
 * build() once. admits() then judges a path against the category's skipped folders, named paths
 * and roots, and accepts a path only when no link between the matching folder and the path's
 * parent changes where it resolves. Further helpers list browser cache folders and claimed
 * cache-home names, check safety rules where a path really resolves, and turn a screenshot setting
 * into a folder.
 */
#include "smartclean/CleanerPlaces.h"

#include "foundation/Paths.h"
#include "foundation/SafetyChecker.h"
#include "platform/LinuxPlaces.h"

#include <algorithm>

namespace {
using Type = CleanerCategory::CategoryType;
using Role = CleanerPlaces::Root::Role;

// Where a tool keeps on Linux what it keeps in a row's macOS folder: a path below one of the XDG
// base folders, or nothing.
struct LinuxFolder {
    // none means the row has no Linux counterpart, and only the home path is added for it.
    enum class Base { none, cache, data, config };
    Base base = Base::none;
    const char* relative = nullptr;
};
using Base = LinuxFolder::Base;

// homeRelative is appended to home as is, so it begins with "/".
struct NamedRow {
    Type type;
    const char* label;
    const char* homeRelative;
    LinuxFolder linux = {};
    // Only rows that set this feed browserFolders().
    const char* browser = nullptr;  // the running browser that writes this cache, when it is one
};

// The labelled tool folders, in each category's list order.
const NamedRow kNamed[] = {
    {Type::browserCaches, "Safari", "/Library/Caches/com.apple.Safari"},
    {Type::browserCaches, "Safari Previews", "/Library/Caches/com.apple.Safari.SafeBrowsing"},
    {Type::browserCaches, "Chrome", "/Library/Caches/Google/Chrome", {Base::cache, "google-chrome"}, "com.google.chrome"},
    // Chrome's Linux disk cache is inside the folder of the row above.
    {Type::browserCaches, "Chrome (alt)", "/Library/Application Support/Google/Chrome/Default/Cache"},
    {Type::browserCaches, "Firefox", "/Library/Caches/Firefox", {Base::cache, "mozilla/firefox"}, "org.mozilla.firefox"},
    {Type::browserCaches, "Brave", "/Library/Caches/BraveSoftware", {Base::cache, "BraveSoftware"}, "com.brave.browser"},
    {Type::browserCaches, "Edge", "/Library/Caches/Microsoft Edge", {Base::cache, "microsoft-edge"}, "com.microsoft.edgemac"},
    {Type::browserCaches, "Opera", "/Library/Caches/com.operasoftware.Opera", {Base::cache, "opera"}},
    {Type::browserCaches, "Arc", "/Library/Caches/company.thebrowser.Browser"},
    {Type::systemLogs, "Crash Reports", "/Library/Logs/DiagnosticReports"},
    {Type::systemLogs, "Analytics", "/Library/Logs/CoreSimulator"},
    {Type::iTunesTemp, "Music Cache", "/Library/Caches/com.apple.Music"},
    {Type::iTunesTemp, "Podcasts Cache", "/Library/Caches/com.apple.podcasts"},
    {Type::mailCaches, "Mail Downloads", "/Library/Containers/com.apple.mail/Data/Library/Mail Downloads"},
    {Type::mailCaches, "Mail Caches", "/Library/Caches/com.apple.mail"},
    {Type::xcodeJunk, "Derived Data", "/Library/Developer/Xcode/DerivedData"},
    {Type::xcodeJunk, "Archives", "/Library/Developer/Xcode/Archives"},
    {Type::xcodeJunk, "iOS Device Logs", "/Library/Developer/Xcode/iOS Device Logs"},
    {Type::xcodeJunk, "Old Simulators", "/Library/Developer/CoreSimulator/Caches"},
    {Type::xcodeJunk, "Simulator Runtime", "/Library/Developer/CoreSimulator/Devices"},
    {Type::xcodeJunk, "Xcode Cache", "/Library/Caches/com.apple.dt.Xcode"},
    {Type::xcodeJunk, "Swift Package Cache", "/Library/Caches/org.swift.swiftpm"},
    {Type::xcodeJunk, "Previews", "/Library/Developer/Xcode/UserData/Previews"},
    {Type::dockerData, "Docker Desktop Data", "/Library/Containers/com.docker.docker/Data"},
    {Type::dockerData, "Docker Caches", "/Library/Caches/com.docker.docker"},
    {Type::dockerData, "Docker Logs", "/Library/Logs/Docker"},
    {Type::nodeModules, "npm Cache", "/.npm/_cacache"},
    {Type::nodeModules, "npm Logs", "/.npm/_logs"},
    {Type::nodeModules, "Yarn Cache", "/Library/Caches/Yarn", {Base::cache, "yarn"}},
    {Type::nodeModules, "pnpm Cache", "/Library/pnpm/store", {Base::data, "pnpm/store"}},
    {Type::homebrewCache, "Homebrew Downloads", "/Library/Caches/Homebrew", {Base::cache, "Homebrew"}},
    {Type::homebrewCache, "Homebrew Logs", "/Library/Logs/Homebrew"},
    {Type::vsCodeCache, "VS Code Cache", "/Library/Application Support/Code/Cache", {Base::config, "Code/Cache"}},
    {Type::vsCodeCache, "VS Code CachedData", "/Library/Application Support/Code/CachedData", {Base::config, "Code/CachedData"}},
    {Type::vsCodeCache, "VS Code Workspaces", "/Library/Application Support/Code/User/workspaceStorage",
     {Base::config, "Code/User/workspaceStorage"}},
    {Type::vsCodeCache, "VS Code Logs", "/Library/Application Support/Code/logs", {Base::config, "Code/logs"}},
    {Type::vsCodeCache, "Cursor Cache", "/Library/Application Support/Cursor/Cache", {Base::config, "Cursor/Cache"}},
    {Type::vsCodeCache, "Cursor CachedData", "/Library/Application Support/Cursor/CachedData",
     {Base::config, "Cursor/CachedData"}},
    {Type::vsCodeCache, "Cursor Workspaces", "/Library/Application Support/Cursor/User/workspaceStorage",
     {Base::config, "Cursor/User/workspaceStorage"}},
    {Type::vsCodeCache, "Cursor Logs", "/Library/Application Support/Cursor/logs", {Base::config, "Cursor/logs"}},
};

// The trailing slash makes the prefix test in firstEntryBelow match whole components only.
constexpr std::string_view kCachesPrefix = "/Library/Caches/";

// The first component of `relative` below `folder` ("/Library/Caches/Google/Chrome" -> "Google"),
// or empty when it is not below it.
std::string_view firstEntryBelow(std::string_view relative, std::string_view folder)
{
    // With an empty folder, every relative path matches and its first component is returned:
    // "mozilla/firefox" gives "mozilla".
    if (!relative.starts_with(folder)) return {};
    const std::string_view rest = relative.substr(folder.size());
    // With no further slash, find gives npos and the whole rest is returned: "yarn" gives "yarn".
    return rest.substr(0, rest.find('/'));
}
}  // namespace

// Any place may come back empty. build() and addNamed treat an empty place as absent: addRoot
// rejects it, and the trash steps and addNamed test for it.
CleanerPlaces::Counterparts CleanerPlaces::Counterparts::standard()
{
    using LinuxPlaces::Kind;
    Counterparts c;
    c.cacheHome = LinuxPlaces::place(Kind::cache);
    c.dataHome = LinuxPlaces::place(Kind::dataHome);
    c.configHome = LinuxPlaces::place(Kind::configHome);
    c.stateHome = LinuxPlaces::place(Kind::stateHome);
    c.trash = LinuxPlaces::place(Kind::trash);
    c.leftoverRoots = LinuxPlaces::leftoverRoots();
    c.downloads = LinuxPlaces::place(Kind::download);
    c.desktop = LinuxPlaces::place(Kind::desktop);
    c.documents = LinuxPlaces::place(Kind::documents);
    c.pictures = LinuxPlaces::place(Kind::pictures);
    return c;
}

// All members are set before build(), which reads home_, screenshotLocation_ and counterparts_.
CleanerPlaces::CleanerPlaces(std::string home, std::string systemRoot, std::optional<std::string> screenshotLocation,
                             Counterparts counterparts)
    : home_(std::move(home)),
      systemRoot_(std::move(systemRoot)),
      screenshotLocation_(std::move(screenshotLocation)),
      counterparts_(std::move(counterparts))
{
    build();
}

void CleanerPlaces::addNamed(Type type, const QString& label, const std::string& homeRelative,
                             const std::string& linuxBase, const char* linuxRelative)
{
    // places_ is indexed by the category type's numeric value.
    auto& named = places_[static_cast<size_t>(type)].named;
    // The third field is the base that admits() checks the path against for links; here it is
    // home.
    named.push_back({label, home_ + homeRelative, home_});
    // The tool's own Linux folder, below the XDG folder it belongs to.
    if (linuxBase.empty() || !linuxRelative) return;
    const std::string counterpart = Paths::join(linuxBase, linuxRelative);
    // If an XDG base resolves to the same string as the home path, only one entry is kept.
    // Otherwise the Linux entry's base is the XDG folder, not home.
    if (counterpart != named.back().path) named.push_back({label, counterpart, linuxBase});
}

const std::set<std::string>& CleanerPlaces::cacheHomeEntriesTaken()
{
    // Built once, on first call, by the function-local static. The base test also keeps rows
    // without a Linux relative path (null) away from firstEntryBelow.
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        for (const NamedRow& row : kNamed)
            if (row.linux.base == Base::cache) out.insert(std::string(firstEntryBelow(row.linux.relative, "")));
        return out;
    }();
    return names;
}

std::vector<CleanerPlaces::BrowserFolder> CleanerPlaces::browserFolders() const
{
    std::vector<BrowserFolder> out;
    for (const NamedRow& row : kNamed) {
        if (!row.browser) continue;
        const QString identifier = QString::fromUtf8(row.browser);
        // Only the first folder below the home caches folder is reported: a row at
        // /Library/Caches/A/B yields home + /Library/Caches/A. Rows outside that folder add no
        // home entry.
        if (const std::string_view entry = firstEntryBelow(row.homeRelative, kCachesPrefix); !entry.empty())
            out.push_back({home_ + std::string(kCachesPrefix) + std::string(entry), identifier});
        // The Linux folder is likewise cut to its first component below the cache home, and
        // skipped when no cache home is known. One browser row can therefore give two folders.
        if (row.linux.base == Base::cache && !counterparts_.cacheHome.empty())
            out.push_back({Paths::join(counterparts_.cacheHome, firstEntryBelow(row.linux.relative, "")), identifier});
    }
    return out;
}

void CleanerPlaces::addRoot(Type type, const std::string& path, Role role)
{
    // Empty or relative paths are dropped here, which also discards missing counterparts.
    if (path.empty() || path[0] != '/') return;
    auto& roots = places_[static_cast<size_t>(type)].roots;
    // A counterpart that is one of the category's folders already, or inside one, adds nothing.
    for (const Root& r : roots)
        if (Paths::isSameOrBelow(path, r.path)) return;
    roots.push_back({path, role});
}

void CleanerPlaces::build()
{
    const Counterparts& c = counterparts_;
    // Maps a row's base to its counterpart folder; none gives an empty string, which addNamed
    // treats as no counterpart.
    const auto baseFolder = [&c](Base base) {
        switch (base) {
        case Base::cache: return c.cacheHome;
        case Base::data: return c.dataHome;
        case Base::config: return c.configHome;
        case Base::none: break;
        }
        return std::string();
    };
    // Rows are added in table order, so each category's named list keeps that order.
    for (const NamedRow& row : kNamed)
        addNamed(row.type, QString::fromUtf8(row.label), row.homeRelative, baseFolder(row.linux.base), row.linux.relative);

    const auto inHome = [this](const char* relative) { return home_ + relative; };

    addRoot(Type::applicationCaches, inHome("/Library/Caches"));
    addRoot(Type::applicationCaches, c.cacheHome);

    addRoot(Type::applicationLogs, inHome("/Library/Logs"));

    // Up to four roots; duplicates and nested ones collapse in addRoot.
    for (const std::string& root : {inHome("/Downloads"), inHome("/Desktop"), c.downloads, c.desktop})
        addRoot(Type::unusedDiskImages, root);

    for (const char* root : {"/Library/Application Support", "/Library/Preferences", "/Library/Saved Application State"})
        addRoot(Type::applicationLeftovers, inHome(root));
    // Each leftover root carries the xdgLeftovers role.
    for (const std::string& root : c.leftoverRoots) addRoot(Type::applicationLeftovers, root, Role::xdgLeftovers);

    addRoot(Type::trash, inHome("/.Trash"));
    // Only the trash's files subfolder is a root for the Trash category.
    if (!c.trash.empty()) addRoot(Type::trash, Paths::join(c.trash, "files"), Role::freedesktopTrash);

    addRoot(Type::downloads, inHome("/Downloads"));
    addRoot(Type::downloads, c.downloads);

    for (const std::string& root : {inHome("/Library"), c.cacheHome, c.dataHome, c.configHome, c.stateHome})
        addRoot(Type::largeFiles, root);
    // The Trash's files leave only with their info files, through the Trash category.
    if (!c.trash.empty()) places_[static_cast<size_t>(Type::largeFiles)].skipped.push_back(c.trash);

    addRoot(Type::screenshots, inHome("/Desktop"));
    // Added after the home Desktop, so a location equal to it or inside it adds nothing.
    if (screenshotLocation_) addRoot(Type::screenshots, *screenshotLocation_);
    addRoot(Type::screenshots, c.desktop);
    // Where the desktops of Linux save screenshots.
    if (!c.pictures.empty()) addRoot(Type::screenshots, Paths::join(c.pictures, "Screenshots"));

    // Under these roots, admits() accepts only paths whose last component is node_modules.
    for (const std::string& root :
         {inHome("/Developer"), inHome("/Projects"), inHome("/Documents"), inHome("/Desktop"), c.documents, c.desktop})
        addRoot(Type::nodeModules, root, Role::nodeModules);

    addRoot(Type::iOSBackups, inHome("/Library/Application Support/MobileSync/Backup"));
}

namespace {
// An absolute path without empty, "." or ".." components and without a trailing "/".
bool isPlainAbsolute(std::string_view path)
{
    // "/" alone, relative paths and trailing slashes are all refused.
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
    size_t start = 1;
    // Example "/a/b": the first part is "a" (start 1, slash 2), then "b" (start 3, and npos clamps
    // the slash to 4). start then becomes 5 and the loop ends. "/a//b" or "/a/./b" fails on the
    // empty or "." part.
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

}  // namespace

bool CleanerPlaces::linkFreeBelow(const std::string& top, const std::string& path)
{
    // The path must lie strictly below top; top itself never passes.
    if (!Paths::isSameOrBelow(path, top) || path == top) return false;
    const std::string parent = Paths::parentPath(path);
    // Example: top /h/c and path /h/c/x/y give parent /h/c/x and rest "/x".
    const std::string rest = parent.substr(top.size());  // empty, or "/" and components
    const std::string resolvedTop = Paths::resolved(top);
    const std::string resolvedParent = Paths::resolved(parent);
    if (resolvedTop.empty() || resolvedParent.empty()) return false;
    // Compares the resolved parent with the resolved top plus the unresolved rest; a link on the
    // way between them breaks the match. A link in top itself passes, since both sides resolve it.
    // When top resolves to "/", rest alone is used (or "/" when the parent is top) to avoid a
    // doubled slash. A failed resolution refuses.
    return resolvedParent == (resolvedTop == "/" ? (rest.empty() ? "/" : rest) : resolvedTop + rest);
}

bool CleanerPlaces::admits(Type type, const std::string& path) const
{
    // Paths with ".", "..", empty parts or a trailing slash are refused before any lookup.
    if (!isPlainAbsolute(path)) return false;
    const Places& p = of(type);
    // Skipped folders win over everything, e.g. the trash folder and all below it for largeFiles.
    if (std::any_of(p.skipped.begin(), p.skipped.end(), [&](const std::string& s) { return Paths::isSameOrBelow(path, s); }))
        return false;
    // A named entry admits exactly its own path, never what lies below it, checked for links from
    // its own base.
    for (const Named& named : p.named)
        if (path == named.path && linkFreeBelow(named.base, path)) return true;
    // Otherwise the path must lie below a root of the category.
    const Root* root = rootHolding(type, path);
    if (!root) return false;
    // The role test comes before the link test, so under these roots a path not ending in
    // node_modules is refused without resolving anything.
    if (root->role == Role::nodeModules && Paths::lastComponent(path) != "node_modules") return false;
    return linkFreeBelow(root->path, path);
}

const CleanerPlaces::Root* CleanerPlaces::rootHolding(Type type, const std::string& path) const
{
    // Returns the first matching root in build order. The root itself never matches, so a root
    // folder is never an item.
    for (const Root& root : of(type).roots)
        if (path != root.path && Paths::isSameOrBelow(path, root.path)) return &root;
    return nullptr;
}

bool CleanerPlaces::isCleanerSafeWhereItIs(const std::string& path)
{
    // The path as written must pass first.
    if (!SafetyChecker::isCleanerSafe(path)) return false;
    // A folder on the way may be a link (a scanned root may be one): the rules also judge where it leads.
    const std::string folder = Paths::resolved(Paths::parentPath(path));
    // Then the same rules are applied with the parent resolved, so a linked folder on the way is
    // judged by where it leads; a parent that cannot be resolved refuses.
    return !folder.empty() && SafetyChecker::isCleanerSafe(Paths::join(folder, Paths::lastComponent(path)));
}

std::optional<std::string> CleanerPlaces::screenshotFolder(const std::string& home, const QString& location)
{
    std::string text = Paths::fromDisplay(location);
    // Only "~" and "~/..." are expanded: "~/Shots" becomes home + "/Shots".
    if (text == "~" || text.starts_with("~/")) text = home + text.substr(1);
    const std::string folder = Paths::standardizePath(text);
    // Empty or relative results are refused, and so is home's Desktop, which build() already adds
    // as a screenshots root.
    if (folder.empty() || folder[0] != '/' || folder == home + "/Desktop") return std::nullopt;
    return folder;
}
