// scanner-screen: the Space Scanner screen's budgets, printed as key=value lines.
//
//   scanner-screen charts [--scale 2]
//       A folder of 5,000 children (in memory) in the sunburst, the treemap and the folder list at
//       the screen's sizes: the first frame after drilling into it, the frames of the reveal, and
//       the frames after report ticks. Budget: every one within 100 ms.
//   scanner-screen wide-tree DIR CHILDREN FILES SEED
//       Writes a tree whose root holds CHILDREN folders with FILES sparse files spread among them,
//       so the root (focused while the scan runs) has that many children.
//   scanner-screen scan DIR [--focus NAME] [--scale 2]
//       A real scan of DIR through the view model with the whole screen shown; NAME, a folder of
//       DIR's, is drilled into as soon as it appears. A watchdog timer on the main thread reports
//       the longest gap between its 2 ms ticks (budget: 50 ms), and the chart's paint times.
//       A million entries, and a million entries whose root (focused while the scan runs) gains
//       5,000 children:
//         make-tree /tmp/mtree 50000 950000 1 && scanner-screen scan /tmp/mtree
//         scanner-screen wide-tree /tmp/wtree 5000 1000000 3 && scanner-screen scan /tmp/wtree
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "scan/ScanViewModel.h"
#include "scanner/FolderRowList.h"
#include "scanner/LiveFolderTree.h"
#include "scanner/ScannerContentView.h"
#include "scanner/SunburstChart.h"
#include "scanner/TreemapView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
struct Figures {
    double max = 0, sum = 0;
    int count = 0;
    void add(double ms)
    {
        max = std::max(max, ms);
        sum += ms;
        ++count;
    }
    void print(const char* name) const
    {
        std::printf("%s_frames=%d\n%s_max_ms=%.2f\n%s_mean_ms=%.2f\n", name, count, name, max, name, count ? sum / count : 0.0);
    }
};

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// A root holding "wide" (5,000 files of log-normal sizes) and a few ordinary folders.
FileNode makeWideTree()
{
    std::mt19937_64 rng(5000);
    std::lognormal_distribution<double> size(8.5, 2.6);
    FileNode root = FileNode::create("root", "/bench/root", true, 0);
    FileNode wide = root.addChild("wide", true, 0);
    for (int i = 0; i < 5000; ++i) wide.addChild("file" + std::to_string(i) + ".dat", false, uint64_t(size(rng)) + 1);
    for (int f = 0; f < 8; ++f) {
        FileNode folder = root.addChild("folder" + std::to_string(f), true, 0);
        for (int i = 0; i < 50; ++i) folder.addChild("f" + std::to_string(i), false, uint64_t(size(rng)) + 1);
    }
    root.recalculateSize();
    root.sortBySize();
    return root;
}

// Drills into `target` and paints the chart at once: the first frame after a drill-down.
template <class Chart>
double firstFrame(ScanViewModel& vm, Chart& chart, const FileNode& target)
{
    QElapsedTimer t;
    t.start();
    vm.drillDown(target);
    chart.repaint();
    return msSince(t);
}

int charts()
{
    ScanViewModel vm;
    const FileNode root = makeWideTree();
    FileNode wide;
    for (FileNode c : root.children())
        if (c.name() == "wide") wide = c;
    vm.drillDown(root);
    std::printf("children=%zu\n", wide.children().size());
    std::printf("ratio=%s\n", qgetenv("QT_SCALE_FACTOR").constData());

    // The chart column and the list at their sizes in the 979 × 722 content area; one chart is
    // shown at a time, as on the screen.
    SunburstChart sunburst(vm);
    TreemapView treemap(vm);
    LiveFolderTree list(vm);
    sunburst.resize(674, 628);
    treemap.resize(674, 628);
    list.resize(280, 722);
    list.show();
    QApplication::processEvents();

    Figures sunFirst, sunReady, sunPicture, sunWhole, sunReveal, sunTick, sunHover, mapFirst, mapGrow, mapTick, listTick;
    for (int round = 0; round < 5; ++round) {
        sunburst.show();
        QApplication::processEvents();
        // The first frame after a drill-down, and how long until the ring's picture (painted on a
        // worker) is there to fade in.
        vm.drillDown(root);
        sunburst.repaint();
        QElapsedTimer ready;
        ready.start();
        sunFirst.add(firstFrame(vm, sunburst, wide));
        while (!sunburst.pictureIsCurrent()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sunburst.repaint();
        sunReady.add(msSince(ready));
        sunPicture.add(sunburst.lastPaint().pictureMilliseconds);
        // The same frame painted whole on the main thread (animations off: nothing to fade).
        AnimatedValue::setAnimationsEnabled(false);
        vm.drillDown(root);
        sunburst.repaint();
        sunWhole.add(firstFrame(vm, sunburst, wide));
        AnimatedValue::setAnimationsEnabled(true);
        // The frames of the reveal, every 50 ms of its 1.2 s.
        for (int ms = 50; ms <= 1250; ms += 50) {
            sunburst.seekReveal(ms / 1000.0);
            QElapsedTimer t;
            t.start();
            sunburst.repaint();
            sunReveal.add(msSince(t));
        }
        // Report ticks: the tree is laid out again and its picture painted on the worker.
        for (int tick = 0; tick < 4; ++tick) {
            QElapsedTimer t;
            t.start();
            emit vm.progressChanged();
            sunburst.repaint();
            sunTick.add(msSince(t));
            while (!sunburst.pictureIsCurrent()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            t.restart();
            list.repaint();
            listTick.add(msSince(t));
        }
        // Pointing at segments: a ring that wraps paints its picture again for a new one (the
        // hover landing at once, the dearest case).
        AnimatedValue::setAnimationsEnabled(false);
        for (size_t i = 0; i < 4; ++i) {
            QElapsedTimer t;
            t.start();
            vm.setHoveredNode(sunburst.segments()[i * 997].node);
            sunburst.repaint();
            sunHover.add(msSince(t));
        }
        vm.setHoveredNode(std::nullopt);
        AnimatedValue::setAnimationsEnabled(true);
        sunburst.hide();

        treemap.show();
        QApplication::processEvents();
        vm.drillDown(root);
        treemap.repaint();
        mapFirst.add(firstFrame(vm, treemap, wide));
        for (int ms = 50; ms <= 850; ms += 50) {
            treemap.seekGrowIn(ms / 1000.0);
            QElapsedTimer t;
            t.start();
            treemap.repaint();
            mapGrow.add(msSince(t));
        }
        for (int tick = 0; tick < 4; ++tick) {
            QElapsedTimer t;
            t.start();
            emit vm.progressChanged();
            treemap.repaint();
            mapTick.add(msSince(t));
        }
        treemap.hide();
    }
    sunFirst.print("sunburst_first_frame_after_drill");
    sunReady.print("sunburst_picture_ready_after_drill");
    sunPicture.print("sunburst_picture_paint");
    sunWhole.print("sunburst_first_frame_painted_whole_on_main_thread");
    sunReveal.print("sunburst_reveal");
    sunTick.print("sunburst_tick");
    sunHover.print("sunburst_hover");
    mapFirst.print("treemap_first_frame_after_drill");
    mapGrow.print("treemap_grow_in");
    mapTick.print("treemap_tick");
    listTick.print("folder_list_tick");
    std::printf("sunburst_segments=%zu\n", sunburst.segments().size());
    return 0;
}

int scan(const std::string& dir, const std::string& focus)
{
    ScanViewModel vm;
    ScannerContentView screen(vm);
    screen.resize(979, 722);
    screen.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double longestGap = 0;
    Figures chartPaints, pictures;
    double lastPaintSeen = -1;
    bool drilled = focus.empty();
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(2);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double gap = double(now - last) / 1e6;
        longestGap = std::max(longestGap, gap);
        last = now;
        auto* chart = screen.findChild<SunburstChart*>();
        if (gap > 30 && getenv("BENCH_VERBOSE"))
            std::printf("  gap %.1f ms at %.2f s, tick %llu, segments %zu\n", gap, now / 1e9, (unsigned long long)vm.scanTick(),
                        chart ? chart->segments().size() : 0);
        if (chart) {
            const auto& paint = chart->lastPaint();
            if (paint.milliseconds != lastPaintSeen && paint.milliseconds > 0) {
                lastPaintSeen = paint.milliseconds;
                chartPaints.add(paint.milliseconds);
                if (paint.redrewPicture) pictures.add(paint.pictureMilliseconds);
            }
        }
    });
    QObject::connect(&vm, &ScanViewModel::progressChanged, [&] {
        if (drilled || !vm.rootNode()) return;
        std::optional<FileNode> target;
        {
            auto lock = vm.rootNode()->readLock();
            for (FileNode c : vm.rootNode()->children())
                if (c.name() == focus) target = c;
        }
        if (target) {
            vm.drillDown(*target);
            drilled = true;
            std::printf("drilled_at_tick=%llu\n", (unsigned long long)vm.scanTick());
        }
    });
    watchdog.start();
    vm.startScan(dir);
    while (vm.scanState() == ScanViewModel::ScanState::scanning) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = msSince(clock) / 1000.0;
    // The completed screen's first frames too.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 5);
    watchdog.stop();

    if (vm.scanState() != ScanViewModel::ScanState::completed) {
        std::fprintf(stderr, "scan: %s\n", qPrintable(vm.scanState().message));
        return 1;
    }
    std::printf("entries=%lld\nseconds=%.2f\nreport_ticks=%llu\n", (long long)vm.progress().filesScanned, seconds,
                (unsigned long long)vm.scanTick());
    std::printf("focused=%s\nfocused_children=%zu\n", std::string(vm.focusedNode()->name()).c_str(),
                vm.focusedNode()->children().size());
    std::printf("ratio=%.0f\nlongest_main_thread_gap_ms=%.2f\n", screen.devicePixelRatioF(), longestGap);

    chartPaints.print("sunburst_paint_on_main_thread");
    pictures.print("sunburst_picture");
    return 0;
}

int wideTree(const std::string& dir, size_t children, size_t files, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::lognormal_distribution<double> size(8.5, 2.6);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return std::perror(dir.c_str()), 1;
    for (size_t c = 0; c < children; ++c) {
        const std::string folder = dir + "/child" + std::to_string(c);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return std::perror(folder.c_str()), 1;
    }
    for (size_t i = 0; i < files; ++i) {
        const std::string path = dir + "/child" + std::to_string(rng() % children) + "/file" + std::to_string(i) + ".dat";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return std::perror(path.c_str()), 1;
        if (::ftruncate(fd, off_t(std::min(size(rng), 4.0e9))) != 0) std::perror(path.c_str());
        ::close(fd);
    }
    std::printf("children=%zu\nfiles=%zu\n", children, files);
    return 0;
}

QByteArray scaleArgument(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--scale") == 0) return QByteArray(argv[i + 1]);
    return QByteArrayLiteral("2");
}
}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", scaleArgument(argc, argv).constData(), 1);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tarnby.app.*=false"));
    AppFonts::install();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "charts") return charts();
    if (mode == "wide-tree" && argc == 6)
        return wideTree(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10),
                        std::strtoull(argv[5], nullptr, 10));
    if (mode == "scan" && argc > 2) {
        std::string focus;
        for (int i = 3; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--focus") == 0) focus = argv[i + 1];
        return scan(argv[2], focus);
    }
    std::fprintf(stderr, "usage: scanner-screen charts [--scale N] | wide-tree DIR CHILDREN FILES SEED"
                         " | scan DIR [--focus NAME] [--scale N]\n");
    return 2;
}
