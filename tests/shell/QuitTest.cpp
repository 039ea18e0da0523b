// The end of the process during each batch kind. A child process builds the app as main() does (the
// running app of its home, the signals that quit it, the main window with its screens, the shared
// instances) over the test's home, starts the batch from its screen or its shared service, and
// begins the quit when the batch reaches a chosen file or right after the confirm, by the app's Quit
// or by a signal; it then ends as main() does (the event loop returns, the window goes,
// AppLifetime::end: the services go and the process ends). It keeps no owner of its own: a service
// that a screen owns lives on only as the app keeps it. Another process may hold the store's lock
// meanwhile, as a run that is quitting does. The parent checks that the child exited 0 (a sanitizer
// report fails it) with its sockets gone, settles what was left as the next start would, and checks
// that every item is there once: in place, at its target, or gone as chosen, with no private name
// left; a Smart Clean cleanup that returned is in the cleanup history once, and one that was killed
// is not.
//
// With TARNBY_QUIT_REAL_LIMITS=1 in the environment the children keep the app's own grace and limit
// (a cut then comes when the grace is over) and each row prints the time from the quit to the
// child's exit: figures for a person, never checked.
#include "devcleanup/DevCleanupService.h"
#include "duplicates/DuplicateService.h"
#include "foundation/AppLifetime.h"
#include "foundation/AppMode.h"
#include "foundation/CleanupHistory.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "largefiles/LargeFilesModel.h"
#include "largefiles/LargeFilesView.h"
#include "platform/FileOperations.h"
#include "platform/RecoveryRecord.h"
#include "platform/RunningInstance.h"
#include "platform/UserDefaults.h"
#include "privacy/PrivacyService.h"
#include "quarantine/QuarantineService.h"
#include "scan/DefaultFileSystem.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"
#include "similarphotos/SimilarPhotosService.h"
#include "smartclean/CleanerConfirmDialog.h"
#include "smartclean/CleanerService.h"
#include "support/FakeFeaturePrinter.h"
#include "support/Gate.h"
#include "support/HeldElsewhere.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "uninstaller/AppDetailPanel.h"
#include "uninstaller/AppUninstallerView.h"
#include "uninstaller/UninstallConfirmation.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using TestEnvironment::writeFile;

namespace {
using Step = FileOperations::Step;

enum class Kind {
    permanentCleanup,
    quarantineCleanup,
    restoreAll,
    purgeAll,
    duplicates,
    photos,
    uninstall,
    privacy,
    devCleanup,
    largeFiles
};
// How the quit meets the batch: it begins when the batch reaches its `at`-th file and the grace is
// over at once (the batch stops right after that file), or the grace outlasts the batch (it ends
// whole); or the process is killed there.
enum class Moment { cut, whole, kill };
// How a signal begins the quit instead of the app's Quit.
enum class Signalled {
    no,
    once,     // sent to the process where the Quit would be asked
    twice,    // and once more when the quit has begun
    atStart,  // sent before the window is built and handled before the event loop runs; the batch
              // then starts all the same
    hupIgnored,  // SIGHUP, ignored from the process's start as nohup leaves it, comes just before
};

struct Row {
    Kind kind;
    Moment moment;
    int at;  // the counted step at which the quit begins (1-based); 0: right after the confirm
    // Another process holds the store's lock from before the start: until the quit has begun for a
    // batch that ends whole, else until the child has gone.
    bool storeBusy = false;
    int signal = 0;
    Signalled signalled = Signalled::no;
};

constexpr int kItems = 6;
constexpr std::chrono::milliseconds kNoLimit{TestEnvironment::kHangMs};

const char* name(Kind kind)
{
    switch (kind) {
    case Kind::permanentCleanup: return "permanent cleanup";
    case Kind::quarantineCleanup: return "quarantine cleanup";
    case Kind::restoreAll: return "Restore All";
    case Kind::purgeAll: return "Purge All";
    case Kind::duplicates: return "duplicates removal";
    case Kind::photos: return "photos removal";
    case Kind::uninstall: return "uninstall";
    case Kind::privacy: return "privacy removal";
    case Kind::devCleanup: return "developer cache clean";
    case Kind::largeFiles: return "Large Files move to the Trash";
    }
    return "";
}

std::string home() { return TestEnvironment::home(); }
std::string storeDir() { return Paths::join(home(), QuarantineService::kFolderName); }
// The uninstaller's own bundle folder in the home.
std::string applications() { return Paths::join(home(), "Applications"); }
std::string markerPath() { return Paths::join(TestEnvironment::scratch("quit"), "reached"); }
std::string quitTimePath() { return Paths::join(TestEnvironment::scratch("quit"), "quit-began"); }

bool realLimits()
{
    const char* real = std::getenv("TARNBY_QUIT_REAL_LIMITS");
    return real && *real;
}

std::string signalName(int signal)
{
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : std::to_string(signal);
}

// The running app of the test's home as main() makes it, off the session bus.
RunningInstance::Config runningAppConfig()
{
    RunningInstance::Config c;
    c.home = home();
    c.dataFolder = Paths::join(home(), ".local/share/MirelsCleaner");
    c.runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    return c;
}

int64_t monotonicNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// --- Fixtures ------------------------------------------------------------------------------------

// What a batch acts on, and where each item goes when it is handled.
struct Item {
    std::string path;   // where the item is before the batch
    std::string stored;  // Restore All and Purge All: its place in the store before the batch
};

struct Fixture {
    std::vector<Item> items;
    // The bundle the uninstall takes to the Trash after its leftovers.
    std::string bundle;
};

std::string cacheFolder(int i) { return Paths::join(home(), ".cache/quit-cache-" + std::to_string(i)); }

// The Safari, Chrome and recent-list traces: six files in three traces.
const char* const kPrivacyFiles[] = {
    "/Library/Safari/History.db",
    "/Library/Safari/History.db-wal",
    "/Library/Safari/History.db-shm",
    "/Library/Application Support/Google/Chrome/Default/History",
    "/Library/Application Support/com.apple.sharedfilelist/a.sfl2",
    "/Library/Application Support/com.apple.sharedfilelist/b.sfl2",
};
const QStringList kPrivacyTraces = {"Safari — Browsing History", "Chrome — Browsing History", "Recent Items"};

const char* const kBundleId = "com.example.editor";
// The leftovers the uninstaller finds for the bundle.
const char* const kLeftovers[] = {
    "/Library/Caches/com.example.editor",
    "/Library/Application Support/Editor",
    "/Library/Preferences/com.example.editor.plist",
};

std::string devCache(int i) { return Paths::join(home(), ".cache/Homebrew/download-" + std::to_string(i)); }
std::string largeFile(int i) { return Paths::join(home(), "Downloads/large-" + std::to_string(i) + ".bin"); }

std::string photo(int i) { return Paths::join(home(), "Pictures/look-" + std::to_string(i) + ".jpg"); }
std::string duplicate(int i) { return Paths::join(home(), "Documents/copies/copy-" + std::to_string(i) + ".bin"); }

// Empties the home (the rows share it) and lays out what the kind acts on.
Fixture makeFixture(Kind kind)
{
    TestEnvironment::emptyHome();

    Fixture f;
    switch (kind) {
    case Kind::permanentCleanup:
    case Kind::quarantineCleanup:
        for (int i = 1; i <= kItems; ++i) {
            for (int j = 0; j < 3; ++j) writeFile(Paths::join(cacheFolder(i), "part-" + std::to_string(j)), std::string(2048, 'c'));
            f.items.push_back({cacheFolder(i), {}});
        }
        break;
    case Kind::restoreAll:
    case Kind::purgeAll: {
        std::vector<std::string> paths;
        for (int i = 1; i <= kItems; ++i) paths.push_back(writeFile(Paths::join(home(), "kept/file-" + std::to_string(i)), "k"));
        QuarantineService store(storeDir());
        auto moved = store.quarantine(paths, QStringLiteral("Quit test"));
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return moved.isFinished(); }));
        EXPECT_EQ(store.items().size(), size_t(kItems));
        for (const QuarantineItem& i : store.items()) f.items.push_back({i.originalPath, i.quarantinePath});
        break;
    }
    case Kind::duplicates:
        // Seven copies: the first is kept, the other six are removed.
        for (int i = 0; i <= kItems; ++i) {
            writeFile(duplicate(i), std::string(DuplicateService::minFileSize + 10, 'd'));
            if (i > 0) f.items.push_back({duplicate(i), {}});
        }
        break;
    case Kind::photos:
        // Seven look-alikes: the largest is the best photo and stays.
        for (int i = 0; i <= kItems; ++i) {
            writeFile(photo(i), std::string(size_t(200000 - i * 1000), 'p'));
            if (i > 0) f.items.push_back({photo(i), {}});
        }
        break;
    case Kind::uninstall:
        f.bundle = Paths::join(applications(), "Editor.app");
        writeFile(f.bundle + "/Contents/Info.plist",
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                              "<key>CFBundleName</key><string>Editor</string><key>CFBundleIdentifier</key><string>") +
                      kBundleId + "</string></dict></plist>\n");
        writeFile(f.bundle + "/Contents/MacOS/payload", std::string(500, 'b'));
        writeFile(home() + kLeftovers[0] + "/a", std::string(300, 'a'));
        writeFile(home() + kLeftovers[1] + "/b", std::string(200, 'b'));
        writeFile(home() + kLeftovers[2], std::string(40, 'p'));
        for (const char* l : kLeftovers) f.items.push_back({home() + l, {}});
        break;
    case Kind::privacy:
        for (const char* p : kPrivacyFiles) f.items.push_back({writeFile(home() + p, "t"), {}});
        break;
    case Kind::devCleanup:
        for (int i = 1; i <= kItems; ++i) f.items.push_back({writeFile(devCache(i), std::string(100, 'h')), {}});
        break;
    case Kind::largeFiles:
        for (int i = 1; i <= kItems; ++i) f.items.push_back({writeFile(largeFile(i), std::string((1 << 20) + 1, 'l')), {}});
        break;
    }
    return f;
}

// The files the batch counts, each once as it reaches it: checked before a walked move or removal;
// a stored file's removal (Purge All); a rename out of the store (Restore All, which moves by path).
Step countedStep(Kind kind) { return kind == Kind::purgeAll || kind == Kind::devCleanup ? Step::removing : Step::checked; }
int countedSteps(Kind kind) { return kind == Kind::uninstall ? int(std::size(kLeftovers)) + 1 : kItems; }

// --- The child -----------------------------------------------------------------------------------

// The store for Restore All: its renames out of the store count as steps.
class CountedRenames : public QuarantineFileSystem {
public:
    int renameNoReplace(const std::string& from, const std::string& to) const override
    {
        FileOperations::reached(Step::checked, from);
        return QuarantineFileSystem::renameNoReplace(from, to);
    }
};

// Begins the quit when the batch reaches its `at`-th counted step. For a cut, the worker that
// reached it then waits until the batch is asked to stop, so the batch stops right after that file;
// for a kill it tells the parent and waits for its end.
class QuitAt {
public:
    explicit QuitAt(const Row& row)
    {
        QObject::connect(&AppLifetime::notifier(), &AppLifetime::quitBegan, [this] {
            if (FILE* f = std::fopen(quitTimePath().c_str(), "w")) {
                std::fprintf(f, "%lld\n", static_cast<long long>(monotonicNs()));
                std::fclose(f);
            }
            began_.open();
        });
        QObject::connect(&AppLifetime::notifier(), &AppLifetime::stopping, [this] { stopping_.open(); });
        const Step counted = countedStep(row.kind);
        FileOperations::setStepHookForTests([this, row, counted](Step step, const std::string&) {
            if (step != counted || ++reached_ != row.at) return;
            if (row.moment == Moment::kill) {
                writeFile(markerPath(), "");
                for (;;) ::pause();
            }
            const bool worker = !MainThread::isMainThread();
            if (row.signalled == Signalled::no) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
            } else {
                // Handled on this thread before raise() returns, were it not ignored: first in the pipe.
                if (row.signalled == Signalled::hupIgnored) ::raise(SIGHUP);
                ::kill(::getpid(), row.signal);
                if (row.signalled == Signalled::twice && worker) {
                    began_.pass();
                    ::kill(::getpid(), row.signal);
                }
            }
            if (row.moment == Moment::cut && worker) stopping_.pass();
        });
    }
    ~QuitAt() { FileOperations::setStepHookForTests({}); }

private:
    std::atomic<int> reached_{0};
    Gate began_;
    Gate stopping_;
};

bool waitFor(const std::function<bool()>& done) { return TestEnvironment::waitUntil(done); }

// The Smart Clean road as the confirmation card runs it; the card goes at once, as when the window
// closes after the click.
void startSmartClean(bool permanent)
{
    CleanerService& engine = CleanerService::shared();
    engine.scanAll();
    ASSERT_TRUE(waitFor([&] { return engine.scanComplete() && !engine.isScanning(); }));
    int64_t chosen = 0;
    for (const CleanerCategoryPtr& c : engine.categories())
        for (const CleanerItemPtr& item : c->items()) {
            const bool ours = Paths::lastComponent(item->path()).starts_with("quit-cache-");
            item->setSelected(ours);
            chosen += ours;
        }
    engine.announceChange();
    ASSERT_EQ(chosen, kItems);
    CleanerConfirmDialog::Bindings bindings{[](bool) {}, [](std::optional<CleanerConfirmDialog::Outcome>) {}, [](bool) {},
                                            [](std::optional<CleanerConfirmDialog::Snapshot>) {}};
    auto card = std::make_unique<CleanerConfirmDialog>(engine, bindings);
    card->confirm(permanent ? CleanerConfirmDialog::Road::permanent : CleanerConfirmDialog::Road::quarantine);
}

// The test's stand-ins become the shared instances before anything asks for one: they go at the
// end with the others, as the app's own do.
void makeSharedInstances(Kind kind)
{
    switch (kind) {
    case Kind::restoreAll:
        SharedHolder<QuarantineService>::get([] { return new QuarantineService(storeDir(), std::make_shared<CountedRenames>()); });
        break;
    case Kind::photos: {
        auto printer = std::make_shared<FakeFeaturePrinter>();
        for (int i = 0; i <= kItems; ++i)
            for (int j = i + 1; j <= kItems; ++j)
                printer->setDistance(Paths::lastComponent(photo(i)), Paths::lastComponent(photo(j)), 0.1f);
        SharedHolder<SimilarPhotosService>::get([printer] { return new SimilarPhotosService(QuarantineService::shared(), printer, 2); });
        break;
    }
    default: break;
    }
}

// The screen of `mode` as the sidebar shows it in `window`.
template <class Screen>
Screen* showScreen(MainWindow& window, AppMode mode)
{
    MainView* view = window.mainView();
    if (!view) return nullptr;
    view->setAppMode(mode);
    QCoreApplication::processEvents();
    return qobject_cast<Screen*>(view->currentScreen());
}

void click(QWidget* widget, const QRectF& rect)
{
    ASSERT_TRUE(widget);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(widget, Qt::LeftButton, {}, rect.center().toPoint());
}

// Uninstaller → the app → Uninstall → Uninstall: the service is the screen's alone.
void startUninstall(MainWindow& window)
{
    AppUninstallerView* screen = showScreen<AppUninstallerView>(window, AppMode::uninstaller);
    ASSERT_TRUE(screen);
    click(screen, screen->scanButtonRect());
    ASSERT_TRUE(waitFor([&] { return screen->content() == AppUninstallerView::Content::list; }));
    ASSERT_EQ(screen->filteredApps().size(), 1u);
    screen->selectApp(*screen->filteredApps().front());
    ASSERT_EQ(screen->state().selectedFiles.size(), std::size(kLeftovers));
    ASSERT_TRUE(screen->state().includeAppBundle);
    ASSERT_TRUE(screen->detailPanel());
    click(screen->detailPanel(), screen->detailPanel()->uninstallRect());
    ASSERT_TRUE(screen->confirmation());
    click(screen->confirmation(), screen->confirmation()->uninstallButtonRect());
    ASSERT_FALSE(screen->state().showUninstallConfirm);
}

// Large Files → Scan → Select All → Move to Trash: the model is the screen's alone.
void startLargeFilesMove(MainWindow& window)
{
    UserDefaults::standard().set(LargeFilesModel::kMinSizeKey, QVariant::fromValue<qint64>(1));
    LargeFilesView* screen = showScreen<LargeFilesView>(window, AppMode::largeFiles);
    ASSERT_TRUE(screen);
    screen->scan();
    ASSERT_TRUE(waitFor([&] { return screen->phase() == LargeFilesView::Phase::results && !screen->model().isScanning(); }));
    ASSERT_EQ(screen->model().files().size(), size_t(kItems));
    screen->selectAllOrNone();
    ASSERT_EQ(screen->model().selectedFiles().size(), kItems);
    screen->moveSelectedToTrash();
}

void startBatch(Kind kind, MainWindow& window)
{
    switch (kind) {
    case Kind::permanentCleanup: startSmartClean(true); break;
    case Kind::quarantineCleanup: startSmartClean(false); break;
    case Kind::restoreAll: {
        QuarantineService& store = QuarantineService::shared();
        ASSERT_TRUE(waitFor([&] { return store.isLoaded(); }));
        (void)store.restoreAll();
        break;
    }
    case Kind::purgeAll: {
        QuarantineService& store = QuarantineService::shared();
        ASSERT_TRUE(waitFor([&] { return store.isLoaded(); }));
        (void)store.purgeAll();
        break;
    }
    case Kind::duplicates: {
        DuplicateService& service = DuplicateService::shared();
        service.scanForDuplicates(std::vector<std::string>{Paths::join(home(), "Documents")});
        ASSERT_TRUE(waitFor([&] { return !service.isScanning(); }));
        ASSERT_EQ(service.groups().size(), 1u);
        std::set<std::string> copies;
        for (int i = 1; i <= kItems; ++i) copies.insert(duplicate(i));
        (void)service.deleteDuplicates(copies);
        break;
    }
    case Kind::photos: {
        SimilarPhotosService& service = SimilarPhotosService::shared();
        service.scan(0.32f, std::vector<std::string>{Paths::join(home(), "Pictures")});
        ASSERT_TRUE(waitFor([&] { return !service.isScanning(); }));
        ASSERT_EQ(service.groups().size(), 1u);
        std::set<std::string> copies;
        for (int i = 1; i <= kItems; ++i) copies.insert(photo(i));
        (void)service.deleteSelected(copies);
        break;
    }
    case Kind::uninstall: startUninstall(window); break;
    case Kind::privacy: {
        PrivacyService& service = PrivacyService::shared();
        PrivacyService::Sources sources = PrivacyService::defaultSources();
        sources.runningBundleIds = [] { return QSet<QString>(); };
        sources.clearClipboard = [] {};
        service.setSources(sources);
        bool scanned = false;
        service.scan(nullptr, [&] { scanned = true; });
        ASSERT_TRUE(waitFor([&] { return scanned; }));
        for (size_t i = 0; i < service.items().size(); ++i)
            service.setSelected(i, kPrivacyTraces.contains(service.items()[i].title));
        ASSERT_EQ(service.selectedCount(), kPrivacyTraces.size());
        service.cleanSelected({});
        break;
    }
    case Kind::devCleanup: {
        DevCleanupService& service = DevCleanupService::shared();
        DevCleanupService::Sources sources = DevCleanupService::defaultSources();
        sources.programCandidates = [](DevCleanupService::Kind) { return std::vector<std::string>(); };
        service.setSources(sources);
        service.prune(DevCleanupService::Kind::homebrew);
        break;
    }
    case Kind::largeFiles: startLargeFilesMove(window); break;
    }
}

// The child's whole life after the fixture: the app, the batch, the quit at its moment, the end as
// main().
void runChild(const Row& row)
{
    // A cut stops the batch as soon as the quit has begun; otherwise nothing is cut off. The limit
    // only ends a run that never lets the process go (the fault, not a slow machine).
    AppLifetime::resetForTests(row.moment == Moment::cut ? std::chrono::milliseconds(0) : kNoLimit, kNoLimit);
    if (realLimits()) AppLifetime::resetForTests();
    // This machine's own desktop applications are not the uninstaller's here.
    ::setenv("XDG_DATA_DIRS", TestEnvironment::scratch("no-data-dirs").c_str(), 1);
    std::optional<LogCapture> log;
    if (row.signal) log.emplace();
    RunningInstance instance(runningAppConfig());
    ASSERT_EQ(instance.start(), RunningInstance::Start::running);
    EXPECT_EQ(instance.roads().size(), 2u) << "the sockets whose end is checked";
    AppLifetime::quitOnSignals();
    const QString quitting = QStringLiteral("Quitting on %1").arg(QString::fromStdString(signalName(row.signal)));
    if (row.signalled == Signalled::atStart) {
        ::kill(::getpid(), row.signal);
        ASSERT_TRUE(waitFor([&] { return log->contains(QStringLiteral("com.tarnby.app.launch"), quitting); }));
    }
    const QuitAt quit(row);
    makeSharedInstances(row.kind);
    {
        TarnbyApp tarnby;
        tarnby.follow(instance);
        tarnby.window().show();
        startBatch(row.kind, tarnby.window());
        if (::testing::Test::HasFatalFailure()) return;
        // Ctrl+Q right after the confirm, through the File menu's Quit.
        if (row.at == 0 && row.signalled == Signalled::no)
            QMetaObject::invokeMethod(tarnby.window().fileMenu()->actions().last(), &QAction::trigger, Qt::QueuedConnection);
        QCoreApplication::exec();
    }
    // The signal sent began the quit, once; an ignored one did nothing.
    if (log) {
        const QStringList quits = log->messages(QStringLiteral("com.tarnby.app.launch")).filter(QStringLiteral("Quitting on"));
        EXPECT_EQ(quits.join(u" | ").toStdString(), quitting.toStdString());
    }
    AppLifetime::end(::testing::Test::HasFailure() ? 1 : 0);
}

// --- The parent ----------------------------------------------------------------------------------

std::string role(const Row& row)
{
    return std::to_string(int(row.kind)) + "/" + std::to_string(int(row.moment)) + "/" + std::to_string(row.at) + "/" +
           std::to_string(int(row.storeBusy)) + "/" + std::to_string(row.signal) + "/" + std::to_string(int(row.signalled));
}

Row rowOf(const std::string& role)
{
    int kind = 0, moment = 0, at = 0, busy = 0, signal = 0, signalled = 0;
    EXPECT_EQ(std::sscanf(role.c_str(), "%d/%d/%d/%d/%d/%d", &kind, &moment, &at, &busy, &signal, &signalled), 6);
    return {Kind(kind), Moment(moment), at, busy != 0, signal, Signalled(signalled)};
}

std::string rowTitle(const Row& row)
{
    std::string text = std::string(name(row.kind)) +
                       (row.moment == Moment::cut ? ", cut" : row.moment == Moment::whole ? ", whole" : ", killed") +
                       (row.at == 0 ? std::string(", quit at the confirm") : ", at file " + std::to_string(row.at)) +
                       (row.storeBusy ? ", the store busy" : "");
    switch (row.signalled) {
    case Signalled::no: break;
    case Signalled::once: text += ", by " + signalName(row.signal); break;
    case Signalled::twice: text += ", by " + signalName(row.signal) + " twice"; break;
    case Signalled::atStart: text = std::string(name(row.kind)) + ", whole, by " + signalName(row.signal) + " at the start"; break;
    case Signalled::hupIgnored: text += ", by " + signalName(row.signal) + " after an ignored SIGHUP"; break;
    }
    return text;
}

// The child's end; one that never ends (the fault) is killed after the bound on a hang.
int endOf(pid_t pid)
{
    int status = 0;
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
        ADD_FAILURE() << "the child never ended";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return status;
}

// Private names left anywhere below `root`.
void findPrivateNames(const std::string& root, std::vector<std::string>& found)
{
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return;
    std::vector<std::string> folders;
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (n.starts_with(".tarnby-")) found.push_back(Paths::join(root, n));
        if (e->d_type == DT_DIR) folders.push_back(Paths::join(root, n));
    }
    ::closedir(dir);
    for (const std::string& f : folders) findPrivateNames(f, found);
}

std::vector<CleanupRecord> savedCleanups()
{
    UserDefaults defaults(UserDefaults::pathForDomain(UserDefaults::kAppDomain), true);
    return CleanupHistory(defaults, Clock::shared()).loadAll();
}

bool inTrash(const std::string& path)
{
    const std::string trash = Paths::join(home(), ".local/share/Trash");
    const std::string name = Paths::lastComponent(path);
    return Paths::exists(Paths::join(trash, "files/" + name)) && Paths::exists(Paths::join(trash, "info/" + name + ".trashinfo"));
}

// Settles what the child left as the next start does, then checks every item; returns how many
// the batch handled.
int settleAndCount(const Row& row, const Fixture& f)
{
    RecoveryRecord::resolveLeftovers();
    QuarantineService store(storeDir());
    EXPECT_TRUE(waitFor([&] { return store.isLoaded(); }));
    std::map<std::string, const QuarantineItem*> recorded;
    for (const QuarantineItem& i : store.items()) {
        EXPECT_TRUE(Paths::exists(i.quarantinePath)) << "a record without its file: " << i.originalPath;
        recorded[i.originalPath] = &i;
    }
    EXPECT_EQ(store.unrecordedItemCount(), 0) << "a file in the store without a record";

    int handled = 0;
    for (const Item& item : f.items) {
        const bool inPlace = Paths::exists(item.path);
        const bool stored = recorded.count(item.path) > 0;
        switch (row.kind) {
        case Kind::permanentCleanup:
        case Kind::privacy:
        case Kind::devCleanup:
            EXPECT_FALSE(stored) << item.path;
            handled += !inPlace;
            break;
        case Kind::largeFiles:
            EXPECT_NE(inPlace, inTrash(item.path)) << "not there once: " << item.path;
            handled += !inPlace;
            break;
        case Kind::quarantineCleanup:
        case Kind::duplicates:
        case Kind::photos:
        case Kind::uninstall:
        case Kind::restoreAll:
            EXPECT_NE(inPlace, stored) << "not there once: " << item.path;
            handled += row.kind == Kind::restoreAll ? inPlace : stored;
            break;
        case Kind::purgeAll:
            EXPECT_FALSE(inPlace) << item.path;
            EXPECT_EQ(stored, Paths::exists(item.stored)) << item.stored;
            handled += !stored;
            break;
        }
    }
    if (row.kind == Kind::uninstall) {
        const bool trashed = inTrash(f.bundle);
        EXPECT_NE(Paths::exists(f.bundle), trashed) << "the bundle is not there once";
        handled += trashed;
    }
    std::vector<std::string> privateNames;
    findPrivateNames(home(), privateNames);
    EXPECT_EQ(privateNames, std::vector<std::string>{});
    return handled;
}

void checkRow(const Row& row)
{
    SCOPED_TRACE(rowTitle(row));
    const Fixture f = makeFixture(row.kind);
    ::unlink(markerPath().c_str());
    ::unlink(quitTimePath().c_str());
    std::optional<HeldElsewhere> otherRun;
    if (row.storeBusy) {
        otherRun.emplace(storeDir());
        ASSERT_TRUE(otherRun->held());
    }
    // As nohup starts a program: the child starts with SIGHUP ignored.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    if (row.signalled == Signalled::hupIgnored) ::sigaction(SIGHUP, &ignore, &before);
    const pid_t pid = TestEnvironment::spawnChild(role(row));
    if (row.signalled == Signalled::hupIgnored) ::sigaction(SIGHUP, &before, nullptr);
    ASSERT_GT(pid, 0);
    if (row.moment == Moment::kill) {
        ASSERT_TRUE(waitFor([] { return Paths::exists(markerPath()); }));
        ::kill(pid, SIGKILL);
    }
    if (otherRun && row.moment == Moment::whole) {
        EXPECT_TRUE(waitFor([] { return Paths::exists(quitTimePath()); }));
        otherRun->letGo();
    }
    const int status = endOf(pid);
    const int64_t exitedAt = monotonicNs();
    otherRun.reset();
    if (row.moment != Moment::kill) {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the child ended with " << (WIFEXITED(status) ? "exit " : "signal ")
            << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        QFile began(QString::fromStdString(quitTimePath()));
        if (realLimits() && began.open(QIODevice::ReadOnly))
            std::printf("quit to exit, %s: %.0f ms\n", rowTitle(row).c_str(), double(exitedAt - began.readAll().trimmed().toLongLong()) / 1e6);
        // A second start finds no running app to hand over to.
        const RunningInstance ended(runningAppConfig());
        for (const RunningInstance::Road road : {RunningInstance::Road::runtimeSocket, RunningInstance::Road::dataSocket})
            EXPECT_FALSE(Paths::exists(ended.socketPath(road))) << "a socket left: " << ended.socketPath(road);
    }

    const int handled = settleAndCount(row, f);
    const int all = int(f.items.size()) + (f.bundle.empty() ? 0 : 1);
    switch (row.moment) {
    case Moment::whole: EXPECT_EQ(handled, all); break;
    case Moment::cut:
        // Stopped between two files right after the one the quit began at.
        EXPECT_GE(handled, row.at - 1);
        EXPECT_LE(handled, row.at);
        EXPECT_LT(handled, all);
        break;
    case Moment::kill: EXPECT_LT(handled, all); break;
    }

    if (row.kind == Kind::permanentCleanup || row.kind == Kind::quarantineCleanup) {
        const std::vector<CleanupRecord> saved = savedCleanups();
        if (row.moment == Moment::kill) {
            EXPECT_TRUE(saved.empty()) << "a killed cleanup saved a record";
        } else {
            // Returned after the quit began: recorded once, as the card records a cleanup.
            ASSERT_EQ(saved.size(), 1u);
            // An item cut off in hand is not the cleanup's: the next start finished it.
            if (row.moment == Moment::whole) EXPECT_EQ(saved[0].filesRemoved, handled);
            else EXPECT_TRUE(saved[0].filesRemoved == handled || saved[0].filesRemoved == handled - 1) << saved[0].filesRemoved;
            EXPECT_EQ(saved[0].categories.size(), 1u);
            EXPECT_EQ(saved[0].categories.count("applicationCaches"), 1u);
            EXPECT_EQ(saved[0].bytesFreed > 0, saved[0].filesRemoved > 0);
        }
    }
}

std::vector<Row> rows()
{
    std::vector<Row> out;
    for (Kind kind : {Kind::permanentCleanup, Kind::quarantineCleanup, Kind::restoreAll, Kind::purgeAll, Kind::duplicates,
                      Kind::photos, Kind::uninstall, Kind::privacy, Kind::devCleanup, Kind::largeFiles}) {
        out.push_back({kind, Moment::cut, 2});
        out.push_back({kind, Moment::cut, countedSteps(kind) - 1});
        out.push_back({kind, Moment::whole, 2});
    }
    for (Kind kind : {Kind::permanentCleanup, Kind::quarantineCleanup}) out.push_back({kind, Moment::kill, 3});
    return out;
}

// The batches whose service only its screen owns, quit right after the confirm: the window goes
// while they run on. The uninstall also while it waits for the store, which comes free after the
// quit began, or not before the stop.
const std::vector<Row> kAtTheConfirm = {
    {Kind::uninstall, Moment::whole, 0},
    {Kind::largeFiles, Moment::whole, 0},
    {Kind::uninstall, Moment::whole, 0, true},
    {Kind::uninstall, Moment::cut, 0, true},
};

// SIGTERM, SIGINT and SIGHUP during a Delete Permanently: each ends it as the app's Quit does, also
// when the signal comes before the event loop runs or comes again during the end; SIGHUP ignored
// from the start (nohup) stays ignored.
const std::vector<Row> kSignalled = {
    {Kind::permanentCleanup, Moment::cut, 2, false, SIGTERM, Signalled::once},
    {Kind::permanentCleanup, Moment::cut, 2, false, SIGINT, Signalled::once},
    {Kind::permanentCleanup, Moment::cut, 2, false, SIGHUP, Signalled::once},
    {Kind::permanentCleanup, Moment::whole, 0, false, SIGTERM, Signalled::atStart},
    {Kind::permanentCleanup, Moment::whole, 2, false, SIGINT, Signalled::twice},
    {Kind::permanentCleanup, Moment::cut, 2, false, SIGTERM, Signalled::hupIgnored},
};

// A child runs its row; the parent runs them all.
void runRows(const std::vector<Row>& all)
{
    if (const std::string r = TestEnvironment::childRole(); !r.empty()) {
        runChild(rowOf(r));
        return;
    }
    for (const Row& row : all) checkRow(row);
}
}  // namespace

TEST(EndOfProcess, EachBatchKindFinishesOrStopsBetweenTwoFilesAndTheProcessExitsCleanly) { runRows(rows()); }

TEST(EndOfProcess, AQuitRightAfterTheConfirmLetsABatchOwnedByItsScreenEndCleanly) { runRows(kAtTheConfirm); }

TEST(EndOfProcess, ASignalEndsTheRunAsItsQuitDoes) { runRows(kSignalled); }
