// The dashboard's storage, folder, quick-action and history cards on a disk-health service with
// fake sources, a history in the test's own user defaults and a manual clock.
#include "FakeDisk.h"
#include "dashboard/DashboardCleanupSection.h"
#include "dashboard/DashboardFolderSection.h"
#include "dashboard/DashboardQuickActionsSection.h"
#include "dashboard/DashboardStorageSection.h"
#include "foundation/ByteFormatter.h"
#include "foundation/CleanupHistory.h"
#include "foundation/DiskHealthService.h"
#include "kit/SystemColors.h"
#include "platform/FileRevealer.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <limits>

namespace {

class RecordingRevealer : public FileRevealer {
public:
    std::vector<std::string> folders;
    RecordingRevealer() { FileRevealer::setShared(this); }
    ~RecordingRevealer() override { FileRevealer::setShared(nullptr); }
    void reveal(const std::string&) override { ADD_FAILURE() << "a folder row reveals its own contents"; }
    void showFolder(const std::string& path) override { folders.push_back(path); }
};

struct Installed {
    ManualClock clock;
    Installed() { Clock::setShared(&clock); }
};

}  // namespace

// Free share bands from the top, each a strict "above"; the SMART status picks the sentence only
// in the healthy band, and only the exact text "Verified" is green.
TEST(DashboardStorage, BandsColoursAndSentences)
{
    using S = DashboardStorageSection;
    const QColor green = SystemColors::green(), mint = SystemColors::mint(), yellow = SystemColors::yellow(),
                 orange = SystemColors::orange(), red = SystemColors::red(), pink = SystemColors::pink();
    struct Case {
        double usage;
        QString smart;
        QList<QColor> colours;
        QString sentence;
    } cases[] = {
        {60, QStringLiteral("Verified"), {green, mint}, S::kHealthy},
        {74.9, QStringLiteral("Verified"), {green, mint}, S::kHealthy},
        {75, QStringLiteral("Verified"), {yellow, orange}, S::kLow},  // exactly 25 % free
        {85, QStringLiteral("Verified"), {orange, red}, S::kVeryLow},  // exactly 15 %
        {95, QStringLiteral("Verified"), {red, pink}, S::kCritical},  // exactly 5 %
        {97, QStringLiteral("Verified"), {red, pink}, S::kCritical},
        {60, QStringLiteral("verified"), {green, mint}, S::kSmartIssues},
        {60, QStringLiteral("Failing"), {green, mint}, S::kSmartIssues},
        {60, QStringLiteral("Unknown"), {green, mint}, S::kSmartUnavailable},
        {0, QStringLiteral("Unknown"), {green, mint}, S::kSmartUnavailable},  // total 0 reads as empty
        {90, QStringLiteral("Unknown"), {orange, red}, S::kVeryLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage);
        SCOPED_TRACE(c.smart.toStdString());
        EXPECT_EQ(S::gaugeColors(c.usage), c.colours);
        EXPECT_EQ(S::diskHealthDescription(c.usage, c.smart), c.sentence);
    }
    EXPECT_EQ(S::statusColor(QStringLiteral("Verified")), green);
    for (const char* other : {"verified", "Unknown", "Failing", ""}) EXPECT_EQ(S::statusColor(QString::fromLatin1(other)), red);
}

// The subtitle by whole days; a newest record dated in the future counts as today.
TEST(DashboardQuickActions, SmartCleanSubtitle)
{
    const std::pair<std::optional<int64_t>, const char*> cases[] = {
        {std::nullopt, "Find and remove junk files"}, {0, "Last cleanup 0d ago"},  {6, "Last cleanup 6d ago"},
        {7, "Last cleanup 7 days ago"},                {400, "Last cleanup 400 days ago"}, {-3, "Last cleanup 0d ago"},
    };
    for (const auto& [days, text] : cases) EXPECT_EQ(DashboardSmartCleanCard::subtitle(days), QString::fromUtf8(text));

    Installed env;
    CleanupHistory history;
    DashboardSmartCleanCard card(history);
    EXPECT_EQ(card.subtitle(), DashboardSmartCleanCard::kNoCleanup);
    history.save({env.clock.now().addingSeconds(86400 * 3), 1, 1, {}});
    EXPECT_EQ(card.subtitle(), QStringLiteral("Last cleanup 0d ago"));  // read afresh, never cached
}

// Every pill and the Smart Clean card only select their module.
TEST(DashboardQuickActions, TapsSelectTheirModule)
{
    std::vector<AppMode> selected;
    DashboardQuickActionsSection card(CleanupHistory(), [&](AppMode m) { selected.push_back(m); });
    card.resize(800, card.sizeHint().height());
    ASSERT_EQ(card.pills().size(), 8u);
    const AppMode expected[] = {AppMode::duplicates, AppMode::largeFiles,   AppMode::scanner,    AppMode::uninstaller,
                                AppMode::maintenance, AppMode::startupItems, AppMode::devCleanup, AppMode::privacy};
    for (DashboardActionPill* pill : card.pills()) pill->click();
    card.smartCleanCard()->click();
    ASSERT_EQ(selected.size(), 9u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(selected[i], expected[i]);
    EXPECT_EQ(selected[8], AppMode::cleaner);
    EXPECT_EQ(DashboardQuickActionsSection::actions()[2].title, QStringLiteral("Space Scanner"));
}

// Ten stored records: the first three tiles describe the newest, the total adds all ten; totals
// that would overflow stay at the largest count; history that does not decode is no history.
TEST(DashboardCleanupHistory, TilesFromStoredRecords)
{
    Installed env;
    CleanupHistory history;
    DashboardCleanupSection card(history);
    EXPECT_TRUE(card.stats().empty());

    uint64_t total = 0;
    for (int i = 10; i >= 1; --i) {
        const uint64_t bytes = uint64_t(i) * 1'000'000'007ull;
        total += bytes;
        history.save({env.clock.now().addingSeconds(-86400.0 * i), 100 + i, bytes, {}});
    }
    auto stats = card.stats();
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[0].value, ByteFormatter::format(1'000'000'007ull));
    EXPECT_EQ(stats[0].label, QStringLiteral("Last freed"));
    EXPECT_EQ(stats[1].value, QStringLiteral("101"));
    EXPECT_EQ(stats[2].value, QStringLiteral("1 day ago"));
    EXPECT_EQ(stats[3].value, ByteFormatter::format(total));
    EXPECT_EQ(stats[3].label, QStringLiteral("Total freed"));

    const uint64_t huge = std::numeric_limits<uint64_t>::max() - 5;
    history.save({env.clock.now(), 1, huge, {}});
    EXPECT_EQ(card.stats()[3].value, ByteFormatter::format(std::numeric_limits<uint64_t>::max()));

    UserDefaults::standard().set(CleanupHistory::key, QByteArray("{not json"));
    EXPECT_TRUE(card.stats().empty());
}

// Both cards read the history at every paint; an unchanged stored text is not decoded again.
TEST(DashboardCleanupHistory, RepaintsDoNotDecodeAnUnchangedHistoryAgain)
{
    Installed env;
    CleanupHistory history;
    history.save({env.clock.now(), 3, 4096, {{"applicationCaches", 4096}}});
    DashboardCleanupSection card(history);
    DashboardSmartCleanCard smartClean(history);
    card.resize(700, card.sizeHint().height());
    smartClean.resize(300, smartClean.sizeHint().height());
    const auto paintBoth = [&] {
        (void)card.grab();
        (void)smartClean.grab();
        (void)smartClean.subtitle();
    };
    paintBoth();
    const uint64_t decoded = CleanupHistory::decodeCount();
    for (int i = 0; i < 5; ++i) paintBoth();
    EXPECT_EQ(CleanupHistory::decodeCount(), decoded);
    EXPECT_EQ(card.stats()[1].value, QStringLiteral("3"));

    // A new record is read at the next paint.
    history.save({env.clock.now(), 7, 1, {}});
    paintBoth();
    EXPECT_EQ(card.stats()[1].value, QStringLiteral("7"));
    EXPECT_EQ(smartClean.subtitle(), QStringLiteral("Last cleanup 0d ago"));
}

// A cleanup that removed nothing: the tiles show it as the newest record (0 B, 0 files), while the
// Smart Clean card counts the days from the last cleanup that removed something.
TEST(DashboardCleanupHistory, AFailedCleanupShowsInTheTilesButStartsNoNewDayCount)
{
    Installed env;
    CleanupHistory history;
    history.save({env.clock.now().addingSeconds(-4 * 86400.0), 5, 5000, {}});
    history.save({env.clock.now(), 0, 0, {{"applicationCaches", 4096}}});
    DashboardCleanupSection card(history);
    DashboardSmartCleanCard smartClean(history);
    const auto stats = card.stats();
    ASSERT_EQ(stats.size(), 4u);
    EXPECT_EQ(stats[0].value, ByteFormatter::format(0));
    EXPECT_EQ(stats[1].value, QStringLiteral("0"));
    EXPECT_EQ(stats[3].value, ByteFormatter::format(5000));
    EXPECT_EQ(smartClean.subtitle(), QStringLiteral("Last cleanup 4d ago"));
}

TEST(DashboardFolders, BarWidths)
{
    const uint64_t GB = 1000ull * 1000 * 1000;
    const struct {
        uint64_t size, maxSize;
        double width;
    } cases[] = {
        {500 * GB, 500 * GB, 300}, {250 * GB, 500 * GB, 150}, {12, 500 * GB, 4}, {0, 0, 4},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(DashboardFolderSection::barFillWidth(300, c.size, c.maxSize), c.width);
}

// Rows only for folders above 0, largest first; a row's button opens that folder's own contents;
// the refresh button forces a measurement and is gone (a spinner instead) while one runs.
TEST(DashboardFolders, RowsRevealAndRefresh)
{
    FakeDisk disk;
    RecordingRevealer revealer;
    DashboardFolderSection card(DiskHealthService::shared());
    card.resize(700, 600);
    EXPECT_TRUE(card.rowFolders().empty());

    disk.refresh();
    EXPECT_TRUE(card.rowFolders().empty());  // every folder measured 0: the header only

    disk.sizes = {{"/Downloads", 30}, {"/Movies", 900}, {"/Desktop", 1}};
    disk.refresh();
    const auto& folders = DiskHealthService::shared().folderSizes();
    std::vector<QString> names;
    for (size_t i : card.rowFolders()) names.push_back(folders[i].name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Movies"), QStringLiteral("Downloads"), QStringLiteral("Desktop")}));

    QTest::mouseClick(&card, Qt::LeftButton, {}, card.revealButtonRect(1).center());
    ASSERT_EQ(revealer.folders.size(), 1u);
    EXPECT_TRUE(revealer.folders[0].ends_with("/Downloads"));

    disk.queued = true;
    const int reportsBefore = disk.reports;
    EXPECT_FALSE(card.showsSpinner());
    const QPoint refresh = card.refreshButtonRect().center();
    QTest::mouseClick(&card, Qt::LeftButton, {}, refresh);  // forced: the cache is fresh
    FakeDisk::settle();
    EXPECT_TRUE(DiskHealthService::shared().isScanning());
    EXPECT_TRUE(card.showsSpinner());
    QTest::mouseClick(&card, Qt::LeftButton, {}, refresh);
    disk.runTasks();
    EXPECT_EQ(disk.reports, reportsBefore + 1);  // the second click found no button
    EXPECT_FALSE(card.showsSpinner());
}

// The service changes for every folder it measures; the storage card shows none of them and
// repaints only when one of its own figures changes.
TEST(DashboardStorage, RepaintsOnlyForItsOwnFigures)
{
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } count;
    FakeDisk disk;
    disk.refresh();
    DashboardStorageSection card(DiskHealthService::shared());
    card.resize(700, card.heightForWidth(700));
    card.show();
    FakeDisk::settle();
    card.installEventFilter(&count);

    disk.sizes = {{"/Downloads", 30}, {"/Movies", 900}};
    disk.refresh();
    EXPECT_EQ(count.paints, 0);

    DiskHealthService::shared().setSources({[](const std::string&) { return std::optional(DiskHealthService::SpaceFigures{1000, 300}); },
                                            [] { return std::optional<std::string>(); },
                                            [](const std::string&) { return uint64_t(0); },
                                            [](std::function<void()> task) { task(); }});
    disk.refresh();
    EXPECT_GE(count.paints, 1);
}
