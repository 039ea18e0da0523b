/*
 * Tests the treemap layout. displayItems turns a folder's children into a largest-first list of at
 * most 40 entries, folding any overflow into one synthetic "Other" node, and computeTreemap and
 * squarify place that list as rectangles in a chart area. Separate static rules then decide each
 * tile's inset, whether it is drawn, its label kind and font size, its grow-in delay and progress,
 * which tile a point hits, and its palette colour.
 */
#include "foundation/ColorPalette.h"
#include "scanner/TreemapLayout.h"

#include <gtest/gtest.h>

namespace {
// Unlike the sunburst tests' helper, the folder's own size is always the sum of its children, so
// shares come out as plain ratios of the given sizes.
FileNode folderOf(const std::vector<uint64_t>& sizes)
{
    uint64_t total = 0;
    for (uint64_t s : sizes) total += s;
    FileNode folder = FileNode::create("f", "/f", true, total);
    for (size_t i = 0; i < sizes.size(); ++i) folder.addChild("c" + std::to_string(i), false, sizes[i]);
    return folder;
}

// Derived coordinates such as 12/7 are not exact in floating point, so each component is compared
// within 1e-9 instead of comparing the rectangles with ==.
void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}
}  // namespace

TEST(TreemapLayout, DisplayListFoldsPastForty)
{
    // Forty non-empty children fit exactly, so no "Other" entry appears and the last item is the
    // real c39.
    std::vector<uint64_t> forty(40, 10);
    forty.push_back(0);  // empty children never count
    auto items = TreemapLayout::displayItems(folderOf(forty));
    ASSERT_EQ(items.size(), 40u);
    EXPECT_EQ(items.back().colorIndex, 39);
    EXPECT_EQ(items.back().node.name(), "c39");

    // With 41 children, the first 39 keep their own slots and the fortieth slot folds c39 (10) and
    // c40 (7) into one node of 17 bytes, named after its two items.
    std::vector<uint64_t> fortyOne(41, 10);
    fortyOne[40] = 7;
    items = TreemapLayout::displayItems(folderOf(fortyOne));
    ASSERT_EQ(items.size(), 40u);
    const FileNode other = items.back().node;
    EXPECT_EQ(QString::fromUtf8(other.name()), QStringLiteral("Other (2 items)"));
    EXPECT_EQ(other.path(), "__other__");
    EXPECT_TRUE(other.isDirectory());
    EXPECT_TRUE(other.children().has_value());
    EXPECT_TRUE(other.children().empty());
    EXPECT_EQ(other.size(), 17u);
    EXPECT_FALSE(other.parent().has_value());
    EXPECT_EQ(items.back().colorIndex, 39);
    // Equal colours for indices 39 and 3 fit a palette that repeats every 12 entries (39 = 3 × 12
    // + 3), which the Palette test's 12 → 0 check also shows.
    EXPECT_EQ(TreemapLayout::blockColor(39), TreemapLayout::blockColor(3));
    // A new synthetic node every time the list is made.
    EXPECT_NE(TreemapLayout::displayItems(folderOf(fortyOne)).back().id, items.back().id);
}

// In a 300 × 200 chart, 60 of 100 takes 60% of the width (180) at full height. The remaining
// 120-wide strip splits 30 : 10 into heights 150 and 50. The largest child, c1, comes first.
TEST(TreemapLayout, SixtyThirtyTen)
{
    const auto items = TreemapLayout::displayItems(folderOf({30, 60, 10}));
    const auto rects = TreemapLayout::computeTreemap(items, QRectF(0, 0, 300, 200));
    ASSERT_EQ(rects.size(), 3u);
    expectRect(rects[0], QRectF(0, 0, 180, 200));
    expectRect(rects[1], QRectF(180, 0, 120, 150));
    expectRect(rects[2], QRectF(180, 150, 120, 50));
    EXPECT_EQ(items[0].node.name(), "c1");
}

TEST(TreemapLayout, SquarifyRows)
{
    // Total area 24 fills a 6 × 4 box. The two 6s form a column of width 3 along the short side. 4
    // and 3 fill a row of height 7/3 (widths 12/7 and 9/7), and 2, 2 and 1 fill the bottom row of
    // height 5/3 (widths 1.2, 1.2 and 0.6).
    const auto rects = TreemapLayout::squarify({6, 6, 4, 3, 2, 2, 1}, QRectF(0, 0, 6, 4));
    const QRectF expected[] = {{0, 0, 3, 2},           {0, 2, 3, 2},
                               {3, 0, 12.0 / 7, 7.0 / 3}, {3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3},
                               {3, 7.0 / 3, 1.2, 5.0 / 3}, {4.2, 7.0 / 3, 1.2, 5.0 / 3},
                               {5.4, 7.0 / 3, 0.6, 5.0 / 3}};
    ASSERT_EQ(rects.size(), 7u);
    for (size_t i = 0; i < 7; ++i) expectRect(rects[i], expected[i]);
}

TEST(TreemapLayout, MinimumShareAndEmptyCases)
{
    const auto items = TreemapLayout::displayItems(folderOf({999, 1}));
    const auto rects = TreemapLayout::computeTreemap(items, QRectF(0, 0, 100, 100));
    // In a 100 × 100 chart the 1-byte child would get 10 units of area, but it is raised to 80.
    // The total of 9990 + 80 = 10070 then exceeds 10000, so both areas shrink by 10000 / 10070. At
    // full height that leaves the small tile 0.7944 wide, too narrow to draw once inset.
    const double factor = 10000.0 / 10070.0;
    EXPECT_NEAR(rects[0].width() * rects[0].height(), 9990 * factor, 1e-6);
    EXPECT_NEAR(rects[1].width() * rects[1].height(), 80 * factor, 1e-6);
    EXPECT_NEAR(rects[1].width(), 0.7944, 1e-4);
    EXPECT_FALSE(TreemapLayout::isDrawn(TreemapLayout::insetRect(rects[1])));

    EXPECT_TRUE(TreemapLayout::computeTreemap({}, QRectF(0, 0, 100, 100)).empty());
    EXPECT_TRUE(TreemapLayout::displayItems(std::nullopt).empty());
    EXPECT_TRUE(TreemapLayout::displayItems(FileNode::create("x", "/x", false, 5)).empty());
    // A chart of no height places nothing.
    for (const QRectF& r : TreemapLayout::computeTreemap(items, QRectF(0, 0, 100, 0))) EXPECT_TRUE(r.isEmpty());
}

TEST(TreemapLayout, TileRules)
{
    // Font sizes step at inset areas just above 30000 (13), 12000 (11) and 5000 (10); anything
    // else gets 9. A full label needs a tile wider than 45 and taller than 25. A compact label
    // fits down to 22.5 × 12.5, and 22 wide gets none. Widths of 3 are not drawn, while 3.1 is.
    const struct {
        QRectF inset;
        bool drawn;
        double font;
        TreemapLayout::Label label;
    } cases[] = {
        {{0, 0, 200, 150}, true, 11, TreemapLayout::Label::full},   // exactly 30000: 11, not 13
        {{0, 0, 200, 150.1}, true, 13, TreemapLayout::Label::full},
        {{0, 0, 120, 100.1}, true, 11, TreemapLayout::Label::full},
        {{0, 0, 100, 50.1}, true, 10, TreemapLayout::Label::full},
        {{0, 0, 45, 30}, true, 9, TreemapLayout::Label::compact},   // not wider than 45
        {{0, 0, 46, 25}, true, 9, TreemapLayout::Label::compact},   // not taller than 25
        {{0, 0, 22.5, 12.5}, true, 9, TreemapLayout::Label::compact},
        {{0, 0, 22, 40}, true, 9, TreemapLayout::Label::none},
        {{0, 0, 3, 40}, false, 9, TreemapLayout::Label::none},
        {{0, 0, 3.1, 3.1}, true, 9, TreemapLayout::Label::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TreemapLayout::isDrawn(c.inset), c.drawn) << c.inset.width() << "x" << c.inset.height();
        EXPECT_EQ(TreemapLayout::labelFontSize(c.inset), c.font) << c.inset.width() << "x" << c.inset.height();
        EXPECT_EQ(TreemapLayout::label(c.inset), c.label) << c.inset.width() << "x" << c.inset.height();
    }
    // The inset trims 1.5 from every side, so 100 × 50 at (10, 10) becomes 97 × 47 at (11.5,
    // 11.5).
    expectRect(TreemapLayout::insetRect(QRectF(10, 10, 100, 50)), QRectF(11.5, 11.5, 97, 47));
}

TEST(TreemapLayout, GrowInTiming)
{
    // The delay grows by 0.03 per tile index and caps at 0.6 from index 20 on.
    EXPECT_DOUBLE_EQ(TreemapLayout::tileDelay(0), 0.0);
    EXPECT_DOUBLE_EQ(TreemapLayout::tileDelay(10), 0.3);
    EXPECT_DOUBLE_EQ(TreemapLayout::tileDelay(20), 0.6);
    EXPECT_DOUBLE_EQ(TreemapLayout::tileDelay(39), 0.6);
    // The progress figures fit (t − delay) / (1 − delay), floored at 0. At t = 0.8 with a delay of
    // 0.6, that gives 0.2 / 0.4 = 0.5.
    EXPECT_DOUBLE_EQ(TreemapLayout::tileProgress(0.5, 0), 0.5);
    EXPECT_DOUBLE_EQ(TreemapLayout::tileProgress(0.5, 20), 0.0);
    EXPECT_NEAR(TreemapLayout::tileProgress(0.8, 20), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(TreemapLayout::tileProgress(1.0, 39), 1.0);
}

TEST(TreemapLayout, HitTestEdgesAndSmallTiles)
{
    // Hits are tested against inset rectangles, with left and top edges inclusive and right and
    // bottom edges exclusive. A tile whose inset is 2.5 wide is hittable though not drawn, while a
    // 1.9-wide inset is not hittable.
    const std::vector<QRectF> rects = {
        {0, 0, 100, 100},  // inset 1.5…98.5
        {100, 0, 5.5, 100},  // inset 2.5 wide: not drawn, still hittable
        {105.5, 0, 4.9, 100},  // inset 1.9 wide: not hittable
    };
    const struct {
        QPointF point;
        std::optional<size_t> expected;
    } cases[] = {
        {{1.5, 1.5}, 0},              // left and top edges inside
        {{98.5, 50}, std::nullopt},   // right edge outside
        {{50, 98.5}, std::nullopt},   // bottom edge outside
        {{98.49, 98.49}, 0},
        {{100.5, 50}, std::nullopt},  // the 3-point gap
        {{102, 50}, 1},
        {{108, 50}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TreemapLayout::hitTest(rects, c.point), c.expected) << c.point.x() << "," << c.point.y();
    EXPECT_FALSE(TreemapLayout::isDrawn(TreemapLayout::insetRect(rects[1])));
}

TEST(TreemapLayout, Palette)
{
    // Tile 10 sits at hue 0.02, so the hues wrap around the colour wheel within the 12-colour
    // cycle, and every block is fully opaque.
    EXPECT_EQ(TreemapLayout::blockColor(0).rgb(), ColorPalette::fromHsb(0.55, 0.65, 0.75).rgb());
    EXPECT_EQ(TreemapLayout::blockColor(10).rgb(), ColorPalette::fromHsb(0.02, 0.65, 0.8).rgb());
    EXPECT_EQ(TreemapLayout::blockColor(12), TreemapLayout::blockColor(0));
    EXPECT_DOUBLE_EQ(TreemapLayout::blockColor(5).alphaF(), 1.0);
}
