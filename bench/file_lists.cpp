// file-lists [--scale 2]: the Large Files and Duplicates screens over big results made in memory
// (100,000 large files; 10,000 groups of 2–5 copies; nothing on disk), shown offscreen at the main
// window's content size. For each screen: the first frame of the results (from their arrival on the
// main thread to the painted frame), scroll frames (small steps, pages and jumps), search
// keystrokes, then the screen's own actions: sort changes and Select All for large files, opening a
// card and "Keep 1 per group" for duplicates. Each step runs as its own turn of the event loop and is
// timed with the repaint it causes. Budgets: a scroll frame within 16.7 ms, every other step within
// 100 ms. Prints key=value lines, with the machine's load average.
#include "duplicates/DuplicateGroupList.h"
#include "duplicates/DuplicateResultsHeader.h"
#include "duplicates/DuplicateService.h"
#include "duplicates/DuplicateView.h"
#include "foundation/Clock.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/ProminentActionButton.h"
#include "kit/SearchField.h"
#include "kit/TintedButton.h"
#include "largefiles/LargeFileList.h"
#include "largefiles/LargeFilesModel.h"
#include "largefiles/LargeFilesToolbar.h"
#include "largefiles/LargeFilesView.h"
#include "quarantine/QuarantineService.h"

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
#include <cstring>
#include <functional>
#include <random>

namespace {
const QSize kContentSize(980, 722);
constexpr double kScrollBudgetMs = 16.7, kActionBudgetMs = 100;

struct Figures {
    double max = 0, sum = 0;
    int count = 0;
    void add(double ms)
    {
        max = std::max(max, ms);
        sum += ms;
        ++count;
    }
    void print(const char* screen, const char* name) const
    {
        std::printf("%s_%s_steps=%d\n%s_%s_max_ms=%.2f\n%s_%s_mean_ms=%.2f\n", screen, name, count, screen, name, max, screen, name,
                    count ? sum / count : 0.0);
    }
};

// Counts the paints of a widget, to show that the timed steps really painted.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs `step` as its own turn of the event loop and times it with what it sets off: the layouts and
// the repaint of what it changed, as the event loop would do them next.
double timed(const std::function<void()>& step)
{
    double ms = 0;
    bool done = false;
    QTimer::singleShot(5, [&] {
        QElapsedTimer t;
        t.start();
        step();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        ms = double(t.nsecsElapsed()) / 1e6;
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return ms;
}

void scrollThrough(QScrollBar* bar, Figures& scroll)
{
    for (int i = 0; i < 60; ++i) scroll.add(timed([&] { bar->setValue(bar->value() + 3 * bar->singleStep()); }));
    for (int i = 0; i < 20; ++i) scroll.add(timed([&] { bar->setValue(bar->value() + bar->pageStep()); }));
    scroll.add(timed([&] { bar->setValue(bar->maximum()); }));
    scroll.add(timed([&] { bar->setValue(bar->maximum() / 2); }));
    scroll.add(timed([&] { bar->setValue(0); }));
}

void typeAndErase(QLineEdit* field, const QString& text, Figures& keys)
{
    for (QChar c : text) keys.add(timed([&] { QTest::keyClick(field, c.toLatin1()); }));
    for (qsizetype i = 0; i < text.size(); ++i) keys.add(timed([&] { QTest::keyClick(field, Qt::Key_Backspace); }));
}

const char* const kExtensions[] = {"iso", "mov", "mp4", "zip", "dmg", "pdf", "psd", "mkv", "tar.gz", "img", "wav", "bin"};

std::vector<LargeFileInfo> largeFiles(const std::string& home, int count)
{
    std::mt19937_64 rng(100000);
    std::lognormal_distribution<double> extra(19.5, 1.6);
    std::uniform_int_distribution<int> ext(0, 11), folder(0, 399);
    std::uniform_real_distribution<double> age(0, 3 * 365 * 86400.0);
    static const char* const roots[] = {"/Downloads", "/Documents", "/Movies", "/Music", "/Pictures", "/Library/Caches"};
    const Date now = Clock::shared().now();
    std::vector<LargeFileInfo> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        LargeFileInfo f;
        f.id = QUuid::createUuid();
        const int dir = folder(rng);
        f.parentDir = QString::fromStdString(home + roots[dir % 6]) + QStringLiteral("/Project %1/Assets").arg(dir);
        f.name = QStringLiteral("recording-%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(kExtensions[ext(rng)]));
        f.path = (f.parentDir + QLatin1Char('/') + f.name).toStdString();
        f.size = 104857600 + uint64_t(std::min(extra(rng), 5e11));
        f.modDate = now.addingSeconds(-std::floor(age(rng)));
        out.push_back(std::move(f));
    }
    std::stable_sort(out.begin(), out.end(), [](const LargeFileInfo& a, const LargeFileInfo& b) { return a.size > b.size; });
    return out;
}

std::vector<DuplicateGroup> duplicateGroups(const std::string& home, int count)
{
    std::mt19937_64 rng(10000);
    std::uniform_int_distribution<int> copies(2, 5), ext(0, 11), folder(0, 299);
    std::lognormal_distribution<double> size(14.0, 1.8);
    std::vector<DuplicateGroup> out;
    out.reserve(size_t(count));
    int64_t mtime = 1700000000;
    for (int g = 0; g < count; ++g) {
        DuplicateGroup group;
        group.id = QUuid::createUuid();
        group.hash = std::string(64, 'a');
        group.size = 102400 + uint64_t(size(rng));
        const std::string name = "photo-" + std::to_string(g) + "." + kExtensions[ext(rng)];
        const int n = copies(rng);
        for (int c = 0; c < n; ++c) {
            const std::string path = home + "/Documents/Folder " + std::to_string(folder(rng)) + "/copy " + std::to_string(c) + "/" + name;
            group.files.push_back(DuplicateFile::make(path, {1, uint64_t(g) * 8 + uint64_t(c), group.size, (mtime += 61) * 1000000000}));
        }
        out.push_back(std::move(group));
    }
    std::stable_sort(out.begin(), out.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.wastedSpace() > b.wastedSpace(); });
    return out;
}

bool largeFilesScreen(const std::string& home, int count)
{
    const auto files = std::make_shared<const std::vector<LargeFileInfo>>(largeFiles(home, count));
    auto* model = new LargeFilesModel(nullptr, [files](const std::vector<std::string>&, uint64_t, const std::atomic<bool>*) { return *files; });
    // Connected before the screen's own handlers: the clock starts when the results reach the main thread.
    QElapsedTimer arrived;
    QObject::connect(model, &LargeFilesModel::filesChanged, [&] {
        if (!model->files().empty() && !arrived.isValid()) arrived.start();
    });
    LargeFilesView view(model);
    view.resize(kContentSize);
    view.show();
    QApplication::processEvents();

    model->scanForLargeFiles();
    while (model->isScanning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    view.repaint();
    const double first = double(arrived.nsecsElapsed()) / 1e6;

    LargeFileList* list = view.fileList();
    PaintCounter paints(list->viewport());
    Figures scroll, keys, sort, selectAll;
    scrollThrough(list->verticalScrollBar(), scroll);
    typeAndErase(view.toolbar()->searchField()->lineEdit(), QStringLiteral("project 12"), keys);
    for (int chip : {1, 2, 0}) sort.add(timed([&] { view.toolbar()->sortChips()[size_t(chip)]->click(); }));
    for (int i = 0; i < 2; ++i) selectAll.add(timed([&] { view.toolbar()->selectAllButton()->click(); }));

    std::printf("large_files=%zu\nlarge_rows_shown=%d\n", files->size(), list->rowCount());
    std::printf("large_first_results_frame_ms=%.2f\n", first);
    scroll.print("large", "scroll");
    keys.print("large", "keystroke");
    sort.print("large", "sort");
    selectAll.print("large", "select_all");
    std::printf("large_list_paints=%d\n", paints.paints);
    const double worst = std::max({first, keys.max, sort.max, selectAll.max});
    return scroll.max <= kScrollBudgetMs && worst <= kActionBudgetMs;
}

bool duplicatesScreen(const std::string& home, int count)
{
    QuarantineService store(home + "/" + QuarantineService::kFolderName);
    const auto groups = std::make_shared<const std::vector<DuplicateGroup>>(duplicateGroups(home, count));
    DuplicateService service(store, [groups](const DuplicateFinder::Options&, DuplicateFinder::Figures*) { return *groups; });
    QElapsedTimer arrived;
    QObject::connect(&service, &DuplicateService::groupsChanged, [&] {
        if (!service.groups().empty() && !arrived.isValid()) arrived.start();
    });
    DuplicateView view(service);
    view.resize(kContentSize);
    view.show();
    QApplication::processEvents();

    service.scanForDuplicates();
    while (service.isScanning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    view.repaint();
    const double first = double(arrived.nsecsElapsed()) / 1e6;

    DuplicateGroupList* list = view.groupList();
    PaintCounter paints(list->viewport());
    Figures scroll, keys, open, keepOne;
    scrollThrough(list->verticalScrollBar(), scroll);
    typeAndErase(view.resultsHeader()->searchField()->lineEdit(), QStringLiteral("photo-12"), keys);
    // Opening the top card and closing it again, then one far down the list.
    list->verticalScrollBar()->setValue(0);
    for (int index : {0, 0, count / 2}) {
        const QUuid id = list->card(index).id;
        open.add(timed([&] { list->toggleExpanded(id); }));
    }
    // Scrolling with open cards above the view.
    scrollThrough(list->verticalScrollBar(), scroll);
    keepOne.add(timed([&] { view.resultsHeader()->keepOneButton()->click(); }));
    const size_t selected = view.selectedForDeletion().size();
    keepOne.add(timed([&] { view.setShowDeleteConfirm(false); }));
    keepOne.add(timed([&] { view.clearSelection(); }));

    std::printf("duplicate_groups=%zu\nduplicate_cards_shown=%d\nkeep_one_selected=%zu\n", groups->size(), list->cardCount(), selected);
    std::printf("duplicates_first_results_frame_ms=%.2f\n", first);
    scroll.print("duplicates", "scroll");
    keys.print("duplicates", "keystroke");
    open.print("duplicates", "open_card");
    keepOne.print("duplicates", "keep_one_per_group");
    std::printf("duplicates_list_paints=%d\n", paints.paints);
    const double worst = std::max({first, keys.max, open.max, keepOne.max});
    return scroll.max <= kScrollBudgetMs && worst <= kActionBudgetMs;
}
}  // namespace

int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* scale = "1";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = argv[++i];
    ::setenv("QT_SCALE_FACTOR", scale, 1);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tarnby.app.*=false"));
    AppFonts::install();
    // Steps are timed to their frame; the 0.2 s opening of a card would only spread its frames out.
    AnimatedValue::setAnimationsEnabled(false);

    QTemporaryDir dir;
    const std::string home = (dir.path() + QStringLiteral("/home")).toStdString();
    ::setenv("HOME", home.c_str(), 1);

    std::printf("ratio=%s\n", scale);
    const bool large = largeFilesScreen(home, 100000);
    const bool duplicates = duplicatesScreen(home, 10000);
    std::printf("budget_scroll_ms=%.1f\nbudget_action_ms=%.0f\n", kScrollBudgetMs, kActionBudgetMs);
    std::printf("large_within_budget=%s\nduplicates_within_budget=%s\n", large ? "yes" : "no", duplicates ? "yes" : "no");
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("load_average=%.1f\n", load);
    return 0;
}
