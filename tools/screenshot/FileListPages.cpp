// Pages of the Duplicates and Large Files screens. Their results come from finders of this file
// (records made in memory, with real-looking names, sizes and dates), so every picture shows the
// same groups and files; the user's quarantine, settings and Trash are pointed at a temporary folder.
#include "ScreenshotPages.h"

#include "duplicates/DuplicateGroupList.h"
#include "duplicates/DuplicateScanningView.h"
#include "duplicates/DuplicateService.h"
#include "duplicates/DuplicateView.h"
#include "foundation/Clock.h"
#include "kit/AnimatedValue.h"
#include "kit/HeldAnimationClock.h"
#include "kit/ScanningPulseView.h"
#include "kit/SpinnerView.h"
#include "largefiles/LargeFileList.h"
#include "largefiles/LargeFilesModel.h"
#include "largefiles/LargeFilesView.h"
#include "quarantine/QuarantineService.h"
#include "scan/FileSystemProviding.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/WindowConfigurator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace {
// The content size of each page. kDay is seconds per day, used to turn daysAgo into dates.
const QSize kContentSize(980, 722);
constexpr double kDay = 86400;

// State shared by every page. temporaryHome fills dir and store once, and each duplicates() call
// replaces duplicates. hold starts at zero, so each acquire blocks until a release. The destructor
// releases 1000 permits so any thread still blocked at exit can return.
struct Fixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QuarantineService> store;
    std::unique_ptr<DuplicateService> duplicates;
    QSemaphore hold{0};
    ~Fixture() { hold.release(1000); }
};
Fixture& fixture()
{
    // A function-local static, built on first use and shared by every page of the run.
    static Fixture f;
    return f;
}

// A temporary home for the settings, the quarantine and the Trash.
void temporaryHome()
{
    Fixture& f = fixture();
    // Only the first call sets anything up. Later calls return at once, so all pages share one
    // home folder and one quarantine store.
    if (f.dir) return;
    f.dir = std::make_unique<QTemporaryDir>();
    const QString root = f.dir->path();
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    f.store = std::make_unique<QuarantineService>((root + QStringLiteral("/.Tarnby_Quarantine")).toStdString());
}

// Polls done while pumping events in 20 ms slices, with 5 ms sleeps between passes. After 20 s it
// gives up silently, and the caller goes on with whatever state exists then.
void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// --- Duplicates --------------------------------------------------------------------------------

struct Copy {
    const char* path;
    double daysAgo;
};
struct SampleGroup {
    uint64_t size;
    std::vector<Copy> copies;
};

// Nine groups, largest first, with two to four copies each: 21 files in all.
const std::vector<SampleGroup>& sampleGroups()
{
    static const std::vector<SampleGroup> groups = {
        {1'873'400'000, {{"/home/alex/Movies/holiday-trip.mov", 40}, {"/home/alex/Downloads/holiday-trip.mov", 12}}},
        {412'000'000, {{"/home/alex/Downloads/ubuntu-24.04-desktop-amd64.iso", 30},
                       {"/home/alex/Documents/Installers/ubuntu-24.04-desktop-amd64.iso", 2},
                       {"/home/alex/Desktop/ubuntu-24.04-desktop-amd64 (1).iso", 9}}},
        {96'500'000, {{"/home/alex/Music/Live at the Barbican.flac", 300}, {"/home/alex/Downloads/Live at the Barbican.flac", 300}}},
        {24'800'000, {{"/home/alex/Pictures/Holiday 2024/IMG_4821.HEIC", 120},
                      {"/home/alex/Pictures/Import/IMG_4821.HEIC", 80},
                      {"/home/alex/Desktop/IMG_4821 copy.HEIC", 5},
                      {"/home/alex/Documents/Scans/IMG_4821.HEIC", 60}}},
        {18'200'000, {{"/home/alex/Documents/Work/Quarterly report.pdf", 14}, {"/home/alex/Downloads/Quarterly report.pdf", 15}}},
        {6'400'000, {{"/home/alex/Documents/Budget 2025.xlsx", 3}, {"/home/alex/Desktop/Budget 2025 (copy).xlsx", 4}}},
        {2'150'000, {{"/home/alex/Downloads/project-assets.zip", 44}, {"/home/alex/Documents/Archive/project-assets.zip", 90}}},
        {1'200'000, {{"/home/alex/Documents/Thesis draft.docx", 200}, {"/home/alex/Desktop/Thesis draft.docx", 201}}},
        {540'000, {{"/home/alex/Pictures/Wallpapers/aurora.png", 500}, {"/home/alex/Downloads/aurora.png", 499}}},
    };
    return groups;
}

// Ids are new on every call, so each page gets its own group ids; paths, sizes and dates stay the
// same.
std::vector<DuplicateGroup> makeGroups()
{
    const Date now = Clock::shared().now();
    std::vector<DuplicateGroup> out;
    int n = 0;
    for (const SampleGroup& s : sampleGroups()) {
        DuplicateGroup g;
        g.id = QUuid::createUuid();
        // Each hash is 64 characters. With nine groups, n runs from 0 to 8, so the final digit
        // differs for every group.
        g.hash = std::string(63, '0') + std::to_string(n++ % 10);
        g.size = s.size;
        for (const Copy& c : s.copies) {
            // A copy from 40 days back sits 3,456,000 s before now. The int64 cast drops the
            // fraction of a second before the value is scaled to nanoseconds.
            const double mtime = now.addingSeconds(-c.daysAgo * kDay).secondsSince1970();
            g.files.push_back(DuplicateFile::make(c.path, {0, 0, s.size, static_cast<int64_t>(mtime) * 1000000000}));
        }
        out.push_back(std::move(g));
    }
    return out;
}

// none builds the service without scanning. empty and groups run a scan to its end. held leaves a
// scan blocked.
enum class Scan { none, empty, groups, held };

// A service whose scans find the sample groups (or nothing), or stay under way until the page ends.
DuplicateService& duplicates(Scan scan)
{
    temporaryHome();
    Fixture& f = fixture();
    // Each call replaces the previous service. The finder uses nothing from options except
    // progress, and it ignores the figures pointer.
    f.duplicates = std::make_unique<DuplicateService>(
        *f.store, [scan](const DuplicateFinder::Options& options, DuplicateFinder::Figures*) {
            if (scan == Scan::held) {
                // This is the progress text the held page waits for: its waitFor ends once
                // scanProgress no longer starts with "Indexing". The finder then blocks on the
                // semaphore until a release.
                options.progress(QStringLiteral("Hashing group 120/846..."));
                fixture().hold.acquire();
                return std::vector<DuplicateGroup>();
            }
            return scan == Scan::groups ? makeGroups() : std::vector<DuplicateGroup>();
        });
    // Returns before any scan, for the page shown before the first scan.
    if (scan == Scan::none) return *f.duplicates;
    f.duplicates->scanForDuplicates();
    // A held scan never finishes on its own, so the page waits for the finder's progress text
    // instead of for the scan to end.
    if (scan == Scan::held) waitFor([&] { return !f.duplicates->scanProgress().startsWith(QStringLiteral("Indexing")); });
    else waitFor([&] { return !f.duplicates->isScanning(); });
    return *f.duplicates;
}

// The results with the second card open, its third copy hovered and its first ticked, and the
// fourth card's copies ticked by Keep Newest.
DuplicateView* resultsPage()
{
    // groups[3] is the group with four copies, so Keep Newest ticks three of them. groups[1] is
    // opened, its first copy ticked and its third copy marked as hovered.
    DuplicateService& service = duplicates(Scan::groups);
    auto* view = new DuplicateView(service);
    const auto& groups = service.groups();
    view->keepNewest(groups[3].id);
    view->groupList()->setExpanded(groups[1].id, true, false);
    view->toggleTick(groups[1].id, groups[1].files[0].path);
    view->groupList()->rowHoverChanged(groups[1].files[2].id, true);
    return view;
}

// --- Large files -------------------------------------------------------------------------------

struct SampleFile {
    const char* path;
    uint64_t size;
    double daysAgo;
};

// Fourteen files, largest first. A daysAgo of 0.4 dates a file 9.6 hours back.
const SampleFile kSampleFiles[] = {
    {"/home/alex/Movies/Wedding 2023 (master).mov", 14'200'000'000, 420},
    {"/home/alex/Downloads/ubuntu-24.04-desktop-amd64.iso", 6'114'656'256, 95},
    {"/home/alex/Documents/VMs/win11-dev.qcow2", 4'831'838'208, 12},
    {"/home/alex/Movies/holiday-trip.mov", 1'873'400'000, 40},
    {"/home/alex/Downloads/Xcode_15.2.xip.zip", 1'207'959'552, 210},
    {"/home/alex/Pictures/Exports/panorama-full.tiff", 734'003'200, 33},
    {"/home/alex/Music/Archive/Live at the Barbican.flac", 612'368'384, 800},
    {"/home/alex/.cache/tracker/meta.db", 402'653'184, 0.4},
    {"/home/alex/Downloads/blender-4.1.1-linux-x64.tar.xz", 335'544'320, 61},
    {"/home/alex/Documents/Projects/site-assets-backup.zip", 268'435'456, 8},
    {"/home/alex/Desktop/screen-recording-0412.mp4", 209'715'200, 3},
    {"/home/alex/Documents/Scans/tax-return-2024.pdf", 157'286'400, 160},
    {"/home/alex/Music/Podcasts/episode-212.mp3", 126'877'696, 19},
    {"/home/alex/Downloads/dataset-sample.csv", 104'857'600, 2},
};

// name is the text after the last slash, and parentDir is everything before it. Because the path
// starts with a slash, parentDir keeps its leading slash.
std::vector<LargeFileInfo> sampleFiles()
{
    const Date now = Clock::shared().now();
    std::vector<LargeFileInfo> out;
    for (const SampleFile& s : kSampleFiles) {
        LargeFileInfo f;
        f.id = QUuid::createUuid();
        f.path = s.path;
        const QString path = QString::fromUtf8(s.path);
        f.name = path.section(QLatin1Char('/'), -1);
        f.parentDir = path.section(QLatin1Char('/'), 0, -2);
        f.size = s.size;
        f.modDate = now.addingSeconds(-s.daysAgo * kDay);
        out.push_back(f);
    }
    return out;
}

// Moves that fail with a reason, or wait until the page ends.
class PictureTrash final : public FileSystemProviding {
public:
    bool fail = false;
    bool hold = false;
    std::optional<QString> trashItem(const std::string&) override
    {
        if (hold) fixture().hold.acquire();
        return fail ? std::optional<QString>(QStringLiteral("The volume is read-only.")) : std::nullopt;
    }
    std::optional<QString> removeItem(const std::string&) override { return QStringLiteral("not used"); }
};

PictureTrash& pictureTrash()
{
    // One static instance, so its address outlives every model that holds it.
    static PictureTrash trash;
    return trash;
}

enum class Walk { none, empty, files, held };

// A screen whose walk finds the sample files (or nothing), or stays under way until the page ends.
LargeFilesView* largeFiles(Walk walk)
{
    temporaryHome();
    // The walker ignores its roots, threshold and cancel flag. A held walk blocks until the
    // semaphore is released.
    auto* model = new LargeFilesModel(&pictureTrash(), [walk](const std::vector<std::string>&, uint64_t, const std::atomic<bool>*) {
        if (walk == Walk::held) fixture().hold.acquire();
        return walk == Walk::files ? sampleFiles() : std::vector<LargeFileInfo>();
    });
    auto* view = new LargeFilesView(model);
    if (walk == Walk::none) return view;
    model->scanForLargeFiles();
    // A held walk never ends before release, so the page does not wait for it.
    if (walk != Walk::held) waitFor([&] { return !model->isScanning(); });
    // When the view is destroyed, 1000 permits are released, freeing a walker or trash move still
    // blocked on the semaphore. Walk::none returns before this line, so it makes no such
    // connection.
    QObject::connect(view, &QObject::destroyed, [] { fixture().hold.release(1000); });
    return view;
}

// The results with the third row hovered and the second and fifth selected.
LargeFilesView* largeResultsPage()
{
    LargeFilesView* view = largeFiles(Walk::files);
    LargeFilesModel& model = view->model();
    // Each call reads filteredFiles() afresh, so the indexes count in the model's current filtered
    // order after each toggle.
    model.toggleSelection(model.filteredFiles()[1]);
    model.toggleSelection(model.filteredFiles()[4]);
    model.setHoveredFile(model.filteredFiles()[2].id);
    return view;
}

// The main window on a module whose screen the page then adjusts.
MainWindow* mainWindowOn(AppMode::Case mode, const std::function<void(QWidget*)>& adjust = {})
{
    auto* window = new MainWindow;
    auto* main = new MainView;
    window->setContent(main);
    main->setAppMode(mode);
    // Runs adjust only when one was given.
    if (adjust) adjust(main->currentScreen());
    return window;
}
}  // namespace

SCREENSHOT_PAGE("duplicates-not-scanned", "Duplicates before the first scan", kContentSize,
                [] { return new DuplicateView(duplicates(Scan::none)); });

SCREENSHOT_PAGE("duplicates-scanning", "Duplicates while a scan hashes its size groups", kContentSize, [] {
    // The spinner is frozen at 0.3 of its cycle so every picture matches.
    auto* view = new DuplicateView(duplicates(Scan::held));
    view->scanningView()->spinner()->freezeAt(0.3);
    QObject::connect(view, &QObject::destroyed, [] {
        // Permits are released before the service is reset, so the finder blocked in acquire can
        // return before its service is destroyed.
        fixture().hold.release(1000);
        fixture().duplicates.reset();
    });
    return view;
});

SCREENSHOT_PAGE("duplicates-none", "Duplicates after a scan that found none", kContentSize,
                [] { return new DuplicateView(duplicates(Scan::empty)); });

SCREENSHOT_PAGE("duplicates-results", "Nine groups: one card open with a ticked and a hovered copy and NEWEST, "
                "a card after Keep Newest, the delete bar", kContentSize, [] { return resultsPage(); });

SCREENSHOT_PAGE("duplicates-confirm", "The delete confirmation after Keep 1 per group", kContentSize, [] {
    auto* view = new DuplicateView(duplicates(Scan::groups));
    // This only asks for confirmation; nothing is removed on this page.
    view->cleanKeepingOnePerGroup();
    return view;
});

SCREENSHOT_PAGE("duplicates-notice", "The notice after a removal that left copies in place", kContentSize, [] {
    DuplicateService& service = duplicates(Scan::groups);
    auto* view = new DuplicateView(service);
    // The sample copies are not on disk: the removal moves none of them and says why.
    view->cleanKeepingOnePerGroup();
    view->confirmDelete();
    // Waits up to 20 s until the removal has finished and left its notice.
    waitFor([&] { return !service.isRemoving() && service.removalNotice(); });
    return view;
});

SCREENSHOT_PAGE("largefiles-first-run", "Large Files before the first scan, at the stored threshold", kContentSize,
                [] { return largeFiles(Walk::none); });

SCREENSHOT_PAGE("largefiles-scanning", "Large Files while the walk runs", kContentSize, [] {
    LargeFilesView* view = largeFiles(Walk::held);
    // The scanning pulse is frozen at 0.6 so the picture does not depend on timing.
    view->scanningView()->freezeAt(0.6);
    return view;
});

SCREENSHOT_PAGE("largefiles-none", "Large Files after a scan that found nothing above the threshold", kContentSize,
                [] { return largeFiles(Walk::empty); });

SCREENSHOT_PAGE("largefiles-results", "Fourteen files, one hovered, two selected", kContentSize, [] { return largeResultsPage(); });

SCREENSHOT_PAGE("largefiles-moving", "The two selected files on their way to the Trash", kContentSize, [] {
    LargeFilesView* view = largeResultsPage();
    // hold is set before the move, so the trash call blocks and the view stays in its moving
    // state. The release comes when the view is destroyed, through the connection made in
    // largeFiles.
    pictureTrash().hold = true;
    view->moveSelectedToTrash();
    return view;
});

SCREENSHOT_PAGE("largefiles-error", "The toast after a move to the Trash failed", kContentSize, [] {
    LargeFilesView* view = largeResultsPage();
    // Every trash call returns the read-only reason. The page waits for the deletion to end so the
    // toast is on screen.
    pictureTrash().fail = true;
    view->moveSelectedToTrash();
    waitFor([&] { return !view->model().isDeleting(); });
    return view;
});

SCREENSHOT_PAGE("largefiles-quick-rescan", "A rescan whose walk ended before its first frame, 0.12 s on: the rows "
                "as they were shown sink and fade above the pulse fading out and the new results rising in",
                kContentSize, [] {
    LargeFilesView* view = largeResultsPage();
    view->resize(kContentSize);
    // The first results are shown before motion is turned on, so only the rescan animates.
    view->show();
    QCoreApplication::processEvents();
    // Motion on, with the animation clock held: the picture shows the moment sought.
    static HeldAnimationClock* held = new HeldAnimationClock;
    Q_UNUSED(held);
    AnimatedValue::setAnimationsEnabled(true);
    view->scan();
    // This walk returns the sample files at once, so it finishes well before the 20 s limit. Every
    // animated value is then sought to 0.12 s.
    waitFor([&] { return !view->model().isScanning(); });
    for (AnimatedValue* value : view->findChildren<AnimatedValue*>()) value->seek(0.12);
    return view;
});

SCREENSHOT_PAGE("main-window-duplicates", "The main window on Duplicates, before the first scan", MainWindow::kDefaultSize, [] {
    // The temporary home is set up before the window is built, so anything the window reads at
    // construction comes from the temporary folder.
    temporaryHome();
    return mainWindowOn(AppMode::duplicates);
});

SCREENSHOT_PAGE("main-window-largefiles", "The main window on Large Files, before the first scan", MainWindow::kDefaultSize, [] {
    temporaryHome();
    return mainWindowOn(AppMode::largeFiles);
});

SCREENSHOT_PAGE("main-window-duplicates-results", "The duplicates results in the main window: the header's background "
                "reaches up under the title strip", MainWindow::kDefaultSize, [] {
    // The window gets the results view directly, with no sidebar. The top margin the height of the
    // title strip keeps the content clear of the title strip.
    auto* window = new MainWindow;
    DuplicateView* view = resultsPage();
    view->setContentsMargins(0, WindowConfigurator::kTitleStripHeight, 0, 0);
    window->setContent(view);
    return window;
});
