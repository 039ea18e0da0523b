// Pages of the privacy, maintenance and developer cleanup screens. The services run on stand-in
// sources and a fake command runner: no page looks at the user's files or starts a real tool.
#include "ScreenshotPages.h"

#include "devcleanup/DevCleanupService.h"
#include "devcleanup/DevCleanupView.h"
#include "kit/AnimatedValue.h"
#include "kit/CardScrollArea.h"
#include "kit/ModuleHeader.h"
#include "kit/ScanningPulseView.h"
#include "kit/SlideFade.h"
#include "maintenance/MaintenanceService.h"
#include "maintenance/MaintenanceView.h"
#include "platform/AdminRunner.h"
#include "privacy/PrivacyBottomBar.h"
#include "privacy/PrivacySelectionBar.h"
#include "privacy/PrivacyService.h"
#include "privacy/PrivacyTraceRow.h"
#include "privacy/PrivacyView.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
// Logical size handed to every SCREENSHOT_PAGE below; main resizes the page's widget to it before
// the grab, and uses the size hint only when a page passes an empty size.
const QSize kContentSize(980, 722);

// Holds work (a discovery, a command) until the page is gone.
struct Hold {
    std::mutex mutex;
    std::condition_variable cv;
    // A one-way latch: it starts closed, only release() opens it, and nothing ever closes it
    // again.
    bool open = false;
    // Blocks the calling worker thread until release() has run. The predicate form of wait
    // rechecks open after every wakeup, so a spurious wakeup cannot let it through, and a wait
    // that starts after release returns at once.
    void wait()
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return open; });
    }
    // Sets open while holding the mutex and then notifies, so a waiter between its check and its
    // sleep cannot miss the change. notify_all wakes every thread parked on this hold, for example
    // a held discovery and a held command at the same time.
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// The page: the screen, a step run once the screen has been shown (its scan or detection started),
// and the hold released when the page goes.
class Page : public QWidget {
public:
    // afterShow and hold are optional. An empty afterShow makes showEvent do nothing, and an empty
    // hold makes the destructor release nothing.
    Page(QWidget* screen, std::function<void()> afterShow = {}, std::shared_ptr<Hold> hold = {})
        : afterShow_(std::move(afterShow)), hold_(std::move(hold))
    {
        // A margin-free layout lets the screen fill the page exactly. addWidget reparents the
        // screen to the page, so deleting the page deletes the screen with it.
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
    }
    ~Page() override
    {
        // Opening the hold here lets any worker still blocked in a held scan, detection or command
        // return once main deletes the page after saving the picture.
        if (hold_) hold_->release();
    }
    // Run as the picture is taken, before any child is drawn: a moment of a motion stays that moment
    // however long the event loop took to get there.
    void setBeforePaint(std::function<void()> step) { beforePaint_ = std::move(step); }

protected:
    // Paints nothing of its own. It only runs beforePaint_, and Qt paints a parent before its
    // children, so every seek() lands just before the children draw into the grab.
    void paintEvent(QPaintEvent*) override
    {
        if (beforePaint_) beforePaint_();
    }
    // Children are shown first: the screen has started its work by now.
    void showEvent(QShowEvent*) override
    {
        // QWidget::show() sends the show event synchronously and main shows the page once, so this
        // step runs once, inside show() and before main's own processEvents calls. The step may
        // spin the event loop through settle, so show() returns only after the step's wait has
        // ended.
        if (afterShow_) afterShow_();
    }

private:
    std::function<void()> afterShow_;
    std::function<void()> beforePaint_;
    // Shared with the worker-side lambdas that wait on it; the page's copy exists only to release
    // the hold on destruction.
    std::shared_ptr<Hold> hold_;
};

// A temporary home for the page's services, so nothing of the user's is read or touched.
std::string sandboxHome()
{
    // A function-local static: one temporary folder for the whole process, made on the first call
    // and removed at exit. Every page in a run therefore gets the same sandbox home, however often
    // this is called.
    static QTemporaryDir dir;
    const QByteArray home = dir.path().toUtf8();
    // HOME points at the sandbox, and the XDG overrides are removed, so any lookup that follows
    // the XDG rule of falling back to HOME resolves inside the temporary folder.
    qputenv("HOME", home);
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) qunsetenv(variable);
    return home.toStdString();
}

// Runs the event loop until `done`.
void settle(const std::function<bool()>& done)
{
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 20);
}

// Builds a failed Result whose CommandError carries the given text as its output, for a fake
// runner to return for one chosen program.
ShellRunner::Result failing(const std::string& output)
{
    return ShellRunner::Result::failure(std::make_shared<ShellRunner::CommandError>("tool", output));
}

// An administrator runner that answers from a table, or waits for the hold.
class PageAdminRunner : public AdminRunner {
public:
    explicit PageAdminRunner(std::shared_ptr<Hold> hold = {}) : hold_(std::move(hold)) {}
    // Ignores the program and its arguments. After the optional hold opens it throws a
    // CommandError holding cancelledText, so every privileged command on these pages ends the same
    // way; without a hold it throws at once.
    std::string run(const std::string&, const std::vector<std::string>&, ShellRunner::Stopper*) override
    {
        if (hold_) hold_->wait();
        throw ShellRunner::CommandError("/usr/bin/pkexec", std::string(cancelledText));
    }

private:
    std::shared_ptr<Hold> hold_;
};

// --- Privacy -------------------------------------------------------------------------------

using Item = PrivacyService::PrivacyItem;

// Each call creates a new random id, so building the same title twice gives two distinct items to
// the service.
Item sample(const char* title, const char* subtitle, const char* icon, Item::Color color, uint64_t size)
{
    Item item;
    item.id = QUuid::createUuid();
    item.title = QString::fromUtf8(title);
    item.subtitle = QString::fromUtf8(subtitle);
    item.icon = QString::fromLatin1(icon);
    item.color = color;
    item.size = size;
    return item;
}

// Ignores the set of running programs and always returns the same six rows in a fixed order. The
// rows-moving page erases by index 5 and 2, and the list page selects 2 and 3, so this order must
// be kept.
std::vector<Item> sampleTraces(const QSet<QString>&)
{
    using C = Item::Color;
    std::vector<Item> items;
    items.push_back(sample("Chrome — Browsing History", "Visited pages and typed URLs. Bookmarks are kept.", "globe",
                           C::cyan, 48'300'000));
    items.back().runningApp = QStringLiteral("Chrome");
    items.push_back(sample("Chrome — Cookies", "Website cookies and session tokens.", "circle.grid.2x2.fill", C::orange,
                           1'900'000));
    items.back().runningApp = QStringLiteral("Chrome");
    items.back().warning = QStringLiteral("You will be signed out of most websites");
    items.push_back(sample("Brave — Cookies", "Website cookies and session tokens.", "circle.grid.2x2.fill", C::orange,
                           655'000));
    items.back().warning = QStringLiteral("You will be signed out of most websites");
    items.push_back(sample("Recent Items", "\"Recent\" lists in Finder, Apple menu and app File menus.", "clock.fill",
                           C::purple, 14'200));
    items.push_back(sample("QuickLook Thumbnails", "Cached previews of files you viewed — can reveal file contents.",
                           "eye.slash.fill", C::green, 0));
    items.push_back(sample("Clipboard", "Whatever you last copied — text, passwords, images.", "doc.on.clipboard.fill",
                           C::yellow, 0));
    return items;
}

PrivacyService& privacyWith(std::function<std::vector<Item>(const QSet<QString>&)> discover)
{
    // The sandbox goes in place first, so the default sources are built while HOME already points
    // at the temporary folder.
    sandboxHome();
    // shared() returns the one process-wide instance. Each call here swaps the sources on that
    // same service, and a scan picks up whichever discovery is set when it starts.
    PrivacyService& service = PrivacyService::shared();
    auto sources = PrivacyService::defaultSources();
    sources.discover = std::move(discover);
    // A no-op, so a removal that includes the clipboard row never touches the real clipboard.
    sources.clearClipboard = [] {};
    service.setSources(sources);
    return service;
}

// The list once the screen's scan has ended, Brave's cookies and the recent items chosen.
Page* privacyListPage(bool confirm)
{
    PrivacyService& service = privacyWith(sampleTraces);
    auto* view = new PrivacyView(service);
    // The step waits for the scan the view starts on show, then selects rows 2 and 3 in
    // sampleTraces' order: the second cookie row and Recent Items.
    return new Page(view, [&service, view, confirm] {
        settle([&service] { return !service.isScanning(); });
        service.setSelected(2, true);
        service.setSelected(3, true);
        // Clicking the bottom bar's remove button raises the confirmation that the privacy-confirm
        // page captures.
        if (confirm) view->bottomBar()->removeButton()->click();
    });
}

// A rescan that adds Safari's history and drops Brave's cookies and the clipboard while the list stays on screen (a
// held scan overtaken by one that finds the same list), caught `seconds` into the rows' motion,
// with Recent Items chosen `easeSeconds` into its selection's ease.
Page* privacyRowsMovingPage(double seconds, double easeSeconds)
{
    PrivacyService& service = privacyWith(sampleTraces);
    auto* view = new PrivacyView(service);
    auto* page = new Page(view, [&service, view] {
        settle([&service] { return !service.isScanning(); });
        // Starts from the finished six-row list.
        std::vector<Item> next = service.items();
        // The higher index is erased first. Erasing index 2 first would shift the clipboard row
        // from 5 to 4, and the second erase would then remove QuickLook Thumbnails instead.
        next.erase(next.begin() + 5);  // the clipboard
        next.erase(next.begin() + 2);  // Brave's cookies
        // After the erases and this front insert the list has 6 − 2 + 1 = 5 rows. Recent Items
        // sits at index 2 after the erases and moves to index 3 here, which matches the settle's
        // count and the selection below.
        next.insert(next.begin(), sample("Safari — Browsing History", "Every page you visited, with dates and times.",
                                         "safari.fill", Item::Color::blue, 3'400'000));
        auto hold = std::make_shared<Hold>();
        // The first rescan's discovery blocks on this hold and later returns the changed list.
        privacyWith([hold, next](const QSet<QString>&) {
            hold->wait();
            return next;
        });
        service.scan();
        // Replaced before the second scan, so that scan reports the list as it stands. The next
        // settle has to return while the first discovery is still blocked, so it relies on the
        // service leaving the scanning state once this newer scan finishes.
        privacyWith([now = service.items()](const QSet<QString>&) { return now; });
        service.scan();
        settle([&service] { return !service.isScanning(); });
        // main turns animations off. They are switched on only here, so the earlier scans land at
        // once and only the held scan's late result animates.
        AnimatedValue::setAnimationsEnabled(true);
        // Releasing the hold lets the held discovery return the changed list, which now reaches
        // the screen with animations on.
        hold->release();
        // Waits until the held result is shown: five rows with the inserted history row first.
        settle([&service] { return service.items().size() == 5 && service.items()[0].title.startsWith("Safari"); });
        // Index 3 is Recent Items in the new order built above, not index 3 of the original six.
        service.setSelected(3, true);  // Recent Items
    });
    // Runs just before painting. It seeks the rows' slide and fade, the leaving pictures and the
    // header totals to seconds, and row 3's selection and the selection bar's count to
    // easeSeconds, so each motion shows its chosen moment.
    page->setBeforePaint([view, seconds, easeSeconds] {
        for (auto* rising : view->list()->findChildren<SlideFadeEffect*>()) rising->seek(seconds);
        for (auto* sinking : view->list()->findChildren<LeavingPicture*>()) sinking->seek(seconds);
        for (auto* total : view->header()->findChildren<AnimatedValue*>()) total->seek(seconds);
        view->rows()[3]->seekSelection(easeSeconds);
        for (auto* count : view->selectionBar()->findChildren<AnimatedValue*>()) count->seek(easeSeconds);
    });
    return page;
}

// The scan on showing ends `seconds` into the body's swap: the placeholder's picture fades while
// the list rises from the bottom edge and the bottom bar fades in.
Page* privacyListRisingPage(double seconds)
{
    // The discovery blocks until the step releases it, so the view first shows its placeholder,
    // and the swap to the list begins only after animations are on.
    auto hold = std::make_shared<Hold>();
    PrivacyService& service = privacyWith([hold](const QSet<QString>& running) {
        hold->wait();
        return sampleTraces(running);
    });
    auto* view = new PrivacyView(service);
    auto* page = new Page(view, [&service, hold] {
        // Enabled before the release, so the body swap that follows the scan's end animates
        // instead of landing at once.
        AnimatedValue::setAnimationsEnabled(true);
        hold->release();
        settle([&service] { return !service.isScanning(); });
    });
    page->setBeforePaint([view, seconds] {
        for (auto* fading : view->findChildren<LeavingPicture*>()) fading->seek(seconds);
        // Only the list's own graphics effect is seeked. qobject_cast gives null when that effect
        // is not a SlideFadeEffect, and the seek is then skipped.
        if (auto* rising = qobject_cast<SlideFadeEffect*>(view->list()->graphicsEffect())) rising->seek(seconds);
        // The bottom bar's fade is reached through the AnimatedValue children of its effect; a bar
        // with no effect is left alone.
        if (auto* effect = view->bottomBar()->graphicsEffect())
            for (auto* fade : effect->findChildren<AnimatedValue*>()) fade->seek(seconds);
    });
    return page;
}

// --- Maintenance ---------------------------------------------------------------------------

using Kind = MaintenanceService::MaintenanceTaskKind;

// Leaves tasks in flight. The admin runner and the fake shell runner both block on one hold, so
// the view is captured mid-run, and the Page releases that hold on deletion.
Page* maintenanceBusyPage()
{
    sandboxHome();
    auto hold = std::make_shared<Hold>();
    // Installed before anything runs, so every privileged command on this page goes through the
    // blocking runner.
    AdminRunner::setShared(std::make_unique<PageAdminRunner>(hold));
    ShellRunner::setFake([hold](const std::string&, const std::vector<std::string>&) {
        hold->wait();
        return ShellRunner::Result::success("");
    });
    MaintenanceService& service = MaintenanceService::shared();
    service.setSources({[](Kind) { return true; }});
    auto* view = new MaintenanceView(service);
    view->runAll();  // waits in the Spotlight task
    // Started while Run All is still held, so two tasks are under way at once.
    service.run(Kind::resetQuickLook);
    // There is no after-show step; the page carries the hold, which frees the blocked workers only
    // when the page is deleted.
    return new Page(view, {}, hold);
}

Page* maintenanceOutcomesPage()
{
    sandboxHome();
    // Without a hold this runner throws at once, so each privileged task ends as a cancelled
    // prompt.
    AdminRunner::setShared(std::make_unique<PageAdminRunner>());
    ShellRunner::setFake([](const std::string& exe, const std::vector<std::string>&) {
        // Exactly one program fails, with a long message; every other command succeeds with empty
        // output.
        if (exe == "/usr/bin/update-desktop-database")
            return failing("Error in file \"/home/alex/.local/share/applications/old-editor.desktop\": \"Application/x-"
                           "unknown\" is an invalid MIME type (\"Application\" is an unregistered media type); the "
                           "database could not be written to the cache folder of the applications directory");
        return ShellRunner::Result::success("");
    });
    MaintenanceService& service = MaintenanceService::shared();
    // As on a system with resolvectl and update-desktop-database.
    service.setSources({[](Kind kind) { return kind != Kind::rebuildSpotlight && kind != Kind::reclaimPurgeable; }});
    bool done = false;
    std::vector<Kind> kinds(MaintenanceService::allKinds().begin(), MaintenanceService::allKinds().end());
    // A counter shared by every completion callback, starting at the number of kinds. Each
    // callback decrements it, and only the last sets done; with 4 kinds, done turns true on the
    // 4th callback. allKinds must not be empty, because with no callback done never becomes true.
    auto remaining = std::make_shared<size_t>(kinds.size());
    for (Kind kind : kinds)
        service.run(kind, [remaining, &done] { done = --*remaining == 0; });
    // Every task has finished before the view exists, so the view is built over stored outcomes
    // only.
    settle([&done] { return done; });
    return new Page(new MaintenanceView(service));
}

// --- Developer cleanup ---------------------------------------------------------------------

struct Programs {
    // One folder holds all the fake program files; it lives as long as the static holder.
    QTemporaryDir dir;
    // Creates an empty file with owner read, write and execute bits and returns its path. Nothing
    // here runs it, because the fake shell runner answers in its place.
    std::string make(const char* name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path.toStdString();
    }
};
Programs& programs()
{
    static Programs p;
    return p;
}

// Reconfigures the shared DevCleanupService. Program lookups answer from the given map, a kind
// missing from it gets an empty list, and folder sizes come from cacheSize.
DevCleanupService& devCleanupWith(std::map<DevCleanupService::Kind, std::vector<std::string>> candidates,
                                  std::function<uint64_t(const std::vector<std::string>&)> cacheSize)
{
    sandboxHome();
    DevCleanupService& service = DevCleanupService::shared();
    auto sources = DevCleanupService::defaultSources();
    // The map is captured by copy, so the lookup no longer depends on the caller's argument.
    sources.programCandidates = [candidates](DevCleanupService::Kind kind) {
        const auto it = candidates.find(kind);
        return it == candidates.end() ? std::vector<std::string>() : it->second;
    };
    sources.cacheSize = std::move(cacheSize);
    service.setSources(sources);
    return service;
}

Page* devCleanupDetectingPage()
{
    auto hold = std::make_shared<Hold>();
    // cacheSize blocks on the hold, so the first pass cannot finish while the picture is taken.
    DevCleanupService& service = devCleanupWith({}, [hold](const std::vector<std::string>&) {
        hold->wait();
        return uint64_t(0);
    });
    auto* view = new DevCleanupView(service);
    // Pins the placeholder's endless motion at 0.45 s, so every run draws the same frame.
    view->placeholder()->freezeAt(0.45);
    return new Page(view, {}, hold);
}

Page* devCleanupEmptyPage()
{
    DevCleanupService& service = devCleanupWith({}, [](const std::vector<std::string>&) { return uint64_t(0); });
    // The step waits for the detection the view starts on show. With no candidates for any kind it
    // ends having found no tool.
    return new Page(new DevCleanupView(service), [&service] { settle([&service] { return !service.isDetecting(); }); });
}

Page* devCleanupCardsPage()
{
    using K = DevCleanupService::Kind;
    // npm has no program here and its cache folder is a link: the leftover clean refuses it.
    const std::string home = sandboxHome();
    // .npm must exist before the link can be made inside it.
    QDir().mkpath(QString::fromStdString(home + "/.npm"));
    QDir().mkpath(QString::fromStdString(home + "/elsewhere"));
    // The cache path becomes a link to another sandbox folder rather than a real folder.
    QFile::link(QString::fromStdString(home + "/elsewhere"), QString::fromStdString(home + "/.npm/_cacache"));
    DevCleanupService& service = devCleanupWith(
        {{K::docker, {programs().make("docker")}}, {K::homebrew, {programs().make("brew")}}, {K::npm, {}}},
        [](const std::vector<std::string>& folders) -> uint64_t {
            // Chooses a size by folder count: more than one folder gets the larger figure, and
            // exactly one gets the smaller.
            return folders.size() > 1 ? 1'288'490'189 : 412'316'860;  // Homebrew's two folders, npm's one
        });
    ShellRunner::setFake([](const std::string&, const std::vector<std::string>& args) {
        // The verb is the second argument when there are two or more, otherwise the first,
        // otherwise empty. For {"system", "df"} it is "df"; for {"cleanup"} it is "cleanup", which
        // falls through to the last answer.
        const std::string verb = args.size() > 1 ? args[1] : args.empty() ? "" : args[0];
        if (verb == "df") return ShellRunner::Result::success("Images: 2.4GB (61%)\nContainers: 120MB (100%)\n\nBuild Cache: 850MB\n");
        if (verb == "prune") return ShellRunner::Result::success("Deleted Containers:\n4f1c2a\n\nTotal reclaimed space: 1.31GB\n");
        // Any other command, including the homebrew clean, gets this removal report.
        return ShellRunner::Result::success("Removing: /home/alex/.cache/Homebrew/wget--1.21.4.bottle.tar.gz... (1.5MB)\n"
                                            "==> This operation has freed approximately 1.2GB of disk space.\n");
    });
    bool done = false;
    // Callbacks chained this way run detection, then the docker, homebrew and npm prunes strictly
    // one after another. The last one sets done, which the settle below waits for.
    service.detect([&service, &done] {
        service.prune(K::docker, [&service, &done] {
            service.prune(K::homebrew, [&service, &done] {
                service.prune(K::npm, [&done] { done = true; });
            });
        });
    });
    settle([&done] { return done; });
    // A fresh view over the finished service; its step waits out the detection the view starts on
    // show.
    return new Page(new DevCleanupView(service), [&service] { settle([&service] { return !service.isDetecting(); }); });
}
}  // namespace

SCREENSHOT_PAGE("privacy-scanning", "The privacy screen while it looks for traces", kContentSize, [] {
    auto hold = std::make_shared<Hold>();
    // The discovery blocks on the hold, so the scan is still running when the picture is taken.
    // The Page releases the hold when main deletes it.
    PrivacyService& service = privacyWith([hold](const QSet<QString>& running) {
        hold->wait();
        return sampleTraces(running);
    });
    auto* view = new PrivacyView(service);
    view->placeholder()->freezeAt(0.45);
    return new Page(view, {}, hold);
});

SCREENSHOT_PAGE("privacy-list", "Traces with a running browser, a cookie warning and two chosen", kContentSize,
                [] { return privacyListPage(false); });

SCREENSHOT_PAGE("privacy-confirm", "The removal confirmation over the list", kContentSize,
                [] { return privacyListPage(true); });

// The same 0.1 s is given as the seek time for the placeholder's fade, the list's rise and the
// bottom bar's fade.
SCREENSHOT_PAGE("privacy-list-rising", "The scan's end, 0.1 s into the 0.35 s spring: the placeholder fades while "
                "the list rises from the bottom edge and fades in with the bottom bar", kContentSize,
                [] { return privacyListRisingPage(0.1); });

SCREENSHOT_PAGE("privacy-rows-moving", "A rescan adds Safari's history and drops Brave's cookies and the clipboard "
                "with the list in sight, 0.12 s into the rows' 0.4 s spring: the new row rises and fades in, the "
                "dropped ones' pictures sink and fade; Recent Items chosen 0.05 s into its 0.15 s ease-out", kContentSize,
                [] { return privacyRowsMovingPage(0.12, 0.05); });

SCREENSHOT_PAGE("maintenance-idle", "The maintenance screen before any task ran", kContentSize, [] {
    // Sets up the sandbox home before the shared service's view is built.
    sandboxHome();
    return new Page(new MaintenanceView(MaintenanceService::shared()));
});

SCREENSHOT_PAGE("maintenance-busy", "Run All under way, and the QuickLook task started from its card", kContentSize,
                [] { return maintenanceBusyPage(); });

SCREENSHOT_PAGE("maintenance-outcomes", "Every task's outcome: not available, a clamped failure, a cancelled prompt",
                kContentSize, [] { return maintenanceOutcomesPage(); });

SCREENSHOT_PAGE("devcleanup-detecting", "The developer cleanup screen while its first pass finds nothing yet",
                kContentSize, [] { return devCleanupDetectingPage(); });

SCREENSHOT_PAGE("devcleanup-empty", "No developer tool found", kContentSize, [] { return devCleanupEmptyPage(); });

SCREENSHOT_PAGE("devcleanup-cards", "Docker, Homebrew and a leftover npm cache after their cleans", kContentSize,
                [] { return devCleanupCardsPage(); });
