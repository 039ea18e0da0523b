// The whole road: the main window's scanner module, a volume card, a real scan of a generated
// folder through the real view model and scanner, and the results.
#include "ScannerTestSupport.h"
#include "support/ScanFixtures.h"

#include "scan/ScanViewModel.h"
#include "scanner/ChartToolbar.h"
#include "scanner/CompletedPhaseView.h"
#include "scanner/FolderRowList.h"
#include "scanner/LiveFolderTree.h"
#include "scanner/ScanStatusIndicator.h"
#include "scanner/ScannerContentView.h"
#include "scanner/SunburstChart.h"
#include "scanner/TreemapView.h"
#include "scanner/VolumeCard.h"
#include "scanner/VolumePickerView.h"
#include "scanner/StatsBarStyle.h"
#include "shell/MainView.h"
#include "shell/WindowConfigurator.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(ScannerEndToEnd, AGeneratedFolderScannedFromThePicker)
{
    const std::string root = makeTree(TestEnvironment::scratch("disk"), {
        {"Photos/a.jpg", 40000}, {"Photos/b.jpg", 30000}, {"Mail/inbox", 90000}, {"Code/main.cpp", 2000},
        {"Code/lib/util.cpp", 1000}, {"notes.txt", 500}, {"empty.txt", 0},
    });
    FixtureVolumes volumes;
    volumes.put(root, "Disk", 100 * kGB, 40 * kGB);
    VolumeSource::setShared(&volumes);

    MainView main;
    main.resize(1200, 750);
    main.show();
    main.setAppMode(AppMode::scanner);
    auto* screen = qobject_cast<ScannerContentView*>(main.currentScreen());
    ASSERT_TRUE(screen);
    auto* picker = qobject_cast<VolumePickerView*>(screen->presentationView());
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->cards().size(), 1u);
    QTest::mouseClick(picker->cards()[0], Qt::LeftButton);

    ScanViewModel& vm = main.viewModel();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return vm.scanState() == ScanViewModel::ScanState::completed; }));
    QCoreApplication::processEvents();
    auto* done = qobject_cast<CompletedPhaseView*>(screen->presentationView());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->completionMark()->text(), QStringLiteral("Completed"));

    // Under the window's title strip: the chart column's and the folder list's own backgrounds;
    // the toolbar and the list's header start below it.
    const int band = WindowConfigurator::kTitleStripHeight;
    EXPECT_EQ(done->toolbar()->mapTo(screen, QPoint()).y(), band);
    EXPECT_EQ(done->folderTree()->mapTo(screen, QPoint()).y(), band);
    const QImage picture = screen->grab().toImage();
    EXPECT_EQ(picture.pixelColor(done->toolbar()->mapTo(screen, QPoint(20, 0)).x(), band / 2).rgb(),
              QColor::fromRgbF(0.06f, 0.06f, 0.10f).rgb());
    EXPECT_EQ(picture.pixelColor(done->folderTree()->mapTo(screen, QPoint(20, 0)).x(), band / 2).rgb(),
              StatsBarStyle::background().rgb());

    // Largest first, empty files left out, in the list and both charts.
    std::vector<std::string> rows;
    for (const FolderTreeRow& row : done->folderTree()->list()->rows()) rows.emplace_back(row.node().name());
    EXPECT_EQ(rows, (std::vector<std::string>{"Mail", "Photos", "Code", "notes.txt"}));
    EXPECT_EQ(done->folderTree()->sizeText(), QStringLiteral("160 KB"));
    auto* sunburst = qobject_cast<SunburstChart*>(done->chart());
    ASSERT_TRUE(sunburst);
    ASSERT_EQ(sunburst->segments().size(), 4u);
    EXPECT_EQ(std::string(sunburst->segments()[0].node.name()), "Mail");
    done->setShowsSunburst(false);
    auto* treemap = qobject_cast<TreemapView*>(done->chart());
    ASSERT_TRUE(treemap);
    EXPECT_EQ(std::string(treemap->displayItems()[0].node.name()), "Mail");

    // Into the biggest folder and back, from the list.
    QWidget* list = done->folderTree()->list()->viewport();
    clickAt(list, done->folderTree()->list()->rowRect(1).center());
    EXPECT_EQ(std::string(vm.focusedNode()->name()), "Photos");
    EXPECT_EQ(done->folderTree()->list()->rows().size(), 2u);
    QTest::mouseClick(done->folderTree()->upButton(), Qt::LeftButton);
    EXPECT_EQ(vm.focusedNode(), vm.rootNode());
}
