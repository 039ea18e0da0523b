/*
 * Finds installed applications and removes them with their leftovers. scanInstalledApps bumps a
 * generation counter and runs discover on a worker thread. discover gathers .app bundles and loose
 * AppImages from the bundle roots and desktop entries from InstalledAppSource, asks LeftoverFinder
 * what home files each app claims, settles ownership and sorts the apps by total size. Progress
 * lines and the result are posted back to the main thread, where setScanProgress and publish drop
 * anything from an older generation. uninstall quarantines the ticked leftovers, then trashes the
 * app itself through trashApp if asked, then takes the app off the list and resolves its future.
 */
#include "uninstaller/AppUninstallerService.h"

#include "foundation/AppLifetime.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"
#include "platform/InstalledAppSource.h"
#include "platform/PropertyList.h"
#include "quarantine/QuarantineService.h"

#include <QAbstractFileIconProvider>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

namespace {

// A larger Info.plist is not read; the bundle then has no identifier, and discover skips it.
constexpr size_t kMaxInfoPlistSize = 1024 * 1024;
constexpr std::string_view kBundleSuffix = ".app";

// A bundle's identifier from its Contents/Info.plist (at most 1 MiB); empty when there is none.
QString bundleIdentifier(const std::string& bundle)
{
    const std::optional<std::string> bytes = FileReading::readSmallFile(bundle + "/Contents/Info.plist", kMaxInfoPlistSize);
    if (!bytes) return {};
    const std::optional<QVariant> parsed = PropertyList::parse(QByteArray::fromStdString(*bytes));
    // Only a dictionary at the top level counts, and CFBundleIdentifier must be a string; anything
    // else gives an empty identifier.
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap) return {};
    const QVariant id = parsed->toMap().value(QStringLiteral("CFBundleIdentifier"));
    return id.typeId() == QMetaType::QString ? id.toString() : QString();
}

// Maps the source's kinds one to one. The final return covers a value the switch does not name.
InstalledApp::Kind appKind(InstalledAppSource::Kind kind)
{
    switch (kind) {
    case InstalledAppSource::Kind::appImage: return InstalledApp::Kind::appImage;
    case InstalledAppSource::Kind::debianPackage: return InstalledApp::Kind::debianPackage;
    case InstalledAppSource::Kind::flatpak: return InstalledApp::Kind::flatpak;
    case InstalledAppSource::Kind::snap: return InstalledApp::Kind::snap;
    case InstalledAppSource::Kind::other: return InstalledApp::Kind::other;
    }
    return InstalledApp::Kind::other;
}

// A bundle gets the file-system icon of its path. Otherwise, an absolute Icon value is loaded only
// if it names an existing file, and any other name is looked up in the icon theme.
QIcon iconFor(const InstalledApp& app, const QString& iconName)
{
    if (app.kind == InstalledApp::Kind::bundle)
        return QAbstractFileIconProvider().icon(QFileInfo(Paths::display(app.appPath)));
    if (iconName.isEmpty()) return {};
    if (iconName.startsWith(QLatin1Char('/'))) return QFileInfo(iconName).isFile() ? QIcon(iconName) : QIcon();
    return QIcon::fromTheme(iconName);
}

}  // namespace

// One result of discover: the app plus its desktop entry's Icon name, which publish turns into a
// QIcon on the main thread.
struct AppUninstallerService::Found {
    InstalledApp app;
    QString iconName;  // a desktop entry's Icon
};

// The bundle roots are /Applications and ~/Applications. The remaining sources are factories,
// called only when a scan or a removal needs them.
AppUninstallerService::Sources AppUninstallerService::defaultSources()
{
    Sources sources;
    sources.home = Paths::standardizePath(Paths::homeDirectory());
    sources.bundleRoots = {"/Applications", Paths::join(sources.home, "Applications")};
    sources.desktopApps = [] { return std::make_unique<InstalledAppSource>(); };
    sources.quarantine = []() -> QuarantineService& { return QuarantineService::shared(); };
    sources.files = []() -> const FileOperations& { return FileOperations::shared(); };
    return sources;
}

std::shared_ptr<AppUninstallerService> AppUninstallerService::create(Sources sources)
{
    // Created only inside a shared_ptr, because scanInstalledApps uses weak_from_this and
    // uninstall uses shared_from_this.
    return std::shared_ptr<AppUninstallerService>(new AppUninstallerService(std::move(sources)));
}

AppUninstallerService::AppUninstallerService(Sources sources) : m_sources(std::move(sources)) {}

AppUninstallerService::~AppUninstallerService() = default;

// For example, "Foo.app" gives "Foo", and a name without the suffix is kept as it is.
QString AppUninstallerService::appName(const std::string& bundleFileName)
{
    std::string_view name = bundleFileName;
    if (name.ends_with(kBundleSuffix)) name.remove_suffix(kBundleSuffix.size());
    return Paths::display(name);
}

void AppUninstallerService::scanInstalledApps()
{
    // Each scan takes a new generation, so the progress and result of an earlier scan still
    // running are ignored when they arrive.
    const uint64_t generation = ++m_generation;
    m_scanning = true;
    // The list is emptied and the progress line set before the work starts, so the view shows a
    // scan at once.
    m_apps.clear();
    m_scanProgress = kScanningApplications;
    emit changed();

    // The worker holds the service only once it runs, and gives it back on the main thread: released
    // there, so the service never ends on the worker. Its texts and its result arrive in turn.
    const QPointer<AppUninstallerService> guard(this);
    const MainThread::Handoff<std::shared_ptr<AppUninstallerService>, std::optional<std::vector<Found>>> published(
        this, [generation](std::shared_ptr<AppUninstallerService> self, std::optional<std::vector<Found>> found) {
            self->publish(generation, std::move(found));
        });
    (void)QtConcurrent::run([weak = weak_from_this(), sources = m_sources, generation, guard, published] {
        std::shared_ptr<AppUninstallerService> self = weak.lock();
        if (!self) return;
        // Each progress line is posted through a QPointer, so lines arriving after the service has
        // been destroyed are dropped.
        std::optional<std::vector<Found>> found = discover(sources, [guard, generation](QString text) {
            MainThread::post([guard, generation, text] { if (guard) guard->setScanProgress(generation, text); });
        });
        published(std::move(self), std::move(found));
    });
}

std::optional<std::vector<AppUninstallerService::Found>> AppUninstallerService::discover(
    const Sources& sources, const std::function<void(QString)>& progress)
{
    // Set once any bundle root or desktop folder could be listed. If none could, discover returns
    // nullopt, and publish ends the scan without replacing the list.
    bool anyReadable = false;
    std::vector<std::pair<std::string, std::string>> bundles;  // folder, entry name
    std::vector<std::string> appImages;                       // loose in a bundle root, of the user's
    for (const std::string& root : sources.bundleRoots) {
        const auto names = FileReading::listNames(root);
        if (!names) continue;
        anyReadable = true;
        for (const std::string& name : *names) {
            // Names ending in .app become bundle candidates. Names with an AppImage suffix are
            // kept for the pass after the desktop entries.
            if (name.ends_with(kBundleSuffix)) bundles.emplace_back(root, name);
            else if (InstalledAppSource::hasAppImageSuffix(name)) appImages.push_back(Paths::join(root, name));
        }
    }

    // One listing of the home folder is shared by every claim.
    const LeftoverFinder::Listing listing(sources.home);
    std::vector<Found> found;
    // `claims` holds one entry per app that claims files, including Apple bundles that are not in
    // `found`. claimIndexOfFound maps each found app to its own claim; with an Apple bundle first,
    // found[0] uses claims[1].
    std::vector<std::vector<LeftoverFinder::Claim>> claims;
    std::vector<std::string> appPaths;  // parallel to `claims`; empty for a bundle that only claims
    std::vector<size_t> claimIndexOfFound;
    const QString total = QString::number(bundles.size());
    for (size_t k = 0; k < bundles.size(); ++k) {
        const auto& [root, name] = bundles[k];
        // For example, the third bundle of 40 reports its name with "3" and "40".
        progress(kScanningEntryFormat.arg(Paths::display(name), QString::number(k + 1), total));
        const std::string path = Paths::join(root, name);
        const QString id = bundleIdentifier(path);
        // A bundle without a readable identifier is skipped entirely: it is neither listed nor
        // allowed to claim files.
        if (id.isEmpty()) continue;
        InstalledApp app;
        app.name = appName(name);
        app.bundleId = id;
        // The claim is made before the Apple check, so files an Apple bundle claims still take
        // part in settling ownership.
        claims.push_back(LeftoverFinder::claims({id, app.name, {}}, listing));
        // Apple's own bundles are not listed, but what they claim is not anyone else's either.
        if (id.startsWith(QLatin1String("com.apple."))) {
            appPaths.emplace_back();
            continue;
        }
        app.appPath = path;
        app.found = WalkedItem::ofPath(path);
        // A bundle's size is the walked size of its directory.
        app.appSize = LeftoverFinder::calcDirectorySize(path);
        app.kind = InstalledApp::Kind::bundle;
        appPaths.push_back(path);
        claimIndexOfFound.push_back(claims.size() - 1);
        found.push_back({std::move(app), {}});
    }

    if (sources.desktopApps) {
        // The factory may return null; the scan then has no desktop apps.
        if (const std::unique_ptr<InstalledAppSource> desktop = sources.desktopApps()) {
            anyReadable = anyReadable || desktop->anyFolderReadable();
            const auto& entries = desktop->entries();
            const QString count = QString::number(entries.size());
            for (size_t k = 0; k < entries.size(); ++k) {
                const InstalledAppSource::Entry& entry = entries[k];
                progress(kScanningEntryFormat.arg(Paths::display(Paths::lastComponent(entry.entryPath)),
                                                  QString::number(k + 1), count));
                // installation resolves the app's path, size and kind, and uses calcDirectorySize
                // for directories.
                const auto installation = desktop->installation(entry, &LeftoverFinder::calcDirectorySize);
                InstalledApp app;
                app.name = entry.name;
                app.bundleId = Paths::display(entry.identifier);
                app.appPath = installation.appPath;
                app.appSize = installation.appSize;
                app.kind = appKind(installation.kind);
                if (app.kind == InstalledApp::Kind::appImage) {
                    // Its size is the size of the file recorded.
                    app.found = WalkedItem::ofPath(app.appPath);
                    // An AppImage whose file cannot be recorded keeps the installation's size and
                    // has no `found`, so trashApp later refuses it.
                    if (app.found) app.appSize = app.found->identity.size;
                }
                claims.push_back(LeftoverFinder::claims({app.bundleId, app.name, entry.desktopId}, listing));
                // A listed path that is only the desktop entry is not the app's own files: the
                // user's copy of it stays a leftover.
                appPaths.push_back(app.appPath == entry.entryPath ? std::string() : app.appPath);
                claimIndexOfFound.push_back(claims.size() - 1);
                found.push_back({std::move(app), entry.icon});
            }
        }
    }

    // An AppImage kept in ~/Applications needs no desktop file to be an app there; one that a
    // desktop file runs is listed already, under that file's name.
    std::sort(appImages.begin(), appImages.end());
    for (const std::string& path : appImages) {
        // Compared against the appPath of AppImages already found, so one that a desktop file runs
        // is not listed twice.
        const std::string standard = Paths::standardizePath(path);
        if (std::any_of(found.begin(), found.end(), [&](const Found& f) {
                return f.app.kind == InstalledApp::Kind::appImage && f.app.appPath == standard;
            }))
            continue;
        // Only AppImages that usersAppImageSize accepts for this home folder are listed.
        if (!InstalledAppSource::usersAppImageSize(standard, sources.home)) continue;
        InstalledApp app;
        app.name = Paths::display(InstalledAppSource::withoutAppImageSuffix(Paths::lastComponent(standard)));
        app.bundleId = app.name;
        app.appPath = standard;
        app.kind = InstalledApp::Kind::appImage;
        // Its size is the size of the file recorded.
        app.found = WalkedItem::ofPath(standard);
        // An AppImage that cannot be recorded is not listed at all.
        if (!app.found) continue;
        app.appSize = app.found->identity.size;
        claims.push_back(LeftoverFinder::claims({app.bundleId, app.name, {}}, listing));
        appPaths.push_back(standard);
        claimIndexOfFound.push_back(claims.size() - 1);
        found.push_back({std::move(app), {}});
    }
    // Checked only after all three sources have been tried, so one readable desktop folder is
    // enough.
    if (!anyReadable) return std::nullopt;

    // Returns the leftovers of each claim. Each found app takes the list of its own claim, and the
    // lists of Apple claims are dropped.
    std::vector<std::vector<RelatedFile>> owned = LeftoverFinder::settleOwnership(claims, appPaths);
    for (size_t i = 0; i < found.size(); ++i) found[i].app.relatedPaths = std::move(owned[claimIndexOfFound[i]]);
    // Largest first. The sort is stable, so apps of equal size keep discovery order: bundles, then
    // desktop entries, then loose AppImages.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.app.totalSize() > b.app.totalSize(); });
    return found;
}

void AppUninstallerService::setScanProgress(uint64_t generation, const QString& text)
{
    // Ignores progress from an older scan, and progress that arrives after the result.
    if (generation != m_generation || !m_scanning) return;
    m_scanProgress = text;
    emit changed();
}

void AppUninstallerService::publish(uint64_t generation, std::optional<std::vector<Found>> found)
{
    // A result from an older scan is dropped, and the current scan keeps running.
    if (generation != m_generation) return;
    if (!found) {
        // Nothing could be listed: the scan ends with the list empty and the line as it was.
        m_scanning = false;
        emit changed();
        return;
    }
    std::vector<InstalledApp> apps;
    apps.reserve(found->size());
    for (Found& f : *found) {
        // Icons are built here, on the main thread, from the kind, path and Icon name found by
        // discover.
        f.app.icon = iconFor(f.app, f.iconName);
        apps.push_back(std::move(f.app));
    }
    m_apps = std::move(apps);
    m_scanning = false;
    m_scanProgress.clear();
    emit changed();
}

void AppUninstallerService::removeApp(const QUuid& id)
{
    // Removal is by id. When no app matches, nothing is emitted.
    const auto it = std::remove_if(m_apps.begin(), m_apps.end(), [&](const InstalledApp& app) { return app.id == id; });
    if (it == m_apps.end()) return;
    m_apps.erase(it, m_apps.end());
    emit changed();
}

QString AppUninstallerService::trashRefusal(const std::string& path) const
{
    const std::string standard = Paths::standardizePath(path);
    const std::string name = Paths::lastComponent(standard);
    struct stat st;
    // A path that does not exist is refused. lstat checks a symbolic link itself, not its target.
    if (standard.empty() || ::lstat(standard.c_str(), &st) != 0) return kTrashRefused;
    // A real .app directory is accepted only directly inside a bundle root; /Applications/Foo.app
    // passes, /Applications/Sub/Foo.app does not.
    if (name.ends_with(kBundleSuffix) && S_ISDIR(st.st_mode)) {
        const std::string parent = Paths::parentPath(standard);
        for (const std::string& root : m_sources.bundleRoots)
            if (Paths::standardizePath(root) == parent) return {};
    }
    // Any other path passes only as one of the user's AppImages.
    if (InstalledAppSource::usersAppImageSize(standard, m_sources.home)) return {};
    return kTrashRefused;
}

QFuture<QString> AppUninstallerService::trashApp(const InstalledApp& app)
{
    if (QString refusal = trashRefusal(app.appPath); !refusal.isEmpty()) return QtFuture::makeReadyFuture(refusal);
    // Also refused when the app was never recorded, or was recorded at another path, since the
    // move works on the recorded item.
    if (!app.found || app.found->path != app.appPath) return QtFuture::makeReadyFuture(kTrashRefused);
    // The worker holds the file operations' source itself: the service may go before it ends.
    auto promise = std::make_shared<QPromise<QString>>();
    // The future is handed back at once. The promise later gets the move's error text, which is
    // empty on success.
    promise->start();
    QFuture<QString> moved = promise->future();
    MainThread::offMain(
        *QThreadPool::globalInstance(), this,
        [files = m_sources.files, item = *app.found] { return files().moveWalked(item, FileOperations::MoveTarget::trash()).error; },
        [promise](QString error) {
            promise->addResult(std::move(error));
            promise->finish();
        });
    return moved;
}

QFuture<AppUninstallerService::UninstallResult> AppUninstallerService::uninstall(const InstalledApp& app, bool includeApp,
                                                                                 const std::set<std::string>& selectedFiles)
{
    auto promise = std::make_shared<QPromise<UninstallResult>>();
    promise->start();
    QFuture<UninstallResult> future = promise->future();
    // One result is shared by every step, and each step adds its counts and failures to it.
    auto result = std::make_shared<UninstallResult>();
    const std::shared_ptr<AppUninstallerService> self = shared_from_this();

    // The end of the process waits while any step still holds this.
    auto finish = [self, promise, result, id = app.id, work = AppLifetime::hold(kUninstallWorkName)] {
        // The app leaves the list whatever failed, and only then is the future resolved.
        self->removeApp(id);
        promise->addResult(*result);
        promise->finish();
    };
    // Only what can come back from the Trash goes there; a package stays with its package manager.
    auto afterLeftovers = [self, app, trash = includeApp && app.canTrashBundle(), result, finish] {
        if (!trash) return finish();
        if (AppLifetime::stopRequested()) {
            // The process ends after the leftovers: the application stays where it is.
            result->failed << Paths::display(Paths::lastComponent(app.appPath));
            return finish();
        }
        MainThread::whenFinished(self->trashApp(app), self.get(), [self, app, result, finish](const QString& error) {
            if (error.isEmpty()) {
                // A trashed app counts as one deleted item and frees its appSize.
                result->deleted += 1;
                result->freedBytes += app.appSize;
            } else {
                Log::error(Log::cleaner(), kTrashFailedFormat.arg(Paths::display(app.appPath), error));
                result->failed << Paths::display(Paths::lastComponent(app.appPath));
            }
            finish();
        });
    };

    // Each leftover goes only as the search found it; one changed since, or never recorded, stays
    // and is named among the failures.
    auto settleLeftovers = [app, selectedFiles, result, afterLeftovers](const QuarantineService::QuarantineResult& moved) {
        // The quarantine's counts set the totals. A selected leftover missing from movedPaths is
        // then reported by name.
        result->deleted = moved.moved;
        result->freedBytes = moved.size;
        for (const RelatedFile& file : app.relatedPaths)
            if (selectedFiles.count(file.path) && !moved.movedPaths.count(file.path))
                result->failed << Paths::display(file.name);
        afterLeftovers();
    };
    std::vector<WalkedItem> picked;
    for (const RelatedFile& file : app.relatedPaths)
        if (selectedFiles.count(file.path) && file.found) picked.push_back(*file.found);
    if (picked.empty()) {
        // With nothing to quarantine, settling with an empty result leaves the counts at zero and
        // still runs the later steps.
        settleLeftovers({});
        return future;
    }
    // The leftovers are filed under a category named kCategoryPrefix followed by the app's name.
    MainThread::whenFinished(m_sources.quarantine().quarantineWalked(std::move(picked), kCategoryPrefix + app.name), this,
                             settleLeftovers);
    return future;
}
