// The category row and the item row: what they show for a category's state, where clicks land, the
// size bar's width, the item menu and the reveal.
#include "CleanerScreenFixtures.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/SystemColors.h"
#include "smartclean/CleanerCategoryRow.h"
#include "smartclean/CleanerItemRow.h"
#include "support/RecordingRevealer.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace CleanerScreenTest;

namespace {
// These count the calls to the row's tap and toggle callbacks.
struct Counts {
    int taps = 0, toggles = 0;
};

// The callbacks hold counts by reference, so the row must not outlive the Counts it was given.
std::unique_ptr<CleanerCategoryRow> rowFor(const CleanerCategoryPtr& c, Counts& counts, bool chosen = false)
{
    auto row = std::make_unique<CleanerCategoryRow>(c, chosen, [&counts] { ++counts.taps; }, [&counts] { ++counts.toggles; });
    row->resize(256, row->sizeHint().height());
    return row;
}

// This returns the first type in allCases order with that risk level, or applicationCaches if no
// type has it.
Type firstOfRisk(CleanerCategory::RiskLevel level)
{
    for (Type t : CleanerCategory::allCases())
        if (CleanerCategory::riskLevel(t) == level) return t;
    return Type::applicationCaches;
}
}  // namespace

TEST(CleanerCategoryRow, ShowsScanningUntilTheScannerEndsThenItsSizeAndBadge)
{
    Counts counts;
    const auto c = category(Type::trash);
    c->setScanning(true);
    auto row = rowFor(c, counts);
    // While the category is scanning, the row shows no badge and the badge area has no tooltip.
    EXPECT_FALSE(row->showsBadge());
    EXPECT_TRUE(row->toolTipAt(row->badgeRect().center()).isEmpty());

    c->setItems({item("a", 3000), item("b", 2000)});
    c->setScanning(false);
    EXPECT_TRUE(row->showsBadge());
    // The items add up to 5000 bytes, and 5000 / 1024 is about 4.88.
    EXPECT_EQ(row->sizeText(), QStringLiteral("4.88 KB"));
}

TEST(CleanerCategoryRow, SizeTurnsToWarningAboveOneGiB)
{
    const struct {
        uint64_t size;
        QColor color;
    } cases[] = {
        {1073741824, ColorPalette::subtleText()},
        {1073741825, ColorPalette::warning()},
    };
    for (const auto& c : cases) {
        Counts counts;
        auto row = rowFor(category(Type::trash, {item("big", c.size)}), counts);
        EXPECT_EQ(row->sizeColor(), c.color) << c.size;
    }
}

TEST(CleanerCategoryRow, CheckMarkFollowsTheCategorysOwnFlagNotItsItems)
{
    Counts counts;
    // Both items are selected, yet the check mark stays off until the category's own flag is set.
    const auto c = category(Type::trash, {item("a", 1, true), item("b", 1, true)});
    auto row = rowFor(c, counts);
    EXPECT_FALSE(row->showsCheckmark());
    c->setSelected(true);
    EXPECT_TRUE(row->showsCheckmark());
}

TEST(CleanerCategoryRow, ChosenFillWinsOverHover)
{
    const QColor color = CleanerCategory::iconColor(Type::trash);
    const struct {
        // Hover alone gives a faint white fill with no outline. A chosen row uses the category's
        // icon colour, and hover changes nothing.
        bool chosen, hovered;
        QColor fill, outline;
    } cases[] = {
        {false, false, Qt::transparent, Qt::transparent},
        {false, true, SystemColors::opacity(Qt::white, 0.04), Qt::transparent},
        {true, false, SystemColors::opacity(color, 0.08), SystemColors::opacity(color, 0.25)},
        {true, true, SystemColors::opacity(color, 0.08), SystemColors::opacity(color, 0.25)},
    };
    for (const auto& c : cases) {
        Counts counts;
        auto row = rowFor(category(Type::trash, {item("a", 1)}), counts, c.chosen);
        row->setHovered(c.hovered);
        EXPECT_EQ(row->fillColor(), c.fill) << c.chosen << c.hovered;
        EXPECT_EQ(row->outlineColor(), c.outline) << c.chosen << c.hovered;
    }
}

TEST(CleanerCategoryRow, BadgeTooltipIsLabelDashExplanation)
{
    Counts counts;
    auto row = rowFor(category(firstOfRisk(CleanerCategory::RiskLevel::moderate), {item("a", 1)}), counts);
    EXPECT_EQ(row->toolTipAt(row->badgeRect().center()), QStringLiteral("Review — Review before deleting, some files may be useful"));
    // Away from the badge, the row has no tooltip.
    EXPECT_TRUE(row->toolTipAt(QPointF(row->width() / 2.0, 2)).isEmpty());
}

TEST(CleanerCategoryRow, CheckMarkClickReachesOnlyOnToggle)
{
    Counts counts;
    auto row = rowFor(category(Type::trash, {item("a", 1)}), counts);
    row->show();
    // Clicking the check mark calls only the toggle callback. Clicks in the middle of the row and
    // on the badge each count as a tap.
    QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->checkmarkRect().center().toPoint());
    EXPECT_EQ(counts.toggles, 1);
    EXPECT_EQ(counts.taps, 0);
    QTest::mouseClick(row.get(), Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->badgeRect().center().toPoint());
    EXPECT_EQ(counts.toggles, 1);
    EXPECT_EQ(counts.taps, 2);
}

TEST(CleanerItemRow, BarGrowsFromTheRightAndIsNeverNarrowerThanTwo)
{
    // The bar is 80 wide when size equals maxSize (500 of 1000 gives 40). It is never narrower
    // than 2, including when maxSize is 0, and it stays aligned to the bar's right edge.
    const struct {
        uint64_t size, maxSize;
        double width;
    } cases[] = {
        {0, 1000, 2}, {500, 1000, 40}, {1000, 1000, 80}, {500, 0, 2}, {0, 0, 2},
    };
    for (const auto& c : cases) {
        CleanerItemRow row(item("a", c.size), Qt::red, c.maxSize, {});
        row.resize(600, static_cast<int>(CleanerItemRow::height()));
        EXPECT_DOUBLE_EQ(row.fillRect().width(), c.width) << c.size << "/" << c.maxSize;
        EXPECT_DOUBLE_EQ(row.fillRect().right(), row.barRect().right());
    }
}

TEST(CleanerItemRow, CheckboxFlipsTheItemAndCallsOnToggleEachTime)
{
    int toggles = 0;
    const auto i = item("a", 10);
    CleanerItemRow row(i, Qt::red, 10, [&] { ++toggles; });
    row.resize(600, static_cast<int>(CleanerItemRow::height()));
    row.show();
    // Each click on the checkbox flips the item's own selection and calls the callback.
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.checkboxRect().center().toPoint());
    EXPECT_TRUE(i->isSelected());
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.checkboxRect().center().toPoint());
    EXPECT_FALSE(i->isSelected());
    EXPECT_EQ(toggles, 2);
    // Elsewhere on the row, nothing.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(300, row.height() / 2));
    EXPECT_EQ(toggles, 2);
}

TEST(CleanerItemRow, MenuRevealsAndFlipsTheSelectionAsTheCheckboxShows)
{
    RecordingRevealer revealer;
    int toggles = 0;
    const auto i = item("gone.log", 10, true, "/home/user/Library/Logs/gone.log");
    CleanerItemRow row(i, Qt::red, 10, [&] { ++toggles; });
    // Both states are run, so the third action reads "Deselect" or "Select" to match the current
    // selection and flips it when triggered.
    for (bool selected : {true, false}) {
        i->setSelected(selected);
        std::unique_ptr<QMenu> menu(row.makeMenu(nullptr));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Reveal in Finder"));
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(actions[2]->text(), selected ? QStringLiteral("Deselect") : QStringLiteral("Select"));
        actions[2]->trigger();
        EXPECT_EQ(i->isSelected(), !selected);
        actions[0]->trigger();
    }
    // Each flip from the menu calls the toggle callback too, so two flips give 2.
    EXPECT_EQ(toggles, 2);
    // The file is not looked for: a removed one is revealed all the same, without a message.
    EXPECT_EQ(revealer.revealed, (std::vector<std::string>{"/home/user/Library/Logs/gone.log", "/home/user/Library/Logs/gone.log"}));
}

TEST(CleanerItemRow, LongNameKeepsItsBeginningAndEnd)
{
    // At 420 wide, the name is cut in the middle: its start and its extension stay, joined by an
    // ellipsis (U+2026).
    const QString name = QStringLiteral("com.example.a-very-long-cache-folder-name-that-cannot-possibly-fit-in-the-row.sqlite");
    CleanerItemRow row(item(name, 10), Qt::red, 10, {});
    row.resize(420, static_cast<int>(CleanerItemRow::height()));
    const QString shown = row.shownName();
    EXPECT_NE(shown, name);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("com.exa"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".sqlite"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}
