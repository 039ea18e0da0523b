// Both charts on the real view model: hover and clicks written into it, the reveal restarting on a
// new focus, the treemap's "Other" tile, and the sunburst's cached picture.
#include "ScannerTestSupport.h"

#include "scan/ScanViewModel.h"
#include "scanner/SunburstChart.h"
#include "scanner/TreemapView.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// r: docs (600: two files), movie.mov (400).
struct SmallTree {
    FileNode root = FileNode::create("r", "/data/r", true, 0);
    FileNode docs = addFolder(root, "docs", {500, 100});
    FileNode movie = root.addChild("movie.mov", false, 400);
    SmallTree() { root.recalculateSize(); }
};
}  // namespace

TEST(SunburstChart, PointerAndClicksReachTheViewModel)
{
    AnimationsOff still;
    ScanViewModel vm;
    SmallTree t;
    vm.drillDown(t.root);
    SunburstChart chart(vm);
    chart.resize(500, 500);
    chart.show();
    ASSERT_EQ(chart.segments().size(), 2u);
    EXPECT_EQ(chart.segments()[0].node, t.docs);

    pointAt(&chart, chart.pointOnSegment(1));
    EXPECT_EQ(vm.hoveredNode(), t.movie);
    EXPECT_EQ(vm.selectedNode(), t.movie);
    pointAt(&chart, QPointF(250, 250));  // the hole: hover cleared, selection kept
    EXPECT_FALSE(vm.hoveredNode());
    EXPECT_EQ(vm.selectedNode(), t.movie);
    pointAt(&chart, chart.pointOnSegment(0));
    EXPECT_EQ(vm.hoveredNode(), t.docs);
    leave(&chart);
    EXPECT_FALSE(vm.hoveredNode());
    EXPECT_EQ(vm.selectedNode(), t.docs);

    vm.setSelectedNode(std::nullopt);
    clickAt(&chart, chart.pointOnSegment(1));
    EXPECT_EQ(vm.selectedNode(), t.movie);
    EXPECT_EQ(vm.focusedNode(), t.root);
    clickAt(&chart, chart.pointOnSegment(0));
    EXPECT_EQ(vm.focusedNode(), t.docs);
    EXPECT_FALSE(vm.selectedNode());
    ASSERT_EQ(chart.segments().size(), 2u);
    EXPECT_EQ(std::string(chart.segments()[0].node.name()), "f0");

    // The centre button goes up; it is there because docs is not the root.
    const QRectF up = chart.centerButtonRect();
    ASSERT_FALSE(up.isEmpty());
    clickAt(&chart, up.center());
    EXPECT_EQ(vm.focusedNode(), t.root);
}

TEST(SunburstChart, NothingFocusedDrawsOnlyTheBackground)
{
    AnimationsOff still;
    ScanViewModel vm;
    SunburstChart chart(vm);
    chart.resize(300, 300);
    chart.show();
    EXPECT_TRUE(chart.segments().empty());
    EXPECT_TRUE(chart.centerButtonRect().isEmpty());
    const QImage picture = chart.grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2).rgb(), QColor::fromRgbF(0.06f, 0.06f, 0.10f).rgb());
    clickAt(&chart, QPointF(150, 60));
    EXPECT_FALSE(vm.focusedNode());
}

TEST(SunburstChart, TheRevealRestartsWhenTheFocusMoves)
{
    ScanViewModel vm;
    SmallTree t;
    vm.drillDown(t.root);
    SunburstChart sunburst(vm);
    TreemapView treemap(vm);
    for (QWidget* chart : std::initializer_list<QWidget*>{&sunburst, &treemap}) chart->resize(400, 400);
    // Before it is shown nothing is drawn and nothing can be hit.
    EXPECT_TRUE(sunburst.ringReveal().empty());
    const SunburstSegmentData& first = sunburst.segments()[0];
    const double middle = (first.startAngle + first.sweepAngle / 2.0) * M_PI / 180.0;
    pointAt(&sunburst, QPointF(200 + 100 * std::cos(middle), 200 + 100 * std::sin(middle)));
    EXPECT_FALSE(vm.hoveredNode());
    {
        AnimationsOff still;
        sunburst.show();
        treemap.show();
    }
    EXPECT_EQ(sunburst.ringReveal(), std::vector<double>{1.0});
    EXPECT_EQ(sunburst.revealProgress(), 1.0);
    EXPECT_EQ(treemap.animationProgress(), 1.0);

    // Hover and selection changes leave it; a new focus starts it over.
    vm.setHoveredNode(t.docs);
    vm.setSelectedNode(t.docs);
    EXPECT_EQ(sunburst.ringProgress(0), 1.0);
    vm.drillDown(t.docs);
    EXPECT_EQ(sunburst.ringProgress(0), 0.0);
    EXPECT_EQ(sunburst.revealProgress(), 0.0);
    EXPECT_EQ(treemap.animationProgress(), 0.0);
}

TEST(SunburstChart, ThePictureIsReusedUntilTheSegmentsChange)
{
    AnimationsOff still;
    ScanViewModel vm;
    SmallTree t;
    vm.drillDown(t.root);
    SunburstChart chart(vm);
    chart.resize(400, 400);
    chart.show();
    chart.grab();
    EXPECT_TRUE(chart.lastPaint().redrewPicture);
    chart.grab();
    EXPECT_FALSE(chart.lastPaint().redrewPicture);
    EXPECT_EQ(chart.lastPaint().painted, 0u);
    // A hovered segment nothing overlaps is laid over the picture, which is drawn once without it.
    vm.setHoveredNode(t.movie);
    chart.grab();
    EXPECT_TRUE(chart.lastPaint().redrewPicture);
    EXPECT_EQ(chart.lastPaint().painted, 2u);
    chart.grab();
    EXPECT_FALSE(chart.lastPaint().redrewPicture);
    EXPECT_EQ(chart.lastPaint().painted, 1u);  // the hovered one, over the picture
    // A report tick lays out and paints again.
    emit vm.progressChanged();
    chart.grab();
    EXPECT_TRUE(chart.lastPaint().redrewPicture);
}

TEST(TreemapView, PointerAndClicksReachTheViewModel)
{
    AnimationsOff still;
    ScanViewModel vm;
    FileNode root = FileNode::create("r", "/data/r", true, 0);
    FileNode docs = addFolder(root, "docs", {5000});
    FileNode movie = root.addChild("movie.mov", false, 3000);
    for (int i = 0; i < 40; ++i) root.addChild("small" + std::to_string(i), false, 10);  // 42 children: "Other (3 items)"
    root.recalculateSize();
    vm.drillDown(root);
    TreemapView chart(vm);
    chart.resize(600, 400);
    chart.show();
    const auto& items = chart.displayItems();
    ASSERT_EQ(items.size(), 40u);
    EXPECT_EQ(QString::fromUtf8(items.back().node.name()), QStringLiteral("Other (3 items)"));
    const auto& rects = chart.layoutRects();

    pointAt(&chart, rects[1].center());
    EXPECT_EQ(vm.hoveredNode(), movie);
    EXPECT_EQ(vm.selectedNode(), movie);
    // The 3-point gap between two tiles: hover cleared, selection kept.
    const QPointF gap = rects[0].right() < rects[1].left() + 0.1 ? QPointF(rects[0].right(), rects[0].center().y())
                                                                  : QPointF(rects[0].center().x(), rects[0].bottom());
    pointAt(&chart, gap);
    EXPECT_FALSE(vm.hoveredNode());
    EXPECT_EQ(vm.selectedNode(), movie);

    // "Other": hovering makes the synthetic node hovered and selected; a click does nothing.
    pointAt(&chart, rects.back().center());
    ASSERT_TRUE(vm.hoveredNode());
    EXPECT_EQ(vm.hoveredNode()->path(), "__other__");
    EXPECT_EQ(vm.selectedNode(), vm.hoveredNode());
    clickAt(&chart, rects.back().center());
    EXPECT_EQ(vm.focusedNode(), root);

    clickAt(&chart, rects[1].center());
    EXPECT_EQ(vm.selectedNode(), movie);
    EXPECT_EQ(vm.focusedNode(), root);
    clickAt(&chart, rects[0].center());
    EXPECT_EQ(vm.focusedNode(), docs);
    EXPECT_FALSE(vm.selectedNode());
    leave(&chart);
    EXPECT_FALSE(vm.hoveredNode());
}

// A ring of many segments is painted on a worker: the frame after a drill-down does not wait for
// it, and until it arrives the chart shows no ring rather than the previous folder's.
TEST(SunburstChart, ALargeRingIsPaintedOffTheMainThread)
{
    ScanViewModel vm;
    FileNode root = FileNode::create("r", "/data/r", true, 0);
    FileNode first = addFolder(root, "first", std::vector<uint64_t>(1000, 7));
    FileNode second = addFolder(root, "second", std::vector<uint64_t>(1000, 9));
    root.recalculateSize();
    vm.drillDown(first);
    SunburstChart chart(vm);
    chart.resize(500, 500);
    chart.show();
    chart.grab();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return chart.pictureIsCurrent(); }));

    vm.drillDown(second);
    chart.seekReveal(10);  // the reveal at its end: a picture would show at full strength
    const QImage frame = chart.grab().toImage();
    if (!chart.pictureIsCurrent()) {
        const QPoint onRing = (chart.pointOnSegment(0) * frame.devicePixelRatio()).toPoint();
        EXPECT_EQ(frame.pixelColor(onRing).rgb(), QColor::fromRgbF(0.06f, 0.06f, 0.10f).rgb());
    }
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return chart.pictureIsCurrent(); }));
    const QImage painted = chart.grab().toImage();
    const QPoint onRing = (chart.pointOnSegment(0) * painted.devicePixelRatio()).toPoint();
    EXPECT_NE(painted.pixelColor(onRing).rgb(), QColor::fromRgbF(0.06f, 0.06f, 0.10f).rgb());
}
