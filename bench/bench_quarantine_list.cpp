// The quarantine list derives its rows (filter + stable sort) on every store change and keystroke,
// and paints only the rows in view: both must stay far below a frame with tens of thousands of records.
#include <benchmark/benchmark.h>

#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "quarantine/QuarantineListView.h"
#include "quarantine/QuarantineService.h"
#include "quarantine/QuarantineView.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <numeric>
#include <random>

namespace {
std::vector<QuarantineItem> records(int64_t count)
{
    static const char* categories[] = {"Duplicates", "Similar Photos", "User Caches", "Startup Items", "Large Files"};
    std::mt19937 random(7);
    std::vector<QuarantineItem> out;
    for (int64_t i = 0; i < count; ++i) {
        QuarantineItem item;
        item.id = QUuid::createUuid();
        item.fileName = QStringLiteral("Document %1 copy.pdf").arg(random() % 100000);
        item.originalPath = "/Users/alex/Documents/Projects/" + item.fileName.toStdString();
        item.quarantinePath = "/home/alex/.Tarnby_Quarantine/0000_" + item.fileName.toStdString();
        item.categoryName = QString::fromLatin1(categories[random() % 5]);
        item.size = random() % 10'000'000;
        item.quarantineDate = Date::fromSecondsSinceReferenceDate(800000000.0 + random() % 600000);
        item.purgeDays = 7;
        out.push_back(item);
    }
    return out;
}
}  // namespace

// What a keystroke or a click on a sort option costs the screen: the order of the rows, with the
// names already lower-cased and collated (the screen keeps both per store change).
static void BM_ListOrder(benchmark::State& state)
{
    const QuarantineItemList items(records(state.range(0)));
    const auto order = static_cast<QuarantineView::SortOrder>(state.range(1));
    const bool filtered = state.range(2) != 0;
    std::vector<QString> names;
    for (const QuarantineItem& item : items) names.push_back(item.fileName.toLower());
    const auto keys = QuarantineView::nameSortKeys(items);
    const QString needle = QStringLiteral("cop");
    for (auto _ : state)
        benchmark::DoNotOptimize(QuarantineView::listOrder(
            items, order, [&](size_t i) { return !filtered || names[i].contains(needle); }, &keys));
    state.SetLabel(QuarantineView::rawValue(order).toStdString() + (filtered ? " filtered" : ""));
}
BENCHMARK(BM_ListOrder)->ArgsProduct({{10'000, 50'000}, {0, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// The public form, which copies the records it returns and lower-cases every name each time.
static void BM_FilteredItems(benchmark::State& state)
{
    const auto items = records(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QuarantineView::filteredItems(items, QStringLiteral("cop"), QuarantineView::SortOrder::dateDesc));
}
BENCHMARK(BM_FilteredItems)->Arg(10'000)->Unit(benchmark::kMillisecond);

// What choosing "Name" costs once per store change.
static void BM_NameSortKeys(benchmark::State& state)
{
    const QuarantineItemList items(records(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(QuarantineView::nameSortKeys(items));
}
BENCHMARK(BM_NameSortKeys)->Arg(10'000)->Unit(benchmark::kMillisecond);

static void BM_PaintVisibleRows(benchmark::State& state)
{
    QTemporaryDir dir;
    QuarantineService store(dir.filePath(QStringLiteral("store")).toStdString());
    QuarantineListView list(store);
    list.resize(980, 600);
    const QuarantineItemList all(records(state.range(0)));
    list.setRows(all, QuarantineView::listOrder(all, QuarantineView::SortOrder::dateDesc, [](size_t) { return true; }));
    QPixmap canvas(list.size());
    for (auto _ : state) list.render(&canvas);
}
BENCHMARK(BM_PaintVisibleRows)->Arg(100)->Arg(50'000)->Unit(benchmark::kMillisecond);

namespace {
// Qt's animation clock moved by the bench, so that every run paints the same moments.
class SteppedClock final : public QAnimationDriver {
public:
    SteppedClock() { install(); }
    ~SteppedClock() override { uninstall(); }
    qint64 elapsed() const override { return ms_; }
    void step(qint64 ms)
    {
        ms_ += ms;
        advance();
    }

private:
    qint64 ms_ = 1'000'000;
};
}  // namespace

// A long Restore All at 5 ms a record, as the list sees it: every 40 ms the screen hands it the
// rows without the 8 the store took from the top meanwhile, and three frames of the motion are
// painted. What it costs must not grow with the records behind the ones in view.
static void BM_BatchRemovalFrames(benchmark::State& state)
{
    constexpr int kPerRefresh = 8, kFramesPerRefresh = 3;
    QTemporaryDir dir;
    QuarantineService store(dir.filePath(QStringLiteral("store")).toStdString());
    QuarantineListView list(store);
    list.resize(980, 600);
    const QuarantineItemList all(records(state.range(0)));
    std::vector<size_t> full(all.size());
    std::iota(full.begin(), full.end(), size_t{0});
    SteppedClock clock;
    // Something on screen always moves during a batch (its progress bar's spinner): the clock runs on.
    AnimatedValue spinner(0.0);
    spinner.repeatForever(0.0, 1.0, Motion::linear(1.0), false);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    clock.step(16);
    std::vector<size_t> order = full;
    list.setRows(all, order);
    QPixmap canvas(list.size());
    double drawn = 0;
    for (auto _ : state) {
        if (order.size() < 100) {  // the list runs short: start the batch again
            state.PauseTiming();
            order = full;
            list.setRows(all, order);
            state.ResumeTiming();
        }
        order.erase(order.begin(), order.begin() + kPerRefresh);
        QuarantineListView::RowChange change;
        for (int i = 0; i < kPerRefresh; ++i) change.removed.push_back(i);
        list.changeRows(all, order, change);
        // The event loop's turns in between: Qt takes new motions up there, and deletes old ones.
        for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int f = 0; f < kFramesPerRefresh; ++f) {
            clock.step(40 / kFramesPerRefresh);
            list.render(&canvas);
            drawn += static_cast<double>(list.drawnRows().size());
        }
    }
    // A frame of a full list draws its dozen rows (and the few leaving): none drawn is no bargain.
    state.counters["rows_per_frame"] = drawn / static_cast<double>(state.iterations() * kFramesPerRefresh);
}
BENCHMARK(BM_BatchRemovalFrames)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
