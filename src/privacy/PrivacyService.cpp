/*
 * Finds privacy traces below the home folder and removes the selected ones, keeping the published
 * state (items, the scanning and cleaning flags, the last result sentence) on the main thread. A
 * scan runs discovery off the main thread through the replaceable Sources and replaces items_ when
 * it returns. A clean copies items_ into a shared CleanRun, asks once which applications run now,
 * then walks the copy one trace at a time: each blocking removal runs on the global thread pool,
 * and its completion on the main thread starts the next. When the copy is exhausted or the process
 * is stopping, finishClean releases the process-end hold, rescans unless quitting, and only then
 * publishes the result sentence.
 */
#include "privacy/PrivacyService.h"

#include "foundation/AppLifetime.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "foundation/ShellRunner.h"
#include "platform/FileOperations.h"
#include "platform/LinuxPlaces.h"
#include "platform/OpenBeneath.h"
#include "platform/RecoveryRecord.h"
#include "platform/RunningApps.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThreadPool>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Item = PrivacyService::PrivacyItem;
using Color = Item::Color;
using Kind = Item::Action::Kind;

// Display texts of the traces; a browser's titles are its name followed by one of the suffixes.
const QString kSafariTitle = QStringLiteral("Safari — Browsing History");
const QString kSafariSubtitle = QStringLiteral("Visited pages and search history. Bookmarks are kept.");
const QString kHistoryTitleSuffix = QStringLiteral(" — Browsing History");
const QString kHistorySubtitle = QStringLiteral("Visited pages and typed URLs. Bookmarks are kept.");
const QString kCookiesTitleSuffix = QStringLiteral(" — Cookies");
const QString kCookiesSubtitle = QStringLiteral("Website cookies and session tokens.");
const QString kCookiesWarning = QStringLiteral("You will be signed out of most websites");
const QString kRecentTitle = QStringLiteral("Recent Items");
const QString kRecentSubtitle = QStringLiteral("\"Recent\" lists in Finder, Apple menu and app File menus.");
const QString kThumbnailsTitle = QStringLiteral("QuickLook Thumbnails");
const QString kThumbnailsSubtitle = QStringLiteral("Cached previews of files you viewed — can reveal file contents.");
const QString kDownloadsTitle = QStringLiteral("Download History Record");
const QString kDownloadsSubtitle = QStringLiteral("System database of where every downloaded file came from.");
const QString kClipboardTitle = QStringLiteral("Clipboard");
const QString kClipboardSubtitle = QStringLiteral("Whatever you last copied — text, passwords, images.");

const QString kSafariName = QStringLiteral("Safari");
const QString kSafariBundleId = QStringLiteral("com.apple.safari");
// The first browser's history is a database with its write-ahead log and shared-memory companions;
// each is added only if it exists, so the trace may hold one to three paths.
const char* const kSafariFiles[] = {"History.db", "History.db-wal", "History.db-shm"};

// Each entry can yield two traces, history and cookies. Bundle ids are written in lowercase
// because setOwner compares them against the lowercased set of running applications.
struct Browser {
    const char* name;
    const char* bundleId;
    const char* macFolder;    // below ~/Library/Application Support
    const char* linuxFolder;  // below $XDG_CONFIG_HOME
};
const Browser kBrowsers[] = {
    {"Chrome", "com.google.chrome", "Google/Chrome", "google-chrome"},
    {"Brave", "com.brave.browser", "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser"},
    {"Edge", "com.microsoft.edgemac", "Microsoft Edge", "microsoft-edge"},
};

// Constants that begin with a slash are appended to the home folder; the others are joined as
// names.
const char* const kRecentFolder = "/Library/Application Support/com.apple.sharedfilelist";
const char* const kRecentDocumentsEntry = "com.apple.LSSharedFileList.ApplicationRecentDocuments";
const char* const kRecentlyUsedFile = "recently-used.xbel";
const char* const kPreferencesFolder = "/Library/Preferences";
const char* const kDownloadRecordFile = "com.apple.LaunchServices.QuarantineEventsV2";

// Tools are run by absolute path, so the lookup does not depend on the process's search path.
constexpr const char* kSqlite = "/usr/bin/sqlite3";
constexpr const char* kClearDownloadsStatement = "DELETE FROM LSQuarantineEvent; VACUUM;";
constexpr const char* kQlmanage = "/usr/bin/qlmanage";

// Every trace gets a fresh random id, so ids differ from one scan to the next; the row uses this
// id to name the trace it toggles.
Item makeItem(const QString& title, const QString& subtitle, const char* icon, Color color, Item::Action action)
{
    Item item;
    item.id = QUuid::createUuid();
    item.title = title;
    item.subtitle = subtitle;
    item.icon = QString::fromLatin1(icon);
    item.color = color;
    item.action = std::move(action);
    return item;
}

Item::Action deleteFiles(std::vector<std::string> paths)
{
    Item::Action action;
    action.kind = Kind::deleteFiles;
    action.paths = std::move(paths);
    return action;
}

// runningApp is set only when the running set, which holds lowercase ids, contains bundleId
// exactly, so a mixed-case bundleId would never match.
void setOwner(Item& item, const QString& name, const QString& bundleId, const QSet<QString>& running)
{
    item.ownerName = name;
    item.ownerBundleId = bundleId;
    if (running.contains(bundleId)) item.runningApp = name;
}

// Names in the open folder `fd`, sorted; empty when it cannot be listed.
std::vector<std::string> namesIn(int fd)
{
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it; listing through a
    // duplicate keeps the caller's `fd` open for later use.
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0) ::close(copy);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // Sorted so discovery lists entries in the same order each time, whatever order the folder
    // returns them in.
    std::sort(names.begin(), names.end());
    return names;
}

// What is at each path now, reached below `root` without a link. A trace's own application
// rewrites its files, so only the entry itself is held to, not its contents.
std::vector<WalkedItem> walkedBelow(const std::string& root, const std::vector<std::string>& paths)
{
    std::vector<WalkedItem> walked;
    for (const std::string& path : paths)
        if (auto item = WalkedItem::below(root, path, false)) walked.push_back(std::move(*item));
    return walked;
}

QSet<QString> lowerCased(const QSet<QString>& ids)
{
    QSet<QString> out;
    for (const QString& id : ids) out.insert(id.toLower());
    return out;
}

bool endsWith(const std::string& s, std::string_view suffix)
{
    // For example "a.sfl3" ends with ".sfl3", while ".sfl" and "x" are too short or differ and
    // give false.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    // lstat does not follow a link, so a symbolic link to a regular file gives false.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first of `candidates` (file, root folder) whose file exists.
std::optional<std::pair<std::string, std::string>> firstFound(
    const std::vector<std::pair<std::string, std::string>>& candidates)
{
    // The order of candidates decides. With a history present in both the macOS and the Linux
    // profile, the macOS one wins; for cookies, a profile's Network/Cookies is tried before its
    // Cookies.
    for (const auto& candidate : candidates)
        if (Paths::exists(candidate.first)) return candidate;
    return std::nullopt;
}

// The blocking part of a trace's removal; true when it counts as cleaned.
bool removeOffMain(const Item& item)
{
    // Runs on a pool thread, so it touches only the copied item and never the service's state.
    switch (item.action.kind) {
    case Kind::deleteFiles: {
        const FileOperations& files = FileOperations::shared();
        int removed = 0;
        // One record for the trace's entries, written before the first is renamed away.
        std::vector<RecoveryRecord::Entry> entries;
        // Each walked entry gets a recovery entry in the one record, built before any entry is
        // removed; slot(i) then pairs entry i with its place in the record.
        for (const WalkedItem& walked : item.walked) entries.push_back(RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, walked));
        RecoveryRecord record(std::move(entries));
        // Only the entries discovery found, each through its folder reached below the trace's root;
        // one exchanged or moved since is not removed and does not count. When the process ends,
        // the entries not reached stay.
        for (size_t i = 0; i < item.walked.size() && !AppLifetime::stopRequested(); ++i)
            if (files.removeWalked(item.walked[i], record.slot(i)).status == FileOperations::MoveStatus::moved) ++removed;
        // A partial removal counts as cleaned: with three walked entries and one removed, the
        // result is true. A trace with no walked entries gives false and is counted as failed.
        return removed > 0;
    }
    case Kind::clearQuarantineHistory:
        // sqlite3 would create an empty database where the file has gone, and would write through a link.
        if (!isRegularFile(item.action.dbPath) || !PrivacyService::isWithinRoots(item.action.dbPath, item.roots))
            return false;
        try {
            // The statement empties the table and compacts the database in one run; any tool error
            // makes the trace count as failed.
            ShellRunner::run(kSqlite, {item.action.dbPath, kClearDownloadsStatement});
            return true;
        } catch (const ShellRunner::Error&) {
            return false;
        }
    case Kind::resetQuickLookCache:
        try {
            // The thumbnail cache is reset by the platform tool; there are no paths to check, and
            // success is only that the tool did not report an error.
            ShellRunner::run(kQlmanage, {"-r", "cache"});
            return true;
        } catch (const ShellRunner::Error&) {
            return false;
        }
    // cleanNext clears the clipboard on the main thread and never sends this kind here, so it
    // falls through to false.
    case Kind::clearClipboard: break;
    }
    return false;
}
}  // namespace

// The state of one removal run, shared through a shared_ptr by every completion callback until
// finishClean. `items` is a copy of items_ taken at the start, so selection changes or a rescan
// during the run do not change which traces it removes.
struct PrivacyService::CleanRun {
    std::vector<PrivacyItem> items;
    QSet<QString> runningNow;
    int cleaned = 0;
    int failed = 0;
    QStringList skipped;
    std::function<void()> done;
    // The end of the process waits for the removals.
    AppLifetime::Work work = AppLifetime::hold(PrivacyService::kRemovalWorkName);
};

PrivacyService& PrivacyService::shared()
{
    // Created on first use and kept for the life of the process.
    return SharedHolder<PrivacyService>::get([] { return new PrivacyService; });
}

PrivacyService::PrivacyService() : sources_(defaultSources()) {}

PrivacyService::~PrivacyService() = default;

PrivacyService::Sources PrivacyService::defaultSources()
{
    Sources sources;
    // Applications without an identifier are left out; this runs off the main thread during scans
    // and cleans.
    sources.runningBundleIds = [] {
        QSet<QString> ids;
        for (const RunningApps::Entry& entry : RunningApps::shared().entries())
            if (entry.identifier) ids.insert(*entry.identifier);
        return ids;
    };
    // The clipboard may be missing, for example without a GUI application, in which case nothing
    // is cleared.
    sources.clearClipboard = [] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
    };
    sources.discover = discoverTraces;
    return sources;
}

int PrivacyService::selectedCount() const
{
    // Counted across all items each call; nothing is cached.
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const PrivacyItem& i) { return i.isSelected; }));
}

void PrivacyService::setSelected(size_t index, bool selected)
{
    // An index past the end is ignored and emits nothing.
    if (index >= items_.size()) return;
    items_[index].isSelected = selected;
    emit changed();
}

// --- Discovery -----------------------------------------------------------------------------

uint64_t PrivacyService::totalSize(const std::vector<std::string>& paths)
{
    uint64_t total = 0;
    for (const std::string& path : paths) {
        struct stat st;
        // A failed lstat or a zero size adds nothing; a link counts its own size, not its
        // target's.
        if (::lstat(path.c_str(), &st) == 0 && st.st_size > 0) total += static_cast<uint64_t>(st.st_size);
    }
    return total;
}

bool PrivacyService::isWithinRoots(const std::string& path, const std::vector<PrivacyItem::Root>& roots)
{
    const std::string target = Paths::standardizePath(path);
    // Only absolute paths qualify; an empty or relative standardised path is rejected before any
    // root is tried.
    if (target.empty() || target.front() != '/') return false;
    const std::string parent = Paths::parentPath(target);
    for (const PrivacyItem::Root& root : roots) {
        const std::string folder = Paths::standardizePath(root.path);
        if (folder.empty()) continue;
        // A named root accepts only the exact file, never a path below it.
        if (root.named) {
            if (target == folder) return true;
            continue;
        }
        // The folder root itself is rejected, so only paths strictly below it can match.
        if (target == folder || !Paths::isSameOrBelow(target, folder)) continue;
        // The parent must resolve to the resolved root plus the same components: no link between.
        const std::string resolvedRoot = Paths::resolved(folder);
        const std::string resolvedParent = Paths::resolved(parent);
        // Example: with the root "/h/Prefs" resolving to "/r/Prefs" and the target
        // "/h/Prefs/a/x.db", the parent "/h/Prefs/a" must resolve to "/r/Prefs" plus "/a". A link
        // at "a" pointing elsewhere resolves differently and fails. An empty resolved root never
        // matches.
        if (!resolvedRoot.empty() && resolvedParent == resolvedRoot + parent.substr(folder.size())) return true;
    }
    return false;
}

std::vector<PrivacyService::PrivacyItem> PrivacyService::discoverTraces(const QSet<QString>& runningBundleIds)
{
    const std::string home = Paths::homeDirectory();
    // An empty config or data place skips the Linux candidates that depend on it.
    const std::string configHome = LinuxPlaces::place(LinuxPlaces::Kind::configHome);
    const std::string dataHome = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
    std::vector<PrivacyItem> traces;

    // Safari.
    const std::string safari = home + "/Library/Safari";
    std::vector<std::string> safariFiles;
    for (const char* name : kSafariFiles)
        if (const std::string path = Paths::join(safari, name); Paths::exists(path)) safariFiles.push_back(path);
    if (!safariFiles.empty()) {
        Item item = makeItem(kSafariTitle, kSafariSubtitle, "safari.fill", Color::blue, deleteFiles(safariFiles));
        item.size = totalSize(safariFiles);
        item.roots = {{safari}};
        item.walked = walkedBelow(safari, safariFiles);
        setOwner(item, kSafariName, kSafariBundleId, runningBundleIds);
        traces.push_back(std::move(item));
    }

    // The other browsers: the macOS profile folder, then the Linux one.
    for (const Browser& browser : kBrowsers) {
        // The macOS profile comes first, so firstFound prefers it when both exist.
        std::vector<std::string> profiles = {home + "/Library/Application Support/" + browser.macFolder + "/Default"};
        if (!configHome.empty()) profiles.push_back(Paths::join(configHome, browser.linuxFolder) + "/Default");
        std::vector<std::pair<std::string, std::string>> history, cookies;
        for (const std::string& profile : profiles) {
            history.emplace_back(profile + "/History", profile);
            cookies.emplace_back(profile + "/Network/Cookies", profile);
            cookies.emplace_back(profile + "/Cookies", profile);
        }
        const QString name = QString::fromLatin1(browser.name);
        // add returns a reference into `traces` that stays valid only until the next push_back;
        // the cookies call uses it at once to set the warning.
        const auto add = [&](const std::pair<std::string, std::string>& found, const QString& title,
                             const QString& subtitle, const char* icon, Color color) -> Item& {
            Item item = makeItem(title, subtitle, icon, color, deleteFiles({found.first}));
            item.size = totalSize({found.first});
            item.roots = {{found.second}};
            item.walked = walkedBelow(found.second, {found.first});
            setOwner(item, name, QString::fromLatin1(browser.bundleId), runningBundleIds);
            traces.push_back(std::move(item));
            return traces.back();
        };
        if (const auto found = firstFound(history)) add(*found, name + kHistoryTitleSuffix, kHistorySubtitle, "globe", Color::cyan);
        if (const auto found = firstFound(cookies))
            add(*found, name + kCookiesTitleSuffix, kCookiesSubtitle, "circle.grid.2x2.fill", Color::orange).warning =
                kCookiesWarning;
    }

    // Recent items: the shared file lists (real folders only) and the freedesktop list.
    const std::string recent = home + kRecentFolder;
    std::vector<std::string> recentPaths;
    std::vector<WalkedItem> recentWalked;
    // O_NOFOLLOW makes the open fail when the folder itself is a link, so a linked folder
    // contributes no entries at all.
    if (const int recentFd = ::open(recent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); recentFd >= 0) {
        // Listed and recorded through the one descriptor, so the entries are those of this folder.
        const auto add = [&](const std::string& path) {
            recentPaths.push_back(path);
            // A path is kept for size and display even when it cannot be recorded as walked;
            // removal acts only on the walked ones.
            if (auto walked = WalkedItem::below(recentFd, recent, path, false)) recentWalked.push_back(std::move(*walked));
        };
        for (const std::string& name : namesIn(recentFd)) {
            const std::string path = Paths::join(recent, name);
            // A name can both match a list suffix and be the recent-documents entry; each test is
            // made separately.
            if (endsWith(name, ".sfl3") || endsWith(name, ".sfl2")) add(path);
            if (name != kRecentDocumentsEntry) continue;
            // The recent-documents folder is opened beneath the already open folder, and its
            // contents are listed one level deep.
            if (const int docs = OpenBeneath::open(recentFd, name, O_RDONLY | O_DIRECTORY, true); docs >= 0) {
                for (const std::string& inner : namesIn(docs)) add(Paths::join(path, inner));
                ::close(docs);
            }
        }
        ::close(recentFd);
    }
    // The folder root is always present; the freedesktop file is a named root, so only that exact
    // file matches it.
    std::vector<PrivacyItem::Root> recentRoots = {{recent}};
    if (!dataHome.empty()) {
        const std::string xbel = Paths::join(dataHome, kRecentlyUsedFile);
        if (isRegularFile(xbel)) {
            recentPaths.push_back(xbel);
            recentRoots.push_back({xbel, true});
            // The list file is walked below its data folder, which makes dataHome the root of the
            // recorded entry.
            for (WalkedItem& walked : walkedBelow(dataHome, {xbel})) recentWalked.push_back(std::move(walked));
        }
    }
    // The trace appears only if at least one list or the freedesktop file was found. It gets no
    // owner, so no running application skips it.
    if (!recentPaths.empty()) {
        Item item = makeItem(kRecentTitle, kRecentSubtitle, "clock.fill", Color::purple, deleteFiles(recentPaths));
        item.size = totalSize(recentPaths);
        item.roots = std::move(recentRoots);
        item.walked = std::move(recentWalked);
        traces.push_back(std::move(item));
    }

    Item::Action thumbnails;
    thumbnails.kind = Kind::resetQuickLookCache;
    // Added on every scan whatever the cache holds; it has no paths, so its size stays zero and
    // the row shows none.
    traces.push_back(makeItem(kThumbnailsTitle, kThumbnailsSubtitle, "eye.slash.fill", Color::green, thumbnails));

    const std::string preferences = home + kPreferencesFolder;
    const std::string downloadRecord = Paths::join(preferences, kDownloadRecordFile);
    // No walked entries are recorded; removal reaches the file only through dbPath after
    // isWithinRoots checks it against the preferences folder.
    if (Paths::exists(downloadRecord)) {
        Item::Action action;
        action.kind = Kind::clearQuarantineHistory;
        action.dbPath = downloadRecord;
        Item item = makeItem(kDownloadsTitle, kDownloadsSubtitle, "arrow.down.doc.fill", Color::pink, action);
        item.size = totalSize({downloadRecord});
        item.roots = {{preferences}};
        traces.push_back(std::move(item));
    }

    Item::Action clipboard;
    clipboard.kind = Kind::clearClipboard;
    // Always added, so every discovery returns at least the thumbnails and clipboard traces.
    traces.push_back(makeItem(kClipboardTitle, kClipboardSubtitle, "doc.on.clipboard.fill", Color::yellow, clipboard));
    return traces;
}

void PrivacyService::scan(QObject* context, std::function<void()> done)
{
    isScanning_ = true;
    // The previous result is cleared at the start, so a screen never shows an old sentence next to
    // a fresh list.
    lastResult_.reset();
    lastResultFailed_ = false;
    emit changed();
    // Reading the running applications takes file reads: they go with the discovery.
    MainThread::offMain(
        *QThreadPool::globalInstance(), this,
        [sources = sources_] { return sources.discover(lowerCased(sources.runningBundleIds())); },
        [this, guard = QPointer<QObject>(context), hadContext = context != nullptr,
         done = std::move(done)](std::vector<PrivacyItem> found) {
            items_ = std::move(found);
            isScanning_ = false;
            emit changed();
            // Without a context, done always runs; with one, it runs only if that object still
            // exists when the scan publishes.
            if (done && (!hadContext || guard)) done();
        });
}

// --- Removal -------------------------------------------------------------------------------

QString PrivacyService::resultSentence(int cleaned, const QStringList& skipped, int failed)
{
    // Example: cleaned 2, skipped {"B", "A", "B"}, failed 1 gives "Cleaned 2 items · skipped A, B
    // (still running — quit first) · 1 failed"; duplicates are dropped and names sorted.
    QString sentence = kCleanedFormat.arg(cleaned);
    if (!skipped.isEmpty()) {
        QStringList names = skipped;
        names.removeDuplicates();
        std::sort(names.begin(), names.end());
        sentence += kSkippedFormat.arg(names.join(QStringLiteral(", ")));
    }
    if (failed >= 1) sentence += kFailedFormat.arg(failed);
    return sentence;
}

void PrivacyService::cleanSelected(std::function<void()> done)
{
    if (isCleaning_) {
        // A call during a run returns at once, calling its own `done` without waiting for the run.
        if (done) done();
        return;
    }
    isCleaning_ = true;
    emit changed();
    auto run = std::make_shared<CleanRun>();
    // The run works on a snapshot, so setSelected during the run changes only the published items.
    run->items = items_;
    run->done = std::move(done);
    // A browser started since the scan keeps its files too: asked once, now.
    MainThread::offMain(*QThreadPool::globalInstance(), this, [ask = sources_.runningBundleIds] { return lowerCased(ask()); },
                        [this, run](QSet<QString> running) {
                            run->runningNow = std::move(running);
                            cleanNext(run, 0);
                        });
}

void PrivacyService::cleanNext(const std::shared_ptr<CleanRun>& run, size_t index)
{
    // Cut off between two traces when the process ends: the rest stay.
    for (; index < run->items.size() && !AppLifetime::stopRequested(); ++index) {
        const PrivacyItem& item = run->items[index];
        if (!item.isSelected) continue;
        // An application that ran at scan time skips the trace even if it has quit since; the
        // rescan after the run clears the badge.
        if (item.runningApp) {
            run->skipped << *item.runningApp;
            continue;
        }
        // Only browser traces have an owner; this catches a browser started after the scan.
        if (item.ownerName && run->runningNow.contains(item.ownerBundleId)) {
            run->skipped << *item.ownerName;
            continue;
        }
        if (item.action.kind == Kind::clearClipboard) {
            // The clipboard is cleared synchronously on the main thread and counted as cleaned
            // without any check of the result.
            sources_.clearClipboard();
            ++run->cleaned;
            continue;
        }
        // The item is copied into the job. Returning here ends this loop, and the completion
        // resumes it at index + 1, so at most one removal runs at a time and they finish in list
        // order.
        MainThread::offMain(*QThreadPool::globalInstance(), this, [item] { return removeOffMain(item); },
                            [this, run, index](bool cleaned) {
                                ++(cleaned ? run->cleaned : run->failed);
                                cleanNext(run, index + 1);
                            });
        return;
    }
    finishClean(run);
}

void PrivacyService::finishClean(const std::shared_ptr<CleanRun>& run)
{
    const QString sentence = resultSentence(run->cleaned, run->skipped, run->failed);
    // Listeners are told about disk space only when at least one trace was cleaned.
    if (run->cleaned >= 1) NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    auto publish = [this, run, sentence] {
        lastResult_ = sentence;
        lastResultFailed_ = run->failed >= 1;
        isCleaning_ = false;
        emit changed();
        if (run->done) run->done();
    };
    // The hold is dropped before the rescan, so the end of the process waits for the removals but
    // not for the rescan.
    run->work.release();
    // A quitting app shows no list again: no new scan.
    if (AppLifetime::isQuitting()) publish();
    else scan(this, std::move(publish));
}
