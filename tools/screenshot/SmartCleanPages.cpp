// Pages of the Smart Clean screen over an engine of its own: made-up findings in every kind
// (nothing on disk), a quarantine in a temporary folder, a running browser for the confirmation's
// warning and fixed disk figures for the result card.
#include "ScreenshotPages.h"

#include "kit/AnimatedValue.h"
#include "kit/CrossfadeOverlay.h"
#include "kit/HeldAnimationClock.h"
#include "kit/SlideFade.h"
#include "quarantine/QuarantineService.h"
#include "scan/DefaultFileSystem.h"
#include "smartclean/CleanerCategoryRow.h"
#include "smartclean/CleanerDetailView.h"
#include "smartclean/CleanerItemList.h"
#include "smartclean/CleanerItemRow.h"
#include "smartclean/CleanerService.h"
#include "smartclean/CleanerStatusStrip.h"
#include "smartclean/CleanerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace {
const QSize kContentSize(980, 722);
using Type = CleanerCategory::CategoryType;
using Found = CleanerItem::Found;
// 1 MiB = 1,048,576 bytes. For example, 812 * MB is 851,443,712.
constexpr uint64_t MB = 1024 * 1024;

// Unlike the other pages' waitFor, this one does not sleep: processEvents blocks for up to 20 ms.
// It gives up silently after 10 s.
void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The name is the last path segment. For example, "Downloads/setup.pkg" gives the name "setup.pkg"
// and the path home + "/Downloads/setup.pkg". No file is created.
Found item(const QString& home, const QString& relative, uint64_t size, bool folder = false)
{
    Found f;
    f.name = relative.section(u'/', -1);
    f.path = (home + u'/' + relative).toStdString();
    f.size = size;
    f.isDirectory = folder;
    f.iconName = folder ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill");
    return f;
}

// One list per kind. A kind with no entry here, such as systemLogs, gets an empty list from the
// scanner's lookup below.
std::map<Type, std::vector<Found>> findings(const QString& home)
{
    std::map<Type, std::vector<Found>> f;
    f[Type::applicationCaches] = {
        item(home, "Library/Caches/com.spotify.client", 812 * MB, true),
        item(home, "Library/Caches/com.apple.Safari", 245 * MB, true),
        item(home, "Library/Caches/JetBrains/IntelliJIdea2024.1/caches/content.dat", 96 * MB),
        item(home, "Library/Caches/com.apple.bird/session.db", 41 * MB),
        item(home, "Library/Caches/com.microsoft.VSCode.ShipIt/update.2024-05-14.very-long-name-of-a-staged-download.zip", 38 * MB),
        item(home, "Library/Caches/pip/http-v2/index.db", 22 * MB),
        item(home, "Library/Caches/com.apple.python/cache.sqlite", 9 * MB),
        item(home, "Library/Caches/com.apple.nsurlsessiond/downloads.db", 6 * MB),
        item(home, "Library/Caches/Yarn/v6/.tmp/metadata.json", 3 * MB),
        item(home, "Library/Caches/thumbnails.db", 2 * MB),
        item(home, "Library/Caches/fontconfig/cache.log", 1 * MB),
    };
    f[Type::browserCaches] = {
        item(home, "Library/Caches/Google/Chrome/Default/Cache", 1536 * MB, true),
        item(home, "Library/Caches/Firefox/Profiles/x1y2.default/cache2", 410 * MB, true),
    };
    f[Type::applicationLogs] = {
        item(home, "Library/Logs/DiagnosticReports/Xcode-2024-05-12.ips", 18 * MB),
        item(home, "Library/Logs/com.apple.dt.Xcode/system.log", 12 * MB),
        item(home, "Library/Logs/JetBrains/idea.log", 7 * MB),
        item(home, "Library/Logs/zoom.us/zoom_stdout_stderr.log", 4 * MB),
        item(home, "Library/Logs/sysdiagnose.log", 2 * MB),
        item(home, "Library/Logs/Homebrew/install.txt", 1 * MB),
    };
    f[Type::trash] = {item(home, ".Trash/Old Project", 2200 * MB, true), item(home, ".Trash/IMG_0042.JPG", 5 * MB)};
    f[Type::downloads] = {item(home, "Downloads/Xcode_15.dmg", 3400 * MB), item(home, "Downloads/setup.pkg", 120 * MB)};
    f[Type::screenshots] = {item(home, "Desktop/Screenshot 2024-03-02 at 10.12.44.png", 3 * MB)};
    f[Type::xcodeJunk] = {item(home, "Library/Developer/Xcode/DerivedData", 5200 * MB, true)};
    f[Type::homebrewCache] = {item(home, "Library/Caches/Homebrew/downloads", 640 * MB, true)};
    return f;
}

// The browser whose cache is selected, running.
class PictureApps : public RunningApps {
public:
    std::vector<Entry> entries() const override
    {
        return {{101, QStringLiteral("com.google.chrome"), QStringLiteral("Google Chrome"), true},
                {102, QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), true}};
    }
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<QuarantineService> store;
    std::unique_ptr<CleanerService> engine;
    // Kinds not in `open` wait until released, so a scan stays under way while the picture is taken.
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    // The gate opens before the engine is reset, so scanner calls blocked on it can return. The
    // explicit reset happens in the destructor body, while the quarantine and the temporary folder
    // still exist.
    ~Fixture()
    {
        gate->release(100);
        engine.reset();
    }
};

Fixture& fixture(bool holdSome)
{
    static Fixture f;
    // Only the first call builds and scans the engine. Later calls reuse it whatever holdSome they
    // pass, so the first page to call fixture() decides whether kinds are held.
    if (!f.engine) {
        const QString home = f.dir.path() + QStringLiteral("/home");
        f.store = std::make_unique<QuarantineService>((home + u'/').toStdString() + QuarantineService::kFolderName);
        f.engine = std::make_unique<CleanerService>(home.toStdString(), *f.store, DefaultFileSystem::shared(),
                                                    (f.dir.path() + QStringLiteral("/system")).toStdString());
        const auto found = std::make_shared<const std::map<Type, std::vector<Found>>>(findings(home));
        // The scanner is called once per kind. The findings and the gate are captured by
        // shared_ptr, so every copy of the lambda shares the same map and the same semaphore as
        // the fixture.
        f.engine->setScanner([found, gate = f.gate, holdSome](Type type, const CleanerScanInputs&) {
            // With holdSome, every kind except application caches, browser caches, application
            // logs and system logs blocks. Those four return at once, so their rows show as done
            // while the rest keep scanning.
            const bool held = holdSome && type != Type::applicationCaches && type != Type::browserCaches &&
                              type != Type::applicationLogs && type != Type::systemLogs;
            if (held) {
                // Acquire-then-release holds while there are zero permits. After the destructor
                // releases 100, every held call passes without using them up.
                gate->acquire();
                gate->release();
            }
            const auto it = found->find(type);
            return it == found->end() ? std::vector<Found>{} : it->second;
        });
        f.engine->scanAll();
        // The held case can never complete, so it waits until more than three categories are
        // listed and at least one item is selected. The open case waits for the whole scan.
        if (holdSome) waitFor([&] { return f.engine->categories().size() > 3 && f.engine->selectedCount() > 0; });
        else waitFor([&] { return f.engine->scanComplete(); });
    }
    return f;
}

CleanerResultDialog::Sources pictureSources(bool snapshots)
{
    CleanerResultDialog::Sources s;
    // The disk figures are fixed at 500 GiB and 92 GiB, in bytes. The snapshot question is
    // answered synchronously with the given flag.
    s.diskSpace = [] { return std::pair<uint64_t, uint64_t>(500ull * 1024 * MB, 92ull * 1024 * MB); };
    s.hasLocalSnapshots = [snapshots](QObject*, std::function<void(bool)> done) { done(snapshots); };
    return s;
}

// A linear search returning the first category of that kind, or nullptr if the engine lists none.
CleanerCategoryPtr categoryOf(CleanerService& engine, Type type)
{
    for (const CleanerCategoryPtr& c : engine.categories())
        if (c->type() == type) return c;
    return nullptr;
}

// Uses fixture(false). If this is the first fixture call, it runs the scan to completion before
// the view is built.
CleanerView* resultsScreen()
{
    CleanerService& engine = *fixture(false).engine;
    auto* view = new CleanerView(engine);
    view->setResultSources(pictureSources(false));
    return view;
}

CleanerView* chosenScreen()
{
    CleanerView* view = resultsScreen();
    CleanerService& engine = *fixture(false).engine;
    view->chooseCategory(categoryOf(engine, Type::applicationCaches));
    return view;
}

// The defaults are 14 items cleaned and 1342 MiB freed. The per-kind snapshot supplies the card's
// figures: 1181, 2205 and 44 MiB.
QWidget* resultCard(CleanerConfirmDialog::Road road, bool snapshots, std::vector<std::string> failed, int64_t cleaned = 14,
                    uint64_t freed = 1342 * MB)
{
    CleanerView* view = resultsScreen();
    view->chooseCategory(categoryOf(*fixture(false).engine, Type::applicationCaches));
    CleanerConfirmDialog::Outcome outcome{{cleaned, freed, std::move(failed)}, road};
    const CleanerConfirmDialog::Snapshot snapshot = {{QStringLiteral("applicationCaches"), 1181 * MB},
                                                     {QStringLiteral("trash"), 2205 * MB},
                                                     {QStringLiteral("applicationLogs"), 44 * MB}};
    // The card is parented to the view, so it is destroyed with the page. Both callbacks do
    // nothing.
    auto* card = new CleanerResultDialog(outcome, snapshot, pictureSources(snapshots), [](bool) {}, [] {}, view);
    card->show();
    return view;
}
}  // namespace

SCREENSHOT_PAGE("smartclean-welcome", "Smart Clean before any scan", kContentSize, [] {
    // The statics are built once and kept in their own folder, apart from the fixture. This engine
    // is never scanned.
    static QTemporaryDir dir;
    static QuarantineService store((dir.path() + QStringLiteral("/q")).toStdString());
    static CleanerService idle(dir.path().toStdString(), store, DefaultFileSystem::shared());
    return new CleanerView(idle);
});

SCREENSHOT_PAGE("smartclean-scanning", "Smart Clean while a scan runs: some kinds done, the rest scanning", kContentSize, [] {
    // fixture(true): if this page is the first to build the engine, the kinds outside the four
    // open ones stay scanning.
    auto* view = new CleanerView(*fixture(true).engine);
    // Spinners frozen at fixed phases draw the same frame on every run.
    view->statusStrip()->freezeSpinner(0.3);
    for (CleanerCategoryRow* row : view->rows()) row->freezeSpinner(0.6);
    return view;
});

SCREENSHOT_PAGE("smartclean-results", "Smart Clean results with a category chosen: details open, a chip in force, a hovered row",
                kContentSize, [] {
                    CleanerView* view = chosenScreen();
                    CleanerDetailView* pane = view->detailView();
                    pane->toggleLearnMore();
                    pane->chooseExtension(QStringLiteral("db"));
                    // The second category row is hovered before showing. The list row is hovered
                    // after events have run, because visibleRows() is empty until the list has
                    // been laid out.
                    if (view->rows().size() > 1) view->rows()[1]->setHovered(true);
                    view->show();
                    QApplication::processEvents();
                    const auto rows = pane->list()->visibleRows();
                    if (rows.size() > 1) rows[1]->setHovered(true);
                    return view;
                });

SCREENSHOT_PAGE("smartclean-results-all", "Smart Clean results with a category chosen, no filter", kContentSize,
                [] { return chosenScreen(); });

SCREENSHOT_PAGE("smartclean-results-none", "Smart Clean results with no category chosen", kContentSize, [] { return resultsScreen(); });

SCREENSHOT_PAGE("smartclean-confirm", "The cleanup confirmation with the running-application warning", kContentSize, [] {
    // Replaces the running-application list with two entries marked running, so the confirmation
    // has apps to warn about.
    RunningApps::setShared(std::make_unique<PictureApps>());
    CleanerView* view = chosenScreen();
    view->requestCleanup();
    // Waits until the dialog reports that its running-app check is done. If no dialog opened, the
    // page returns at once.
    bool checked = false;
    if (CleanerConfirmDialog* card = view->confirmDialog()) {
        QObject::connect(card, &CleanerConfirmDialog::runningAppsChecked, [&] { checked = true; });
        waitFor([&] { return checked; });
    }
    return view;
});

SCREENSHOT_PAGE("smartclean-result-quarantine", "The result card after a cleanup into the quarantine, with local snapshots",
                kContentSize, [] { return resultCard(CleanerConfirmDialog::Road::quarantine, true, {}); });

SCREENSHOT_PAGE("smartclean-result-permanent", "The result card after a permanent deletion with failures", kContentSize,
                [] { return resultCard(CleanerConfirmDialog::Road::permanent, false, {"/a", "/b", "/c"}); });

SCREENSHOT_PAGE("smartclean-result-failed", "The result card after a cleanup where every item failed", kContentSize,
                [] { return resultCard(CleanerConfirmDialog::Road::quarantine, false, {"/a", "/b", "/c"}, 0, 0); });

SCREENSHOT_PAGE("smartclean-results-no-chips", "Smart Clean: the .db chip was in force, then a category without extensions was "
                "chosen: the chip is dropped and its one folder shows", kContentSize, [] {
                    CleanerView* view = chosenScreen();
                    // The chip is chosen first, then the category is switched to one whose single
                    // entry is a folder.
                    view->detailView()->chooseExtension(QStringLiteral("db"));
                    view->chooseCategory(categoryOf(*fixture(false).engine, Type::xcodeJunk));
                    return view;
                });

SCREENSHOT_PAGE("smartclean-details-closing", "Smart Clean 0.1 s after \"Hide Details\": the box rises as it fades, the "
                "list already below the button", kContentSize, [] {
                    CleanerView* view = chosenScreen();
                    view->resize(kContentSize);
                    view->show();
                    CleanerDetailView* pane = view->detailView();
                    // The first toggle opens the details before animations are enabled.
                    // processEvents then lays the box out, so the second toggle has something to
                    // close.
                    pane->toggleLearnMore();
                    QApplication::processEvents();
                    // Created once, on the first run of this page, and never deleted, so the held
                    // moment lasts while the page is painted.
                    static HeldAnimationClock* held = new HeldAnimationClock;
                    Q_UNUSED(held);
                    AnimatedValue::setAnimationsEnabled(true);
                    pane->toggleLearnMore();
                    // Each leaving picture is moved to 0.1 s into the closing animation.
                    for (LeavingPicture* picture : pane->findChildren<LeavingPicture*>()) picture->seek(0.1);
                    return view;
                });

SCREENSHOT_PAGE("smartclean-chip-changing", "Smart Clean 0.05 s after the .db chip was clicked: chips and list dissolve "
                "from the old look", kContentSize, [] {
                    CleanerView* view = chosenScreen();
                    view->resize(kContentSize);
                    view->show();
                    QApplication::processEvents();
                    // A separate static from the one on the closing page, again created on this
                    // page's first run.
                    static HeldAnimationClock* held = new HeldAnimationClock;
                    Q_UNUSED(held);
                    AnimatedValue::setAnimationsEnabled(true);
                    CleanerDetailView* pane = view->detailView();
                    pane->chooseExtension(QStringLiteral("db"));
                    // Each crossfade is moved to 0.05 s after the chip change.
                    for (CrossfadeOverlay* fade : pane->findChildren<CrossfadeOverlay*>()) fade->seek(0.05);
                    return view;
                });
