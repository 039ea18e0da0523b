// Pages of the Space Scanner screen: the volume picker, a live scan and a completed scan in both
// charts, and the error view, at the size of the main window's content area. The scans read the
// folder given by SCREENSHOT_SCAN_PATH (default: /usr/share for a completed scan, /usr for a live
// one, which is held after its first 20,000 entries).
#include "ScreenshotPages.h"

#include "kit/AnimatedValue.h"
#include "foundation/Clock.h"
#include "platform/VolumeSource.h"
#include "scan/AtomicFlag.h"
#include "scan/ScanViewModel.h"
#include "scanner/ChartPhaseView.h"
#include "scanner/ChartToggleButton.h"
#include "scanner/ChartToolbar.h"
#include "scanner/ScannerContentView.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

namespace {
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
const QSize kContentArea(979, 722);

// Four volumes of different fullness; "/" is the startup volume.
class PictureVolumes final : public VolumeSource {
public:
    struct Volume {
        std::string mountPoint;
        const char* name;
        uint64_t total, free;
        bool removable, internal;
        const char* format;
    };
    std::vector<Volume> list = {
        {"/", "Macintosh HD", 500 * kGiB, 125 * kGiB, false, true, "APFS"},
        {"/Volumes/Data", "Data", 2000 * kGiB, 180 * kGiB, false, true, "APFS"},
        {"/Volumes/Backup", "Backup", 1000 * kGiB, 200 * kGiB, false, false, "ExFAT"},
        {"/Volumes/USB", "USB Stick", 64 * kGiB, 40 * kGiB, true, false, "MS-DOS (FAT32)"},
    };
    std::optional<std::vector<Mount>> mounts() const override
    {
        std::vector<Mount> out;
        for (const Volume& v : list) out.push_back({"/dev/sd", v.mountPoint, "ext4"});
        return out;
    }
    std::optional<Facts> facts(const std::string& path) const override
    {
        for (const Volume& v : list)
            if (v.mountPoint == path) {
                Facts f;
                f.name = QString::fromUtf8(v.name);
                f.totalCapacity = v.total;
                f.availableCapacity = v.free;
                f.isRemovable = v.removable;
                f.isInternal = v.internal;
                f.formatDescription = QString::fromUtf8(v.format);
                return f;
            }
        return std::nullopt;
    }
    std::optional<std::string> symbolicLinkTarget(const std::string&) const override { return std::nullopt; }
};

// The screen with a view model of its own, which it outlives.
class ScannerPage : public QWidget {
public:
    ScannerPage()
    {
        static PictureVolumes volumes;
        VolumeSource::setShared(&volumes);
        viewModel = std::make_unique<ScanViewModel>();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new ScannerContentView(*viewModel, this);
        layout->addWidget(screen);
    }
    ~ScannerPage() override
    {
        viewModel->stopScan();
        delete screen;
    }
    std::unique_ptr<ScanViewModel> viewModel;
    ScannerContentView* screen;
    QTemporaryDir folder;
};

std::string scanPath(const char* fallback)
{
    return qEnvironmentVariableIsSet("SCREENSHOT_SCAN_PATH") ? qgetenv("SCREENSHOT_SCAN_PATH").toStdString()
                                                             : std::string(fallback);
}

void runUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
}

// A home-like folder of sparse files (sizes without disk use), for pages that stage an item.
std::string makeHomeTree(QTemporaryDir& dir)
{
    const struct {
        const char* path;
        qint64 megabytes;
    } files[] = {
        {"Movies/Trip 2023.mov", 4200}, {"Movies/Concert.mp4", 1800}, {"Library/Caches/browser/cache.db", 2600},
        {"Library/Application Support/Photos/library.db", 1900}, {"Library/Mail/inbox.mbox", 700},
        {"Downloads/installer.dmg", 1300}, {"Downloads/archive.zip", 650}, {"Documents/Thesis.pdf", 48},
        {"Documents/Taxes/2023.pdf", 12}, {"Music/Album/01.flac", 420}, {"Music/Album/02.flac", 390},
        {"Pictures/Raw/IMG_0001.dng", 880}, {"Developer/project/build/out.o", 1500}, {"Desktop/notes.txt", 1},
        {"Public/readme.txt", 1}, {".cache/thumbnails/big.bin", 300},
    };
    for (const auto& f : files) {
        const QString path = dir.filePath(QStringLiteral("Home/") + QString::fromUtf8(f.path));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.resize(f.megabytes * 1024 * 1024);
    }
    return dir.filePath(QStringLiteral("Home")).toStdString();
}

// The walk's clock for the live pages: its half-second passes after kEntries entries, however
// fast the disk, and the read after the first report pauses the walk, which then waits on its
// pause flag while the screen still shows it running. Wall-clock time is the system's. One clock
// serves every live page of a run (it stays the shared clock): each page arms it for its walk.
class HoldAfterFirstReport final : public Clock {
public:
    static constexpr double kEntries = 20000;
    void arm(AtomicFlag* pause)
    {
        pause_.store(pause);
        reads_.store(0);
        reported_.store(false);
    }
    Date now() const override { return Clock::system().now(); }
    ScheduledToken schedule(double seconds, QObject* context, std::function<void()> action) override
    {
        return Clock::system().schedule(seconds, context, std::move(action));
    }
    double monotonicSeconds() const override
    {
        AtomicFlag* pause = pause_.load();
        if (reported_.load() && pause) pause->setValue(true);
        const double seconds = double(reads_.fetch_add(1) + 1) * (0.5 / kEntries);
        // The walk reads twice before its first entry; this read makes its first report.
        if (seconds >= 0.5 + 2 * (0.5 / kEntries)) reported_.store(true);
        return seconds;
    }

private:
    std::atomic<AtomicFlag*> pause_{nullptr};
    mutable std::atomic<long> reads_{0};
    mutable std::atomic<bool> reported_{false};
};

// A walk of a large folder still in progress: held just after its first report.
QWidget* liveScan(bool sunburst)
{
    auto* page = new ScannerPage;
    page->resize(kContentArea);
    ScanViewModel& vm = *page->viewModel;
    static HoldAfterFirstReport clock;
    clock.arm(&vm.scanner().pauseFlag());
    Clock::setShared(&clock);
    // Its walk and pause flag are gone with the page; later pages run on the system's clock.
    QObject::connect(page, &QObject::destroyed, [] {
        clock.arm(nullptr);
        Clock::setShared(nullptr);
    });
    vm.startScan(scanPath("/usr"));
    runUntil([&] { return vm.scanTick() >= 1 || vm.scanState() != ScanViewModel::ScanState::scanning; });
    if (auto* phase = qobject_cast<ChartPhaseView*>(page->screen->presentationView())) phase->setShowsSunburst(sunburst);
    return page;
}

QWidget* completedScan(bool sunburst, bool hover = false)
{
    auto* page = new ScannerPage;
    page->resize(kContentArea);
    ScanViewModel& vm = *page->viewModel;
    vm.startScan(hover ? makeHomeTree(page->folder) : scanPath("/usr/share"));
    runUntil([&] { return vm.scanState() == ScanViewModel::ScanState::completed; });
    if (auto* phase = qobject_cast<ChartPhaseView*>(page->screen->presentationView())) phase->setShowsSunburst(sunburst);
    if (hover && vm.rootNode()) {
        // The second child under the pointer, the first one staged for deletion.
        auto children = vm.rootNode()->children().toVector();
        if (children.size() > 1) {
            vm.deleteService().stageForDeletion(children[0]);
            vm.setHoveredNode(children[1]);
            vm.setSelectedNode(children[1]);
        }
    }
    return page;
}
}  // namespace

SCREENSHOT_PAGE("scanner-picker", "The Space Scanner's volume picker", kContentArea, [] { return new ScannerPage; });

SCREENSHOT_PAGE("scanner-live-sunburst", "A scan in progress (held after its first report), sunburst", kContentArea, [] { return liveScan(true); });
SCREENSHOT_PAGE("scanner-live-treemap", "A scan in progress, treemap", kContentArea, [] { return liveScan(false); });
SCREENSHOT_PAGE("scanner-completed-sunburst", "A completed scan, sunburst", kContentArea, [] { return completedScan(true); });
SCREENSHOT_PAGE("scanner-completed-treemap", "A completed scan, treemap", kContentArea, [] { return completedScan(false); });

SCREENSHOT_PAGE("scanner-chart-swap", "A click on Treemap in a completed scan, 0.12 s into the spring: the "
                "pills trade looks and the sunburst fades into the growing treemap", kContentArea, [] {
    QWidget* page = completedScan(true);
    page->show();
    QCoreApplication::processEvents();
    auto* phase = qobject_cast<ChartPhaseView*>(static_cast<ScannerPage*>(page)->screen->presentationView());
    if (!phase) return page;
    AnimatedValue::setAnimationsEnabled(true);
    phase->toolbar()->treemapButton()->click();
    for (AnimatedValue* value : phase->findChildren<AnimatedValue*>()) value->seek(0.12);
    return page;
});

SCREENSHOT_PAGE("scanner-starting", "A scan before its first report", kContentArea, [] {
    auto* page = new ScannerPage;
    page->viewModel->scanner().pauseFlag().setValue(true);
    page->viewModel->startScan(scanPath("/"));
    // The walk clears the flag when it starts: hold it again before it reports.
    page->viewModel->scanner().pauseFlag().setValue(true);
    return page;
});

SCREENSHOT_PAGE("scanner-completed-hover", "A completed scan of a generated home folder with a hovered and a staged folder, sunburst", kContentArea,
                [] { return completedScan(true, true); });
SCREENSHOT_PAGE("scanner-completed-treemap-hover", "A completed scan of a generated home folder with a hovered folder, treemap", kContentArea,
                [] { return completedScan(false, true); });

SCREENSHOT_PAGE("scanner-error", "A scan that failed", kContentArea, [] {
    auto* page = new ScannerPage;
    page->viewModel->startScan("");
    runUntil([&] { return page->viewModel->scanState() != ScanViewModel::ScanState::scanning; });
    return page;
});

SCREENSHOT_PAGE("main-window-scanner", "The main window on the Space Scanner after a completed scan", MainWindow::kDefaultSize, [] {
    static PictureVolumes volumes;
    VolumeSource::setShared(&volumes);
    auto* window = new MainWindow;
    auto* view = new MainView;
    window->setContent(view);
    view->setAppMode(AppMode::scanner);
    view->viewModel().startScan(scanPath("/usr/share"));
    runUntil([&] { return view->viewModel().scanState() == ScanViewModel::ScanState::completed; });
    return window;
});
