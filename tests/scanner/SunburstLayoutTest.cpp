#include "foundation/ColorPalette.h"
#include "scanner/SunburstLayout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {
// A folder of `sizes` (files named c0, c1, ...) whose own size is `folderSize`.
FileNode folderOf(const std::vector<uint64_t>& sizes, uint64_t folderSize)
{
    FileNode folder = FileNode::create("f", "/f", true, folderSize);
    for (size_t i = 0; i < sizes.size(); ++i) folder.addChild("c" + std::to_string(i), false, sizes[i]);
    return folder;
}

const SunburstLayout kScreen({0, 60, 120, 0.8});
}  // namespace

TEST(SunburstLayout, NothingToLayOut)
{
    EXPECT_TRUE(kScreen.buildSegments(std::nullopt).empty());
    EXPECT_TRUE(kScreen.buildSegments(FileNode::create("a", "/a", false, 10)).empty());
    EXPECT_TRUE(kScreen.buildSegments(FileNode::create("e", "/e", true, 0)).empty());
    EXPECT_TRUE(kScreen.buildSegments(folderOf({0, 0, 0}, 0)).empty());
}

TEST(SunburstLayout, TenEqualChildren)
{
    const auto segments = kScreen.buildSegments(folderOf(std::vector<uint64_t>(10, 100), 1000));
    ASSERT_EQ(segments.size(), 10u);
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_NEAR(segments[i].sweepAngle, 35.2, 1e-9);
        EXPECT_NEAR(segments[i].startAngle, -90.0 + 36.0 * double(i), 1e-9);
        EXPECT_EQ(segments[i].colorIndex, int(i));
        EXPECT_EQ(segments[i].depth, 0);
        EXPECT_EQ(segments[i].id, segments[i].node.id());
    }
}

TEST(SunburstLayout, OrderIsLargestFirstStableWithoutEmptyChildren)
{
    FileNode folder = folderOf({5, 9, 0, 5, 9}, 28);
    const auto segments = kScreen.buildSegments(folder);
    std::vector<std::string> names;
    for (const auto& s : segments) names.emplace_back(s.node.name());
    EXPECT_EQ(names, (std::vector<std::string>{"c1", "c4", "c0", "c3"}));
}

TEST(SunburstLayout, MinimumSweepAndCommonRescale)
{
    // 1 byte of 1000 would get 0.3516 degrees; it gets 2, and the total (about 353.6) exceeds the
    // 352.8 available, so every sweep shrinks by the same factor.
    const auto segments = kScreen.buildSegments(folderOf({999, 1}, 1000));
    ASSERT_EQ(segments.size(), 2u);
    const double available = 360.0 - 1.6;
    const double big = available * 0.999;
    const double factor = available / (big + 2.0);
    EXPECT_NEAR(segments[0].sweepAngle, big * factor, 1e-9);
    EXPECT_NEAR(segments[1].sweepAngle, 2.0 * factor, 1e-9);
    EXPECT_LT(segments[1].sweepAngle, 2.0);
    EXPECT_NEAR(segments[0].sweepAngle + segments[1].sweepAngle, available, 1e-9);
}

TEST(SunburstLayout, SizesBeyondTheFolderFillTheAvailableSweep)
{
    for (uint64_t folderSize : {uint64_t(100), uint64_t(0)}) {
        const auto segments = kScreen.buildSegments(folderOf({300, 100}, folderSize));
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_NEAR(segments[0].sweepAngle + segments[1].sweepAngle, 358.4, 1e-9) << folderSize;
        EXPECT_NEAR(segments[0].sweepAngle / segments[1].sweepAngle, 3.0, 1e-9);
    }
}

TEST(SunburstLayout, NothingAvailableKeepsTwoDegreesAndWraps)
{
    const auto segments = kScreen.buildSegments(folderOf(std::vector<uint64_t>(450, 1), 450));
    ASSERT_EQ(segments.size(), 450u);
    for (const auto& s : segments) EXPECT_DOUBLE_EQ(s.sweepAngle, 2.0);
    EXPECT_NEAR(segments.back().startAngle, -90.0 + 449 * 2.8, 1e-6);
    EXPECT_EQ(segments.back().colorIndex, 449);
}

TEST(SunburstLayout, DeeperRingsFollowTheirParent)
{
    FileNode root = FileNode::create("r", "/r", true, 100);
    FileNode a = root.addChild("a", true, 60);
    root.addChild("b", false, 40);
    a.addChild("a1", false, 45);
    a.addChild("a2", false, 15);
    const SunburstLayout deep({2, 60, 120, 0.8});
    const auto segments = deep.buildSegments(root);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0].node.name(), "a");
    EXPECT_EQ(segments[1].node.name(), "a1");
    EXPECT_EQ(segments[2].node.name(), "a2");
    EXPECT_EQ(segments[3].node.name(), "b");
    EXPECT_EQ(segments[1].depth, 1);
    EXPECT_DOUBLE_EQ(segments[1].startAngle, segments[0].startAngle);
    // Children's colour index continues from the parent's.
    EXPECT_EQ(segments[1].colorIndex, 0);
    EXPECT_EQ(segments[2].colorIndex, 1);
    EXPECT_EQ(segments[3].colorIndex, 1);
    // The parent's sweep, less two gaps, shared 3 : 1.
    const double inner = segments[0].sweepAngle - 1.6;
    EXPECT_NEAR(segments[1].sweepAngle, inner * 0.75, 1e-9);
    // The screen's depth 0 lays out no deeper ring.
    EXPECT_EQ(kScreen.buildSegments(root).size(), 2u);
}

TEST(SunburstLayout, PaletteWrapAndDepthFade)
{
    EXPECT_EQ(SunburstLayout::segmentColor(12, 0), SunburstLayout::segmentColor(0, 0));
    EXPECT_EQ(SunburstLayout::segmentColor(0, 0).rgb(), ColorPalette::fromHsb(0.38, 0.7, 0.8).rgb());
    EXPECT_EQ(SunburstLayout::segmentColor(11, 0).rgb(), ColorPalette::fromHsb(0.02, 0.7, 0.85).rgb());
    const struct {
        int depth;
        double opacity;
    } fades[] = {{0, 1.0}, {1, 0.92}, {6, 0.52}, {7, 0.5}, {20, 0.5}};
    for (const auto& f : fades) EXPECT_NEAR(SunburstLayout::segmentColor(3, f.depth).alphaF(), f.opacity, 1e-3) << f.depth;
}

TEST(SunburstLayout, GeometryAndRadii)
{
    const auto g = SunburstLayout::geometry(QSizeF(400, 300));
    EXPECT_EQ(g.center, QPointF(200, 150));
    EXPECT_DOUBLE_EQ(g.maxRadius, 140.0);
    EXPECT_DOUBLE_EQ(kScreen.radii(0, 140).inner, 60);
    EXPECT_DOUBLE_EQ(kScreen.radii(0, 140).outer, 140);
    EXPECT_DOUBLE_EQ(kScreen.radii(0, 500).outer, 179);
    EXPECT_DOUBLE_EQ(kScreen.radii(1, 500).inner, 180);
}

TEST(SunburstLayout, HitTestBoundsAreInclusive)
{
    // Four quarters without gaps: 0 from −90 to 0, 1 from 0 to 90, 2 to 180, 3 to 270.
    const SunburstLayout layout({0, 60, 120, 0.0});
    const auto segments = layout.buildSegments(folderOf({1, 1, 1, 1}, 4));
    const auto g = SunburstLayout::geometry(QSizeF(500, 500));  // centre (250, 250), radii 60…179
    const std::vector<double> revealed{1.0};
    const struct {
        QPointF point;
        std::optional<size_t> expected;
    } cases[] = {
        {{250, 190}, 0},              // −90 exactly, on the inner radius
        {{250 + 179, 250}, 1},        // 0 exactly ends 0 and starts 1: the last match wins
        {{250, 250 + 179}, 2},        // 90 exactly
        {{250 - 100, 250}, 3},        // 180 exactly
        {{250, 250 + 59.5}, std::nullopt},  // the hole
        {{250, 250 + 179.5}, std::nullopt}, // beyond the outer radius
        {{250 + 100, 250 - 100}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(layout.hitTest(segments, c.point, g, revealed), c.expected) << c.point.x() << "," << c.point.y();
    // Before the reveal nothing is hit; half way only the first half of each sweep is.
    const QPointF early(250 + 100 * std::cos(-80 * M_PI / 180), 250 + 100 * std::sin(-80 * M_PI / 180));
    const QPointF late(250 + 100 * std::cos(-30 * M_PI / 180), 250 + 100 * std::sin(-30 * M_PI / 180));
    EXPECT_EQ(layout.hitTest(segments, early, g, {}), std::nullopt);
    EXPECT_EQ(layout.hitTest(segments, early, g, {0.5}), 0u);
    EXPECT_EQ(layout.hitTest(segments, late, g, {0.5}), std::nullopt);
    EXPECT_EQ(layout.hitTest(segments, late, g, {1.0}), 0u);
}

TEST(SunburstLayout, HitTestMissesTheGaps)
{
    const auto segments = kScreen.buildSegments(folderOf(std::vector<uint64_t>(10, 100), 1000));
    const auto g = SunburstLayout::geometry(QSizeF(500, 500));
    auto at = [](double degrees) {
        return QPointF(250 + 100 * std::cos(degrees * M_PI / 180.0), 250 + 100 * std::sin(degrees * M_PI / 180.0));
    };
    EXPECT_EQ(kScreen.hitTest(segments, at(-70), g, {1.0}), 0u);
    EXPECT_EQ(kScreen.hitTest(segments, at(-54.4), g, {1.0}), std::nullopt);  // 0 ends at −54.8, 1 starts at −54
    EXPECT_EQ(kScreen.hitTest(segments, at(254), g, {1.0}), 9u);
    EXPECT_EQ(kScreen.hitTest(segments, at(269.6), g, {1.0}), std::nullopt);  // 9 ends at 269.2
}

TEST(SunburstLayout, HitTestOnAWrappedRingFindsTheTopmostSegment)
{
    // 1000 children: every sweep is 2 degrees, each segment starts 2.8 later, the ring wraps
    // nearly eight times; the last segment drawn over an angle is the one hit.
    const auto segments = kScreen.buildSegments(folderOf(std::vector<uint64_t>(1000, 1), 1000));
    const auto g = SunburstLayout::geometry(QSizeF(500, 500));
    const size_t last = segments.size() - 1;
    const double mid = segments[last].startAngle + 1.0;  // far past 270
    const double rad = mid * M_PI / 180.0;
    const QPointF p(250 + 100 * std::cos(rad), 250 + 100 * std::sin(rad));
    EXPECT_EQ(kScreen.hitTest(segments, p, g, {1.0}), last);
    // Just past a segment's start on the first turn, which later turns cover nowhere near.
    const auto first = kScreen.hitTest(segments, QPointF(250 + 100 * std::cos(-89.5 * M_PI / 180), 250 + 100 * std::sin(-89.5 * M_PI / 180)), g, {1.0});
    ASSERT_TRUE(first.has_value());
    EXPECT_GT(*first, 0u);
    const double lifted = -89.5 + 360.0 * std::ceil((segments[*first].startAngle + 89.5) / 360.0);
    EXPECT_LE(segments[*first].startAngle, lifted);
    EXPECT_LE(lifted, segments[*first].startAngle + 2.0);
}

TEST(SunburstLayout, HitTestOnRingsPastTwoTurnsLandsOnTheDrawnSegment)
{
    // From about 540 children on, the later segments start past the ring's second turn; whichever
    // segment is drawn last over an angle is the one a click there hits.
    for (const size_t children : {size_t(600), size_t(1000)}) {
        SCOPED_TRACE(children);
        const auto segments = kScreen.buildSegments(folderOf(std::vector<uint64_t>(children, 1), children));
        ASSERT_EQ(segments.size(), children);
        const auto g = SunburstLayout::geometry(QSizeF(500, 500));
        int pastTwoTurns = 0;
        // Never on a segment's edge: the edges lie on multiples of 0.4 degrees from -90.
        for (double theta = -90 + 0.13; theta < 270; theta += 0.25) {
            std::optional<size_t> drawn;
            for (size_t i = 0; i < segments.size(); ++i)
                for (int turn = 0; turn < 12; ++turn) {
                    const double a = theta + 360.0 * turn;
                    if (segments[i].startAngle <= a && a <= segments[i].startAngle + segments[i].sweepAngle) drawn = i;
                }
            if (drawn && segments[*drawn].startAngle > 270 + 360) ++pastTwoTurns;
            const double rad = theta * M_PI / 180.0;
            const QPointF p(250 + 100 * std::cos(rad), 250 + 100 * std::sin(rad));
            ASSERT_EQ(kScreen.hitTest(segments, p, g, {1.0}), drawn) << theta;
        }
        EXPECT_GT(pastTwoTurns, 0);
    }
}
