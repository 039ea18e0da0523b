// The statistics bars' texts and the volume picker's cards.
#include "ScannerTestSupport.h"
#include "support/ScanFixtures.h"

#include "foundation/ColorPalette.h"
#include "scan/ScanViewModel.h"
#include "scanner/CompletedPhaseView.h"
#include "scanner/CompletedStatsBar.h"
#include "scanner/LiveStatsBar.h"
#include "scanner/PlainSymbolButton.h"
#include "scanner/ScannerContentView.h"
#include "scanner/ScanningPhaseView.h"
#include "scanner/StatsFigures.h"
#include "scanner/VolumeCard.h"
#include "scanner/VolumePickerView.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
// Every elapsed time in the rate cases is built by adding seconds to this instant.
const Date kStart = Date::fromSecondsSinceReferenceDate(700000000.0);  // the gate clock's "now"

// `previous` is initialised before the constructor body runs, so it holds the default locale from
// before the switch. The destructor restores it, even when an assertion ends the test early.
struct GermanLocale {
    QLocale previous;
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(previous); }
};

// The name "V" and the file system "APFS" are fixed, so every expected usage text ends in "•
// APFS". Volumes default to internal and not removable.
DiskInfo volume(const char* mountPoint, uint64_t total, uint64_t free, bool removable = false, bool internal = true)
{
    DiskInfo v;
    v.name = QStringLiteral("V");
    v.mountPoint = mountPoint;
    v.totalSize = total;
    v.freeSize = free;
    v.fileSystem = QStringLiteral("APFS");
    v.isRemovable = removable;
    v.isInternal = internal;
    return v;
}
}  // namespace

TEST(StatsBars, TheRateIsTruncated)
{
    const struct {
        int64_t files;
        double seconds;
        const char* text;
    } cases[] = {{7, 2, "3 f/s"}, {3, 0.5, "6 f/s"}, {5, 0, "0 f/s"}, {5, -3, "0 f/s"}, {1234567, 1, "1234567 f/s"}};
    for (const auto& c : cases)
        EXPECT_EQ(LiveStatsBar::rateText(c.files, kStart, kStart.addingSeconds(c.seconds)), QString::fromLatin1(c.text))
            << c.files << " in " << c.seconds;
}

// The live count always groups with ","; the finished count groups as the user's locale does.
TEST(StatsBars, LiveAndCompletedFigures)
{
    // Under German rules the grouping mark is ".", which sets the completed count apart from the
    // live count's fixed ",".
    GermanLocale german;
    // Two seconds after kStart, so the live rate expected further down is the count halved.
    ManualClock clock(kStart.addingSeconds(2));
    Clock::setShared(&clock);
    std::vector<std::pair<std::string, size_t>> files;
    // The 1100 files of 1024 bytes are spread over folders d0 to d6. Their 1,126,400 bytes divided
    // by 1,048,576 give the "1.07 MB" expected on the completed bar.
    for (int i = 0; i < 1100; ++i) files.emplace_back("d" + std::to_string(i % 7) + "/f" + std::to_string(i), 1024);
    const std::string root = makeTree(TestEnvironment::scratch("many"), files);
    GateClock gate;
    ScanViewModel vm(std::make_unique<DiskScanner>(&gate));
    OpenGateAtEnd guard{gate};
    ScannerContentView screen(vm);
    screen.show();

    // The walk passes 1080 reads and then holds, so progress can be read while the scan is still
    // live.
    gate.allow(1080);
    vm.startScan(root);
    ASSERT_TRUE(gate.waitHeld());
    // Reads that pass while another walk thread is reporting are not reported on their own, so the
    // walk is let on one read at a time until a report of at least 1,000 entries has come.
    for (int step = 0; step < 20; ++step) {
        // The retries are bounded at 20, so a walk that never reports 1,000 entries fails the
        // assertion after the loop instead of hanging.
        if (TestEnvironment::waitUntil([&] { return vm.progress().filesScanned >= 1000; }, 200)) break;
        gate.allow(1);
        ASSERT_TRUE(gate.waitHeld());
    }
    ASSERT_GE(vm.progress().filesScanned, 1000);
    auto* live = qobject_cast<ScanningPhaseView*>(screen.presentationView());
    ASSERT_TRUE(live);
    const auto& items = live->statsBar()->figures()->items();
    ASSERT_EQ(items.size(), 5);
    const int64_t count = vm.progress().filesScanned;
    // rightJustified pads the remainder to three digits, so a count of 1080 reads "1,080". This
    // holds only while the count is below a million.
    EXPECT_EQ(items[0].value, QString::number(count / 1000) + QLatin1Char(',') + QString::number(count % 1000).rightJustified(3, QLatin1Char('0')));
    EXPECT_EQ(items[0].caption, QStringLiteral("files"));
    EXPECT_EQ(items[2].caption, QStringLiteral("scanned"));
    EXPECT_EQ(items[4].value, QString::number(count / 2) + QStringLiteral(" f/s"));

    // Once the gate opens, the walk finishes and the screen swaps the live view for the completed
    // one.
    gate.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == ScanViewModel::ScanState::completed; }));
    auto* done = qobject_cast<CompletedPhaseView*>(screen.presentationView());
    ASSERT_TRUE(done);
    const auto& final = done->statsBar()->figures()->items();
    ASSERT_EQ(final.size(), 5);
    const int64_t total = vm.scanResult()->totalFilesScanned;
    ASSERT_GE(total, 1000);
    // A total of 1100 reads "1.100" here.
    EXPECT_EQ(final[0].value, QString::number(total / 1000) + QLatin1Char('.') + QString::number(total % 1000).rightJustified(3, QLatin1Char('0')));
    EXPECT_EQ(final[2].value, QStringLiteral("1.07 MB"));
    EXPECT_EQ(final[2].caption, QStringLiteral("total"));
    EXPECT_EQ(final[4].symbol, QStringLiteral("clock"));
    EXPECT_EQ(final[4].value, vm.scanResult()->formattedDuration());
}

TEST(StatsBars, TheCompletedBarWithoutAResultShowsOnlyRescan)
{
    // A view model that has never scanned has no result.
    ScanViewModel vm;
    CompletedStatsBar bar(vm);
    bar.show();
    EXPECT_TRUE(bar.figures()->items().isEmpty());
    EXPECT_FALSE(bar.figures()->isVisible());
    EXPECT_TRUE(bar.rescanButton()->isVisible());
}

TEST(VolumeCard, DerivedValues)
{
    constexpr uint64_t GiB = 1024ull * 1024 * 1024;
    const struct {
        DiskInfo volume;
        QColor color;
        const char* symbol;
        const char* usage;
    } cases[] = {
        {volume("/", 500 * GiB, 125 * GiB), ColorPalette::accent(), "internaldrive.fill", "375 GB used of 500 GB \u2022 APFS"},
        {volume("/Volumes/A", 1000, 100), ColorPalette::warning(), "internaldrive.fill", "900 B used of 1000 B \u2022 APFS"},  // 0.9
        {volume("/Volumes/B", 1000, 99), ColorPalette::danger(), "internaldrive.fill", "901 B used of 1000 B \u2022 APFS"},
        {volume("/Volumes/C", 1000, 250), ColorPalette::accent(), "internaldrive.fill", "750 B used of 1000 B \u2022 APFS"},  // 0.75
        {volume("/Volumes/D", 0, 0), ColorPalette::accent(), "internaldrive.fill", "0 B used of 0 B \u2022 APFS"},
        {volume("/Volumes/E", 100, 500), ColorPalette::accent(), "internaldrive.fill", "0 B used of 100 B \u2022 APFS"},
        {volume("/Volumes/F", 100, 50, true, true), ColorPalette::accent(), "externaldrive.fill", "50 B used of 100 B \u2022 APFS"},
        {volume("/Volumes/G", 100, 50, false, false), ColorPalette::accent(), "externaldrive.fill", "50 B used of 100 B \u2022 APFS"},
    };
    for (const auto& c : cases) {
        const std::string& m = c.volume.mountPoint;
        EXPECT_EQ(VolumeCard::usageColor(c.volume), c.color) << m;
        EXPECT_EQ(VolumeCard::driveSymbol(c.volume), QString::fromLatin1(c.symbol)) << m;
        EXPECT_EQ(VolumeCard::usageText(c.volume), QString::fromUtf8(c.usage)) << m;
        // Only the mount point "/" counts as the startup volume.
        EXPECT_EQ(VolumeCard::isStartupVolume(c.volume), m == "/") << m;
    }
    EXPECT_DOUBLE_EQ(VolumeCard::usageFraction(cases[0].volume), 0.75);
}

TEST(VolumePicker, AnEmptyListShowsOnlyTheHeading)
{
    // The empty source is installed before the view model and picker are built.
    FixtureVolumes none;
    VolumeSource::setShared(&none);
    ScanViewModel vm;
    VolumePickerView picker(vm);
    picker.show();
    EXPECT_TRUE(picker.cards().empty());
}
