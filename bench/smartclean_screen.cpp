// smartclean-screen [ITEMS] [--scale 2]: the Smart Clean screen with a category of ITEMS items
// (20,000 by default: a full Trash, made up, nothing on disk), shown offscreen at the module's size.
// It publishes the category, opens it, scrolls through it, types into the filter and deletes
// again, picks a chip, and selects and clears everything from the pane and from the row's check
// mark. Each step runs as its own turn of the event loop and is timed with the repaint it causes;
// a 2 ms watchdog timer on the main thread reports the longest gap across the steps. Budget: no
// step and no gap above 50 ms. Prints key=value lines, with the machine's load average.
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "quarantine/QuarantineService.h"
#include "scan/DefaultFileSystem.h"
#include "smartclean/CleanerCategoryRow.h"
#include "smartclean/CleanerDetailView.h"
#include "smartclean/CleanerItemList.h"
#include "smartclean/CleanerService.h"
#include "smartclean/CleanerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <time.h>

namespace {
using Type = CleanerCategory::CategoryType;

// One step's wall time and the main thread's own CPU time in it: on a loaded machine the first
// counts the waits for a core, the second only the work.
struct Timing {
    double wallMs = 0, cpuMs = 0;
};

struct Figures {
    double max = 0, sum = 0, maxCpu = 0;
    int count = 0;
    void add(Timing t)
    {
        max = std::max(max, t.wallMs);
        maxCpu = std::max(maxCpu, t.cpuMs);
        sum += t.wallMs;
        ++count;
    }
    void print(const char* name) const
    {
        std::printf("%s_steps=%d\n%s_max_ms=%.2f\n%s_mean_ms=%.2f\n%s_max_cpu_ms=%.2f\n", name, count, name, max, name,
                    count ? sum / count : 0.0, name, maxCpu);
    }
};

double threadCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The longest gap between the ticks of a 2 ms timer on the main thread while it runs, and the most
// CPU time the main thread spent between two ticks (what a busy machine does not inflate).
class Watchdog {
public:
    Watchdog()
    {
        clock_.start();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        last_ = clock_.nsecsElapsed();
        lastCpu_ = threadCpuMs();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double maxGapMs() const { return max_; }
    double maxCpuMs() const { return maxCpu_; }

private:
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        const double cpu = threadCpuMs();
        max_ = std::max(max_, double(now - last_) / 1e6);
        maxCpu_ = std::max(maxCpu_, cpu - lastCpu_);
        last_ = now;
        lastCpu_ = cpu;
    }
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    double max_ = 0, lastCpu_ = 0, maxCpu_ = 0;
};

std::vector<CleanerItem::Found> fullTrash(const std::string& home, int count)
{
    static const char* extensions[] = {"log", "jpg", "png", "pdf", "zip", "txt", "mov", "dmg", "json", "db", "html", "tmp"};
    std::mt19937_64 rng(20000);
    std::lognormal_distribution<double> size(11.0, 2.4);
    std::uniform_int_distribution<int> ext(0, 11);
    std::vector<CleanerItem::Found> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        CleanerItem::Found f;
        const bool folder = i % 25 == 0;
        f.name = folder ? QStringLiteral("Folder %1").arg(i) : QStringLiteral("file%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(extensions[ext(rng)]));
        f.path = home + "/.Trash/" + f.name.toStdString();
        f.size = uint64_t(size(rng)) + 1;
        f.isDirectory = folder;
        f.iconName = folder ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill");
        items.push_back(std::move(f));
    }
    return items;
}

// Runs `step` as its own turn of the event loop and times it with what it sets off: the layouts and
// the repaint of what it changed, as the event loop would do them next.
Timing timed(const std::function<void()>& step)
{
    Timing timing;
    bool done = false;
    QTimer::singleShot(5, [&] {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        step();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        timing.cpuMs = threadCpuMs() - cpu;
        timing.wallMs = double(t.nsecsElapsed()) / 1e6;
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return timing;
}
}  // namespace

int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int count = 20000;
    const char* scale = "1";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = argv[++i];
        else count = std::max(1, std::atoi(argv[i]));
    }
    ::setenv("QT_SCALE_FACTOR", scale, 1);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tarnby.app.*=false"));
    AppFonts::install();
    AnimatedValue::setAnimationsEnabled(false);

    QTemporaryDir dir;
    const std::string home = (dir.path() + QStringLiteral("/home")).toStdString();
    ::setenv("HOME", home.c_str(), 1);
    QuarantineService store(home + "/" + QuarantineService::kFolderName);
    CleanerService engine(home, store, DefaultFileSystem::shared(), dir.path().toStdString() + "/system");
    const auto trash = std::make_shared<const std::vector<CleanerItem::Found>>(fullTrash(home, count));
    engine.setScanner([trash, home](Type type, const CleanerScanInputs&) {
        if (type == Type::trash) return *trash;
        if (type == Type::applicationLogs) {
            CleanerItem::Found f{QStringLiteral("app.log"), home + "/Library/Logs/app.log", 4096, false, QStringLiteral("doc.fill"), {}};
            return std::vector<CleanerItem::Found>{f};
        }
        return std::vector<CleanerItem::Found>{};
    });

    CleanerView view(engine);
    view.resize(979, 722);
    view.show();
    QApplication::processEvents();

    // Publishing the findings: the engine makes the items and the screen follows.
    Watchdog scanDog;
    scanDog.start();
    engine.scanAll();
    while (!engine.scanComplete() || engine.isScanning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    scanDog.stop();

    CleanerCategoryPtr trashCategory, logs;
    for (const CleanerCategoryPtr& c : engine.categories()) {
        if (c->type() == Type::trash) trashCategory = c;
        if (c->type() == Type::applicationLogs) logs = c;
    }
    if (!trashCategory || !logs) {
        std::fprintf(stderr, "the scan did not publish the categories\n");
        return 1;
    }
    CleanerCategoryRow* trashRow = nullptr;
    for (CleanerCategoryRow* row : view.rows())
        if (row->category() == trashCategory) trashRow = row;

    Watchdog dog;
    dog.start();
    Figures open, scroll, keys, chips, selectAll, checkMark;
    open.add(timed([&] { view.chooseCategory(trashCategory); }));
    CleanerDetailView* pane = view.detailView();
    QScrollBar* bar = pane->list()->verticalScrollBar();
    for (int i = 0; i < 60; ++i) scroll.add(timed([&] { bar->setValue(bar->value() + 3 * bar->singleStep()); }));
    for (int i = 0; i < 20; ++i) scroll.add(timed([&] { bar->setValue(bar->value() + bar->pageStep()); }));
    scroll.add(timed([&] { bar->setValue(bar->maximum()); }));
    scroll.add(timed([&] { bar->setValue(bar->maximum() / 2); }));
    scroll.add(timed([&] { bar->setValue(0); }));
    for (QChar c : QStringLiteral("file12"))
        keys.add(timed([&] { QTest::keyClick(pane->searchField(), c.toLatin1()); }));
    for (int i = 0; i < 6; ++i) keys.add(timed([&] { QTest::keyClick(pane->searchField(), Qt::Key_Backspace); }));
    chips.add(timed([&] { pane->chooseExtension(QStringLiteral("log")); }));
    chips.add(timed([&] { pane->chooseExtension(std::nullopt); }));
    for (int i = 0; i < 2; ++i) selectAll.add(timed([&] { pane->toggleAll(); }));
    for (int i = 0; i < 2; ++i)
        checkMark.add(timed([&] {
            QTest::mouseClick(trashRow, Qt::LeftButton, {}, trashRow->checkmarkRect().center().toPoint());
        }));
    // Away to a small category and back to the large one.
    open.add(timed([&] { view.chooseCategory(logs); }));
    open.add(timed([&] { view.chooseCategory(trashCategory); }));
    dog.stop();

    std::printf("items=%d\nratio=%s\n", count, scale);
    std::printf("publish_max_main_stall_ms=%.2f\npublish_max_main_cpu_ms=%.2f\n", scanDog.maxGapMs(), scanDog.maxCpuMs());
    open.print("open");
    scroll.print("scroll");
    keys.print("keystroke");
    chips.print("chip");
    selectAll.print("select_all");
    checkMark.print("check_mark");
    std::printf("interaction_max_main_stall_ms=%.2f\n", dog.maxGapMs());
    const double worst = std::max({open.max, scroll.max, keys.max, chips.max, dog.maxGapMs()});
    const double worstCpu = std::max({open.maxCpu, scroll.maxCpu, keys.maxCpu, chips.maxCpu, selectAll.maxCpu, checkMark.maxCpu});
    std::printf("budget_ms=50\nopen_scroll_filter_worst_ms=%.2f\nwithin_budget=%s\n", worst, worst <= 50 ? "yes" : "no");
    std::printf("worst_step_cpu_ms=%.2f\ncpu_within_budget=%s\n", worstCpu, worstCpu <= 50 ? "yes" : "no");
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("load_average=%.1f\n", load);
    return 0;
}
