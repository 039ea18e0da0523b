// Pages of the quarantine screen, over a store built in a temporary folder (the user's own
// quarantine and settings are never touched).
#include "ScreenshotPages.h"

#include "foundation/Clock.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/ResultToastModifier.h"
#include "kit/SpinnerView.h"
#include "quarantine/QuarantineListView.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineProgressSlot.h"
#include "quarantine/QuarantineService.h"
#include "quarantine/QuarantineStatsBar.h"
#include "quarantine/QuarantineActionButton.h"
#include "quarantine/QuarantineView.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {
constexpr double kDay = 86400;
const QSize kContentSize(980, 722);

struct Sample {
    const char* name;
    const char* category;
    const char* folder;
    uint64_t size;
    double daysAgo;
};

const Sample kSamples[] = {
    {"Xcode_15.2.xip.zip", "Large Files", "/Users/alex/Downloads", 3'400'000'000, 0.2},
    {"IMG_4821.HEIC", "Similar Photos", "/Users/alex/Pictures/Photos Library/Masters/2023/08/14", 4'200'000, 0.6},
    {"Install Reradaz Helper.pkg", "Uninstaller: Reradaz Helper", "/Users/alex/Library/Application Support/Helper", 18'500'000, 1.4},
    {"Quarterly report (copy).pdf", "Duplicates", "/Users/alex/Documents/Work/Finance/2024/Q2/Drafts", 2'310'000, 2.5},
    {"com.vendor.updater.plist", "Startup Items", "/Users/alex/Library/LaunchAgents", 1'200, 3.1},
    {"Caches", "User Caches", "/Users/alex/Library/Caches/com.example.browser", 512'000'000, 4.7},
    {"holiday-trip.mov", "Large Files", "/Users/alex/Movies", 1'870'000'000, 5.3},
    {"system.log", "System Logs", "/Users/alex/Library/Logs", 96'000, 6.2},
    {"ubuntu-24.04-desktop-amd64.iso", "Large Files", "/Users/alex/Downloads/Images", 6'100'000'000, 6.7},
};

// Lets the store read its files, as the screen waits for it to.
void waitUntilLoaded(const QuarantineService& store)
{
    while (!store.isLoaded()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The store's files, read only after a pause: the screen is shown while its store still reads them.
class SlowToRead : public QuarantineFileSystem {
public:
    int readStoreFile(const std::string& path, size_t limit, std::string& out) const override
    {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return QuarantineFileSystem::readStoreFile(path, limit, out);
    }
};

// Keeps the temporary store for the life of the tool.
struct Fixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QuarantineService> store;
};
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A store holding `count` of the samples, dated back from now, loaded unless `slow` (then still
// reading its files). `asHome`: the store is the one the main window's quarantine screen opens (a
// temporary home's).
QuarantineService& sampleStore(size_t count, bool asHome = false, bool slow = false, int unrecorded = 0)
{
    Fixture& f = fixture();
    f.dir = std::make_unique<QTemporaryDir>();
    // Settings come from the temporary folder too: the period shown is the default one.
    qputenv("XDG_CONFIG_HOME", f.dir->filePath(QStringLiteral("config")).toUtf8());
    if (asHome) qputenv("HOME", f.dir->path().toUtf8());
    const std::string folder = asHome ? Paths::join(f.dir->path().toStdString(), QuarantineService::kFolderName)
                                      : f.dir->filePath(QStringLiteral("store")).toStdString();
    std::vector<QuarantineItem> items;
    const Date now = Clock::shared().now();
    for (size_t i = 0; i < count && i < std::size(kSamples); ++i) {
        const Sample& s = kSamples[i];
        QuarantineItem item;
        item.id = QUuid::createUuid();
        item.originalPath = std::string(s.folder) + "/" + s.name;
        item.quarantinePath = Paths::join(folder, "0000000" + std::to_string(i) + "_" + s.name);
        item.size = s.size;
        item.quarantineDate = now.addingSeconds(-s.daysAgo * kDay);
        item.categoryName = QString::fromUtf8(s.category);
        item.fileName = QString::fromUtf8(s.name);
        item.purgeDays = 7;
        items.push_back(item);
    }
    QDir().mkpath(QString::fromStdString(folder));
    for (const QuarantineItem& item : items) {
        QFile file(QString::fromStdString(item.quarantinePath));
        file.open(QIODevice::WriteOnly);
    }
    // Items whose records were lost with a damaged list.
    for (int i = 0; i < unrecorded; ++i) {
        QFile file(QString::fromStdString(Paths::join(folder, "9999999" + std::to_string(i) + "_lost.bin")));
        file.open(QIODevice::WriteOnly);
    }
    QFile manifest(QString::fromStdString(Paths::join(folder, QuarantineManifest::kFileName)));
    manifest.open(QIODevice::WriteOnly);
    manifest.write(QuarantineManifest::encode(items));
    manifest.close();
    f.store = std::make_unique<QuarantineService>(folder, slow ? std::make_shared<SlowToRead>() : nullptr);
    if (!slow) waitUntilLoaded(*f.store);
    return *f.store;
}

// Time that moves only when a page says so: the screen's clock (its refreshes, the toast) and
// Qt's animation clock step together, so a picture of a motion shows the same moment every run.
class SteppedTime final : public Clock, public QAnimationDriver {
public:
    SteppedTime() { install(); }
    Date now() const override { return start_.addingSeconds(seconds_); }
    double monotonicSeconds() const override { return seconds_; }
    ScheduledToken schedule(double seconds, QObject* context, std::function<void()> action) override
    {
        ScheduledToken token(std::make_shared<std::atomic<bool>>(false));
        pending_.push_back({seconds_ + std::max(0.0, seconds), QPointer<QObject>(context), context != nullptr, token, std::move(action)});
        return token;
    }
    qint64 elapsed() const override { return 1'000'000 + static_cast<qint64>(std::lround(seconds_ * 1000.0)); }
    // Moves both clocks on by `ms`, running what falls due, then gives the motions a frame.
    void step(int ms)
    {
        seconds_ += ms / 1000.0;
        for (;;) {
            const auto due = std::find_if(pending_.begin(), pending_.end(), [this](const Pending& p) { return p.due <= seconds_; });
            if (due == pending_.end()) break;
            Pending p = std::move(*due);
            pending_.erase(due);
            if (!p.token.isCancelled() && (!p.hadContext || p.context)) p.action();
        }
        advance();
    }

private:
    struct Pending {
        double due;
        QPointer<QObject> context;
        bool hadContext;
        ScheduledToken token;
        std::function<void()> action;
    };
    Date start_ = Clock::system().now();
    double seconds_ = 0;
    std::vector<Pending> pending_;
};

// `seconds` into a Restore All of a cleanup's 1,518 screenshots (one date, so the list shows them in
// store order and the batch takes them from its top), a record every 5 ms: the store's own
// restores, each drawn as the screen draws it, with the batch's progress.
QuarantineView* restoreAllPage(double seconds)
{
    constexpr int kRecords = 1518, kStepMs = 5;
    Fixture& f = fixture();
    f.dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", f.dir->filePath(QStringLiteral("config")).toUtf8());
    const std::string folder = f.dir->filePath(QStringLiteral("store")).toStdString();
    const std::string originals = f.dir->filePath(QStringLiteral("Pictures")).toStdString();
    QDir().mkpath(QString::fromStdString(folder));
    QDir().mkpath(QString::fromStdString(originals));
    static auto* time = new SteppedTime;  // stays still while the page is painted
    Clock::setShared(time);
    std::vector<QuarantineItem> items;
    for (int i = 0; i < kRecords; ++i) {
        QuarantineItem item;
        item.id = QUuid::createUuid();
        item.fileName = QStringLiteral("Screenshot 2024-03-25 at 10.%1.png").arg(1000 + i);
        item.originalPath = Paths::join(originals, item.fileName.toStdString());
        item.quarantinePath = Paths::join(folder, QStringLiteral("%1_").arg(i, 8, 16, QLatin1Char('0')).toUpper().toStdString() +
                                                      item.fileName.toStdString());
        item.size = 480'000 + static_cast<uint64_t>(i % 7) * 91'000;
        item.quarantineDate = time->now().addingSeconds(-2 * kDay);
        item.categoryName = QStringLiteral("Old Screenshots");
        item.purgeDays = 7;
        QFile(QString::fromStdString(item.quarantinePath)).open(QIODevice::WriteOnly);
        items.push_back(item);
    }
    QFile manifest(QString::fromStdString(Paths::join(folder, QuarantineManifest::kFileName)));
    manifest.open(QIODevice::WriteOnly);
    manifest.write(QuarantineManifest::encode(items));
    manifest.close();
    f.store = std::make_unique<QuarantineService>(folder);
    QuarantineService& store = *f.store;
    waitUntilLoaded(store);

    auto* view = new QuarantineView(store);
    view->resize(kContentSize);
    AnimatedValue::setAnimationsEnabled(true);
    // The progress bar's spinner keeps the clock running on screen; here a motion of its own does.
    static auto* running = new AnimatedValue(0.0);
    running->repeatForever(0.0, 1.0, Motion::linear(1.0), false);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    time->step(16);  // the clock's first frame catches up with it
    const QuarantineItemList snapshot = store.items();
    uint64_t bytes = 0;
    int64_t done = 0;
    view->progressSlot()->setProgress(QuarantineService::OperationProgress{QuarantineService::kRestoringLabel, 0, kRecords, 0});
    for (const QuarantineItem& item : snapshot) {
        if (done * kStepMs >= std::lround(seconds * 1000.0)) break;
        QFuture<bool> restored = store.restore(item);
        while (!restored.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        bytes += item.size;
        view->progressSlot()->setProgress(
            QuarantineService::OperationProgress{QuarantineService::kRestoringLabel, ++done, kRecords, bytes});
        time->step(kStepMs);
    }
    return view;
}

// The list with the third row hovered and the second and fifth ticked.
QuarantineView* listPage()
{
    auto* view = new QuarantineView(sampleStore(std::size(kSamples)));
    QuarantineListView* list = view->listView();
    emit list->toggleRequested(list->row(1).id);
    emit list->toggleRequested(list->row(4).id);
    list->setHoveredItem(list->row(2).id);
    return view;
}

// A batch under way as the store publishes it, with a toast over the list.
QuarantineView* progressPage(const QString& label, int64_t completed, uint64_t bytes, bool failed, const QString& toast)
{
    auto* view = new QuarantineView(sampleStore(std::size(kSamples)));
    view->progressSlot()->setProgress(QuarantineService::OperationProgress{label, completed, 9, bytes});
    if (failed) view->toast()->setMessage(toast, QuarantineView::kFailureIcon, ColorPalette::danger());
    else view->toast()->setMessage(toast);
    return view;
}
}  // namespace

SCREENSHOT_PAGE("quarantine-empty", "The quarantine screen with an empty store", kContentSize,
                [] { return new QuarantineView(sampleStore(0)); });

SCREENSHOT_PAGE("quarantine-loading", "The quarantine screen while its store still reads its files", kContentSize, [] {
    auto* view = new QuarantineView(sampleStore(std::size(kSamples), false, true));
    view->loadingSpinner()->freezeAt(0.3);
    return view;
});

SCREENSHOT_PAGE("quarantine-list", "Nine records, one hovered, two selected", kContentSize, [] { return listPage(); });

SCREENSHOT_PAGE("quarantine-incomplete", "Four records, and two items in the folder that no record names", kContentSize,
                [] { return new QuarantineView(sampleStore(4, false, false, 2)); });

SCREENSHOT_PAGE("quarantine-incomplete-empty", "No records, and two items in the folder that no record names", kContentSize,
                [] { return new QuarantineView(sampleStore(0, false, false, 2)); });

SCREENSHOT_PAGE("quarantine-purge", "The purge confirmation over the list", kContentSize, [] {
    auto* view = new QuarantineView(sampleStore(std::size(kSamples)));
    view->statsBar()->purgeAllButton()->click();
    return view;
});

SCREENSHOT_PAGE("main-window-quarantine-purge", "The main window on the quarantine with the purge confirmation: "
                "the screen's background and the backdrop reach under the title strip", MainWindow::kDefaultSize, [] {
    sampleStore(std::size(kSamples), true);
    auto* window = new MainWindow;
    auto* main = new MainView;
    window->setContent(main);
    main->setAppMode(AppMode::quarantine);
    waitUntilLoaded(QuarantineService::shared());
    if (auto* view = qobject_cast<QuarantineView*>(main->currentScreen())) view->statsBar()->purgeAllButton()->click();
    return window;
});

SCREENSHOT_PAGE("quarantine-row-leaving", "The third record leaving the list, 0.1 s into the store's 0.25 s "
                "ease-out: it slides towards the trailing edge while fading, the rows below move up", kContentSize, [] {
    auto* view = new QuarantineView(sampleStore(std::size(kSamples)));
    QuarantineListView* list = view->listView();
    QuarantineItemList records;
    std::vector<size_t> order;
    for (int i = 0; i < list->rowCount(); ++i)
        if (i != 2) {
            order.push_back(records.size());
            records.push_back(list->row(i));
        }
    AnimatedValue::setAnimationsEnabled(true);
    list->changeRows(records, order, {.removed = {2}, .added = {}});
    list->seekTransition(0.1);
    return view;
});

SCREENSHOT_PAGE("main-window-switching", "A click on Space Scanner in the sidebar while the quarantine is shown, "
                "0.08 s into the module switch's spring: the quarantine fades into the volume picker",
                MainWindow::kDefaultSize, [] {
    sampleStore(std::size(kSamples), true);
    auto* window = new MainWindow;
    auto* main = new MainView;
    window->setContent(main);
    main->setAppMode(AppMode::quarantine);
    waitUntilLoaded(QuarantineService::shared());
    window->resize(MainWindow::kDefaultSize);
    window->show();
    QCoreApplication::processEvents();
    AnimatedValue::setAnimationsEnabled(true);
    main->setAppMode(AppMode::scanner, true);
    // The sidebar's own springs and the fade, all at the same moment.
    for (AnimatedValue* value : window->findChildren<AnimatedValue*>()) value->seek(0.08);
    return window;
});

SCREENSHOT_PAGE("quarantine-restore-all", "The restore-all confirmation over the list", kContentSize, [] {
    auto* view = new QuarantineView(sampleStore(std::size(kSamples)));
    view->statsBar()->restoreAllButton()->click();
    return view;
});

SCREENSHOT_PAGE("quarantine-progress", "A purge under way, with a failure toast", kContentSize, [] {
    return progressPage(QuarantineService::kDeletingLabel, 3, 3'404'201'200, true,
                        QuarantineService::kDeleteFailedPrefix + QStringLiteral("system.log"));
});

SCREENSHOT_PAGE("quarantine-restoring", "A restore-all under way, with a toast", kContentSize, [] {
    return progressPage(QuarantineService::kRestoringLabel, 5, 1'870'512'000, false,
                        QuarantineService::kRestoredPrefix + QStringLiteral("holiday-trip.mov"));
});

SCREENSHOT_PAGE("quarantine-restore-all-0.3s", "Restore All of 1,518 records of one cleanup, a record every 5 ms, "
                "0.3 s in: the rows lie one below another from the top, the leaving ones sliding out", kContentSize,
                [] { return restoreAllPage(0.3); });
SCREENSHOT_PAGE("quarantine-restore-all-1s", "The same Restore All 1 s in", kContentSize, [] { return restoreAllPage(1.0); });
SCREENSHOT_PAGE("quarantine-restore-all-2s", "The same Restore All 2 s in", kContentSize, [] { return restoreAllPage(2.0); });
