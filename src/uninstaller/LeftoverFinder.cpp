/*
 * Matches directory entries against an application's identifier and names, and turns the matches
 * into sized claims. A Listing reads each searched folder once (the Library rows under home, plus
 * the XDG places) and keeps every entry name lower-cased. claims then runs match over every stored
 * entry for one application, adds its sandbox and desktop-file copies, and drops repeats and
 * zero-sized items. settleOwnership pools all applications' claims, gives each path to its single
 * longest claimant, and withholds entries that hold an application's own files. Matching uses
 * lower-cased Qt strings, while paths stay raw byte strings throughout.
 */
#include "uninstaller/LeftoverFinder.h"

#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"
#include "platform/InstalledAppSource.h"
#include "platform/LinuxPlaces.h"

#include <QTextBoundaryFinder>
#include <sys/stat.h>
#include <algorithm>
#include <map>
#include <set>

namespace {

using Category = RelatedFile::Category;
using Rule = LeftoverFinder::Rule;

// How a row's entries are sized: folder walks a directory, item takes the entry's own size, and
// byKind decides from lstat.
enum class Measure { folder, item, byKind };

struct Row {
    std::string folder;
    Rule rule;
    Measure measure;
    Category category;
    bool sharedNamesSkipped = false;  // an XDG folder: the names every app shares are nobody's
};

// A letter or a number, or a mark riding on one: a code point that does not end a word.
bool isWordCodePoint(char32_t c)
{
    // Marks count as word characters, so an accented letter written as a base letter plus a
    // combining mark does not split a word at the boundary check.
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return QChar::isLetterOrNumber(c);
    }
}

// Joins a surrogate pair so that a character outside the basic plane is classified whole; an
// unpaired low surrogate is returned alone. pos must be at least 1.
char32_t codePointBefore(const QString& text, qsizetype pos)
{
    if (pos >= 2 && text.at(pos - 1).isLowSurrogate() && text.at(pos - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(pos - 2), text.at(pos - 1));
    return text.at(pos - 1).unicode();
}

char32_t codePointAt(const QString& text, qsizetype pos)
{
    // A high surrogate combines only when a low one follows inside the string. pos must lie within
    // the string.
    if (text.at(pos).isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(pos), text.at(pos + 1));
    return text.at(pos).unicode();
}

// `id` stands in `item` between the start or a non-word character and the end or one.
bool containsOnBoundaries(const QString& item, const QString& id)
{
    // An empty id would be found at every position, so it matches nothing.
    if (id.isEmpty()) return false;
    // The search restarts one past each hit, so overlapping occurrences are all tried. Example: id
    // "app" in "myapp.app" is first found at 2, which fails the start check because "y" precedes
    // it. It is then found at 6, after ".", and that hit ends the string, so it matches.
    for (qsizetype pos = item.indexOf(id); pos >= 0; pos = item.indexOf(id, pos + 1)) {
        const qsizetype end = pos + id.size();
        const bool startOk = pos == 0 || !isWordCodePoint(codePointBefore(item, pos));
        const bool endOk = end == item.size() || !isWordCodePoint(codePointAt(item, end));
        if (startOk && endOk) return true;
    }
    return false;
}

// Maximal runs of user-perceived characters that are letters or numbers.
std::vector<QString> words(const QString& text)
{
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    QString current;
    for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        // Each grapheme is judged by its first code point, so combining marks stay with their
        // letter. A grapheme that begins with punctuation or a space ends the current word.
        // Example: "foo-bar baz" yields foo, bar and baz.
        if (QChar::isLetterOrNumber(codePointAt(text, start))) {
            current += text.mid(start, next - start);
        } else if (!current.isEmpty()) {
            out.push_back(std::move(current));
            current.clear();
        }
        start = next;
    }
    if (!current.isEmpty()) out.push_back(std::move(current));
    return out;
}

uint64_t measure(const std::string& path, Measure how)
{
    switch (how) {
    case Measure::folder: return LeftoverFinder::calcDirectorySize(path);
    case Measure::item: return LeftoverFinder::calcFileSize(path);
    case Measure::byKind: {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return 0;
        // A directory is walked. Anything else, a link included, counts its own lstat size, and a
        // negative size reads as 0.
        return S_ISDIR(st.st_mode) ? LeftoverFinder::calcDirectorySize(path) : static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
    }
    }
    return 0;
}

std::vector<Row> rows(const std::string& home)
{
    const std::string library = home + "/Library";
    // These rows come first, and their order fixes the order of claims and therefore the row under
    // which a repeated path is recorded.
    std::vector<Row> out = {
        {library + "/Caches", Rule::library, Measure::folder, Category::cache},
        {library + "/Application Support", Rule::library, Measure::folder, Category::applicationSupport},
        {library + "/Preferences", Rule::library, Measure::item, Category::preferences},
        {library + "/Saved Application State", Rule::identifierOnly, Measure::folder, Category::savedState},
        {library + "/Containers", Rule::identifierOnly, Measure::folder, Category::containers},
        {library + "/Group Containers", Rule::library, Measure::folder, Category::containers},
        {library + "/Logs", Rule::library, Measure::folder, Category::logs},
        {library + "/Logs/DiagnosticReports", Rule::library, Measure::item, Category::crashReports},
    };
    using LinuxPlaces::Kind;
    const std::pair<Kind, Category> xdg[] = {{Kind::cache, Category::cache},
                                             {Kind::dataHome, Category::applicationSupport},
                                             {Kind::configHome, Category::preferences},
                                             {Kind::stateHome, Category::logs}};
    // An XDG place that resolves to an empty string is skipped. These rows match under the linux
    // rule, are sized by kind, and drop the names every application shares.
    for (const auto& [kind, category] : xdg)
        if (std::string folder = LinuxPlaces::place(kind); !folder.empty())
            out.push_back({std::move(folder), Rule::linux, Measure::byKind, category, true});
    return out;
}

// An entry name as the matching reads it: lower-cased once, split into words when first needed.
struct Entry {
    std::string name;
    QString lower;
    // Filled by the first wordList call, so only entries that reach the word test are ever split;
    // it is mutable because matching sees entries as const.
    mutable std::optional<std::vector<QString>> words;
    const std::vector<QString>& wordList() const
    {
        if (!words) words = ::words(lower);
        return *words;
    }
};

// The application's side of the matching, lower-cased once.
struct Candidates {
    QString id;
    QString name;
    QString squeezed;  // the name without blanks
    Candidates(const QString& bundleId, const QString& appName)
        : id(bundleId.toLower()), name(appName.toLower()), squeezed(name)
    {
        // Only the ASCII space is removed: "my app" becomes "myapp".
        squeezed.remove(QLatin1Char(' '));
    }
};

// `entry` is `candidate`, or begins with it followed by "." or " ".
bool equalsOrPrefixes(const QString& entry, const QString& candidate)
{
    const qsizetype n = candidate.size();
    // The separator check keeps "foo" from taking "foobar", while "foo", "foo.plist" and "foo
    // data" all match. A zero-length candidate never matches.
    return n > 0 && entry.startsWith(candidate) &&
           (entry.size() == n || entry.at(n) == QLatin1Char('.') || entry.at(n) == QLatin1Char(' '));
}

qsizetype match(const Entry& entry, const Candidates& app, Rule rule)
{
    // A desktop app's identifier is often its bare name ("foo"): in the XDG folders it must not
    // take "old-foo" or "my-foo-data", so there it matches as a name does.
    const bool idMatches =
        rule == Rule::linux ? equalsOrPrefixes(entry.lower, app.id) : containsOnBoundaries(entry.lower, app.id);
    // The score is the length of what matched, and settleOwnership compares these lengths across
    // applications; 0 means no match.
    qsizetype best = idMatches ? app.id.size() : 0;
    if (rule == Rule::identifierOnly) return best;
    for (const QString* candidate : {&app.name, &app.squeezed}) {
        const qsizetype n = candidate->size();
        // A name no longer than the score so far cannot raise it, so it is skipped. Example: with
        // id "foo" and name "foo bar", the entry "foo bar.cache" scores 3 by id, then 7 by name,
        // and squeezed "foobar" (6) is skipped.
        if (n == 0 || n <= best) continue;
        bool matches = equalsOrPrefixes(entry.lower, *candidate);
        // The word test runs only in library rows and only for names of three or more characters.
        // A word must equal the whole candidate, so a name with a space can match here only
        // through its squeezed form.
        if (!matches && rule == Rule::library && n >= 3) {
            const auto& list = entry.wordList();
            matches = std::find(list.begin(), list.end(), *candidate) != list.end();
        }
        if (matches) best = n;
    }
    return best;
}

}  // namespace

struct LeftoverFinder::Listing::Folder {
    Row row;
    std::vector<Entry> entries;
};

LeftoverFinder::Listing::Listing(const std::string& homeDir) : m_homeDir(homeDir)
{
    // A folder that cannot be listed contributes no entries instead of failing the scan.
    for (Row& row : rows(homeDir)) {
        Folder folder{std::move(row), {}};
        for (std::string& name : FileReading::listNames(folder.row.folder).value_or(std::vector<std::string>())) {
            if (folder.row.sharedNamesSkipped && InstalledAppSource::isNeverListed(name)) continue;
            // The lower-cased display text is used for matching, and the raw bytes are kept for
            // joining paths, so a name that is not valid text is still reached exactly as it was
            // listed.
            QString lower = Paths::display(name).toLower();
            folder.entries.push_back({std::move(name), std::move(lower), std::nullopt});
        }
        m_folders.push_back(std::move(folder));
    }
}

LeftoverFinder::Listing::~Listing() = default;

qsizetype LeftoverFinder::matchLength(const QString& item, const QString& bundleId, const QString& appName, Rule rule)
{
    // A one-off entry with no path, so any text can be scored without a Listing.
    return match(Entry{{}, item.toLower(), std::nullopt}, Candidates(bundleId, appName), rule);
}

std::vector<LeftoverFinder::Claim> LeftoverFinder::claims(const Query& query, const Listing& listing)
{
    const std::string& homeDir = listing.homeDir();
    const Candidates app(query.bundleId, query.appName);
    std::vector<Claim> out;
    std::set<std::string> seen;
    // The entry is recorded before it is measured: the removal acts only on what was recorded.
    auto add = [&](std::string path, std::string name, auto measureIt, Category category, qsizetype length) {
        // The first row to add a path keeps it, so later rows and the sandbox or desktop checks
        // cannot record it again under another category.
        if (seen.count(path)) return;
        std::optional<WalkedItem> found = WalkedItem::ofPath(path);
        const uint64_t size = found ? measureIt(path) : 0;
        // A missing or zero-byte entry is neither offered nor marked seen, so a later attempt at
        // the same path is measured afresh.
        if (size == 0) return;
        seen.insert(path);
        RelatedFile file;
        file.path = std::move(path);
        file.name = std::move(name);
        file.size = size;
        file.category = category;
        file.found = std::move(found);
        out.push_back({std::move(file), length});
    };

    for (const Listing::Folder& folder : listing.m_folders) {
        for (const Entry& entry : folder.entries) {
            const qsizetype length = match(entry, app, folder.row.rule);
            if (length == 0) continue;
            add(Paths::join(folder.row.folder, entry.name), entry.name,
                [how = folder.row.measure](const std::string& path) { return measure(path, how); }, folder.row.category,
                length);
        }
    }

    // Sandboxes of flatpaks and snaps carry the identifier as their exact name.
    const std::string identifier = Paths::fromDisplay(query.bundleId);
    // The identifier must be a single path component. Its claim length equals the identifier's own
    // length, the same score an identifier match would give.
    if (!identifier.empty() && identifier.find('/') == std::string::npos && identifier != "." && identifier != "..") {
        for (const char* sandboxes : {"/.var/app", "/snap"}) {
            add(Paths::join(homeDir + sandboxes, identifier), identifier,
                [](const std::string& path) { return measure(path, Measure::byKind); }, Category::containers,
                query.bundleId.size());
        }
    }
    // The user's own copies of the application's desktop file.
    if (!query.desktopId.empty() && query.desktopId.find('/') == std::string::npos) {
        const std::pair<LinuxPlaces::Kind, std::pair<const char*, Category>> copies[] = {
            {LinuxPlaces::Kind::dataHome, {"applications", Category::applicationSupport}},
            {LinuxPlaces::Kind::configHome, {"autostart", Category::preferences}},
        };
        for (const auto& [kind, where] : copies) {
            const std::string folder = LinuxPlaces::place(kind);
            if (folder.empty()) continue;
            // A desktop-file copy claims with the identifier's length, or with 1 when the
            // identifier is empty, so its claim is never zero.
            add(Paths::join(Paths::join(folder, where.first), query.desktopId), query.desktopId, &calcFileSize,
                where.second, std::max(query.bundleId.size(), qsizetype(1)));
        }
    }
    return out;
}

std::vector<RelatedFile> LeftoverFinder::findRelatedFiles(const QString& bundleId, const QString& appName,
                                                          const std::string& homeDir, const std::string& desktopId)
{
    std::vector<RelatedFile> files;
    // Builds a fresh Listing for this one application, so no ownership is settled against other
    // applications.
    for (Claim& claim : claims({bundleId, appName, desktopId}, Listing(homeDir))) files.push_back(std::move(claim.file));
    sortBySize(files);
    return files;
}

std::vector<std::vector<RelatedFile>> LeftoverFinder::settleOwnership(const std::vector<std::vector<Claim>>& claimsByApp,
                                                                      const std::vector<std::string>& appPaths)
{
    // For each path: the longest claim and whether another app claims it as long.
    struct Best {
        size_t app;
        qsizetype length;
        bool tied;
    };
    std::map<std::string, Best, std::less<>> best;
    for (size_t app = 0; app < claimsByApp.size(); ++app) {
        for (const Claim& claim : claimsByApp[app]) {
            auto [it, inserted] = best.try_emplace(claim.file.path, Best{app, claim.length, false});
            // An application's own repeated path never competes with itself. The first claimant
            // holds the path until another application outscores it.
            if (inserted || it->second.app == app) continue;
            // A strictly longer claim takes the path and clears any tie, and an equal claim marks
            // the path tied. Example: app 0 and app 1 both claim with 5, so the path is tied; if
            // app 2 then claims with 8, it wins outright.
            if (claim.length > it->second.length) it->second = {app, claim.length, false};
            else if (claim.length == it->second.length) it->second.tied = true;
        }
    }

    // Its own app too: a folder holding the app would move it with the leftovers and count its
    // size twice. Compared as written and where the entry really is (a linked XDG folder).
    std::vector<std::string> realAppPaths;
    // Each app path is resolved once, outside the per-claim loop; an empty path stays empty and is
    // never compared.
    for (const std::string& appPath : appPaths) realAppPaths.push_back(appPath.empty() ? std::string() : Paths::resolved(appPath));
    auto holdsAnApp = [&](const std::string& path) {
        // Only the parent is resolved and the last component is appended to it, so a leftover that
        // is itself a link is judged by where it stands, not by its target.
        const std::string realParent = Paths::resolved(Paths::parentPath(path));
        const std::string real = realParent.empty() ? std::string() : Paths::join(realParent, Paths::lastComponent(path));
        for (size_t k = 0; k < appPaths.size(); ++k) {
            if (!appPaths[k].empty() && Paths::isSameOrBelow(appPaths[k], path)) return true;
            if (!real.empty() && !realAppPaths[k].empty() && Paths::isSameOrBelow(realAppPaths[k], real)) return true;
        }
        return false;
    };

    std::vector<std::vector<RelatedFile>> out(claimsByApp.size());
    for (size_t app = 0; app < claimsByApp.size(); ++app) {
        for (const Claim& claim : claimsByApp[app]) {
            // This lookup cannot fail, because the first pass entered every claimed path.
            const Best& winner = best.at(claim.file.path);
            if (winner.app != app || winner.tied) continue;
            // An entry whose lower-cased name starts with this prefix is given to no application.
            if (QString::fromUtf8(claim.file.name.c_str()).toLower().startsWith(QLatin1String("com.apple."))) continue;
            if (!holdsAnApp(claim.file.path)) out[app].push_back(claim.file);
        }
        sortBySize(out[app]);
    }
    return out;
}

uint64_t LeftoverFinder::calcDirectorySize(const std::string& path)
{
    // A file or a link has nothing below it.
    struct stat st;
    // A failed lstat, a plain file or a link measures 0 here; only a real directory reaches
    // FileOperations.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    return FileOperations::shared().sizeOf(path);
}

uint64_t LeftoverFinder::calcFileSize(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

void LeftoverFinder::sortBySize(std::vector<RelatedFile>& files)
{
    // Largest first, and stable_sort keeps equal sizes in claim order.
    std::stable_sort(files.begin(), files.end(), [](const RelatedFile& a, const RelatedFile& b) { return a.size > b.size; });
}
