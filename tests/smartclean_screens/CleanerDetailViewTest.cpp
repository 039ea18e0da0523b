// The category pane: the filter, order and chip rules on hand-made items, then the pane itself:
// chips and search together, the select-all button, the rows it makes, and one pane kept across
// categories.
#include "CleanerScreenFixtures.h"

#include "kit/AnimatedValue.h"
#include "kit/CrossfadeOverlay.h"
#include "kit/HeldAnimationClock.h"
#include "kit/SlideFade.h"
#include "smartclean/CleanerDetailView.h"
#include "smartclean/CleanerItemList.h"
#include "smartclean/CleanerItemRow.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace CleanerScreenTest;
using Pane = CleanerDetailView;

namespace {
// The fixture turns animations off for every test and back on afterwards, so the panes update at
// once. Each pane it builds is shown at 640 by 700, and its toggle callback counts calls in
// toggles.
class DetailPane : public ::testing::Test {
protected:
    void SetUp() override { AnimatedValue::setAnimationsEnabled(false); }
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }

    std::unique_ptr<Pane> pane(const CleanerCategoryPtr& c)
    {
        auto p = std::make_unique<Pane>(c, [this] { ++toggles; });
        p->resize(640, 700);
        p->show();
        return p;
    }
    // Reads the item list the pane's list currently holds, so it reflects the chip, the search and
    // the sort together.
    static QStringList shown(const Pane& p) { return namesOf(p.list()->items()); }

    int toggles = 0;
};
}  // namespace

TEST(CleanerDetailRules, ExtensionIsTheLowerCaseTextAfterTheLastDot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Makefile", ""}, {"IMG.JPG", "jpg"}, {"photo.jpg", "jpg"}, {"archive.tar.gz", "gz"}, {"trailing.", ""},
    };
    for (const auto& [name, ext] : cases) EXPECT_EQ(Pane::extensionOf(QString::fromUtf8(name)), QString::fromUtf8(ext)) << name;
}

TEST(CleanerDetailRules, ChipsCountAllItemsAndKeepTheEightMostFrequent)
{
    // Nine extensions; "b" and "c" tie, as do the seven that appear once, in the order first seen.
    const auto items = named({"1.c", "2.b", "3.b", "4.c", "5.a", "6.a", "7.a", "x.d", "x.e", "x.f", "x.g", "x.h", "x.i", "Makefile"});
    // Counts are a 3, c 2, b 2, and one each for d through i. Ties keep first-seen order, so c
    // (seen at "1.c") comes before b, and i is dropped as the ninth. Makefile adds no extension.
    EXPECT_EQ(Pane::uniqueExtensions(items), (std::vector<QString>{"a", "c", "b", "d", "e", "f", "g", "h"}));
    EXPECT_EQ(Pane::countForExtension(items, QStringLiteral("a")), 3);
    EXPECT_EQ(Pane::countForExtension(items, QStringLiteral("i")), 1);
    EXPECT_TRUE(Pane::uniqueExtensions(named({"Makefile", "README"})).empty());
    // Case never splits a chip, outside ASCII too.
    const auto mixed = named({"IMG.JPG", "photo.jpg", "a.\u00DCBER", "b.\u00FCber", "c.Jpg"});
    // "jpg" gathers IMG.JPG, photo.jpg and c.Jpg for 3. The two forms of "über" fold into one
    // lowercase chip with 2, listed after jpg because it has fewer.
    EXPECT_EQ(Pane::extensionCounts(mixed), (std::vector<std::pair<QString, int64_t>>{{"jpg", 3}, {QStringLiteral("\u00FCber"), 2}}));
    // A chip matches every case form of its extension and keeps the items in input order.
    EXPECT_EQ(namesOf(Pane::filteredItems(mixed, QStringLiteral("\u00FCber"), {})), (QStringList{"a.\u00DCBER", "b.\u00FCber"}));
}

TEST(CleanerDetailRules, FilterByChipAndSearchInTheCategorysOrder)
{
    const auto items = named({"syslog.log", "Caches", "CACHE.db", "app.log", "system.LOG", "sys.txt", "Makefile"});
    const struct {
        std::optional<QString> ext;
        const char* search;
        QStringList names;
    } cases[] = {
        {std::nullopt, "", namesOf(items)},
        {std::nullopt, "cache", {"Caches", "CACHE.db"}},
        {QStringLiteral("log"), "", {"syslog.log", "app.log", "system.LOG"}},
        {QStringLiteral("log"), "sys", {"syslog.log", "system.LOG"}},
        {std::nullopt, "nothing", {}},
        {std::nullopt, " ", {}},  // spaces count
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(Pane::filteredItems(items, c.ext, QString::fromUtf8(c.search))), c.names) << c.search;
}

TEST(CleanerDetailRules, SortIsLargestFirstAndKeepsTheOrderOfEqualSizes)
{
    std::vector<CleanerItemPtr> items = {item("small", 1), item("tie1", 5), item("big", 9), item("tie2", 5), item("tie3", 5)};
    // Ordering is largest first, and the three items of size 5 keep their input order, which makes
    // it a stable descending sort.
    EXPECT_EQ(namesOf(Pane::sortedItems(items)), (QStringList{"big", "tie1", "tie2", "tie3", "small"}));
}

TEST_F(DetailPane, ChipAndSearchTogetherLeaveTheCountsAlone)
{
    const auto c = category(Type::applicationLogs, {item("IMG.JPG", 50), item("photo.jpg", 40), item("sys.log", 30),
                                                    item("syslog.log", 20), item("Makefile", 10)});
    auto p = pane(c);
    // "All" counts all five items, including Makefile. The .jpg and .log chips tie at 2 and keep
    // first-seen order.
    const std::vector<std::pair<QString, int64_t>> chips = {{"All", 5}, {".jpg", 2}, {".log", 2}};
    EXPECT_EQ(p->chips(), chips);
    EXPECT_EQ(p->countText(), QStringLiteral("5 items"));

    p->chooseExtension(QStringLiteral("jpg"));
    EXPECT_EQ(shown(*p), (QStringList{"IMG.JPG", "photo.jpg"}));
    p->chooseExtension(QStringLiteral("log"));
    QTest::keyClicks(p->searchField(), QStringLiteral("SYSL"));
    // sys.log passes the .log chip but does not contain "sysl", so only syslog.log is left.
    EXPECT_EQ(shown(*p), QStringList{"syslog.log"});
    EXPECT_EQ(p->chips(), chips);
    EXPECT_EQ(p->countText(), QStringLiteral("5 items"));
    // The size covers the whole category (50+40+30+20+10 = 150), not only the one row shown.
    EXPECT_EQ(p->sizeText(), QStringLiteral("150 B"));

    // keyClicks appends to the existing text, so the search becomes "SYSLzzz" and matches nothing.
    QTest::keyClicks(p->searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(p->showsEmptyState());
    EXPECT_TRUE(p->showsClearButton());
    p->setSearchText({});  // the clear button
    EXPECT_FALSE(p->showsClearButton());
    EXPECT_EQ(p->searchField()->text(), QString());
    // Clearing the search leaves the .log chip in force, so both log files come back.
    EXPECT_EQ(shown(*p), (QStringList{"sys.log", "syslog.log"}));
    p->chooseExtension(std::nullopt);
    EXPECT_EQ(shown(*p).size(), 5);
}

TEST_F(DetailPane, SelectAllButtonFollowsEveryItem)
{
    const auto c = category(Type::trash, {item("a", 2, true), item("b", 1, true)});
    auto p = pane(c);
    // Both items start selected, so the button offers to deselect them.
    EXPECT_EQ(p->selectAllLabel(), QStringLiteral("Deselect All"));
    p->toggleAll();
    EXPECT_FALSE(c->items()[0]->isSelected() || c->items()[1]->isSelected());
    EXPECT_EQ(p->selectAllLabel(), QStringLiteral("Select All"));

    c->items()[0]->setSelected(true);
    // With only one item selected the label offers Select All, so "Deselect All" requires every
    // item to be selected.
    EXPECT_EQ(p->selectAllLabel(), QStringLiteral("Select All"));
    p->toggleAll();
    EXPECT_TRUE(c->items()[0]->isSelected() && c->items()[1]->isSelected());
    // Only the two toggleAll calls count here; setting a selection on the item directly does not
    // call back.
    EXPECT_EQ(toggles, 2);

    // A row's own toggle reaches the owner too.
    QTest::mouseClick(p->list()->visibleRows().front(), Qt::LeftButton, {},
                      p->list()->visibleRows().front()->checkboxRect().center().toPoint());
    // The front row is "a", the larger item. Clicking its checkbox deselects it and calls back
    // once more, and the label follows.
    EXPECT_EQ(toggles, 3);
    EXPECT_EQ(p->selectAllLabel(), QStringLiteral("Select All"));

    auto empty = pane(category(Type::trash));
    // A category with no items reports Deselect All, since none of its items is unselected.
    EXPECT_EQ(empty->selectAllLabel(), QStringLiteral("Deselect All"));
    EXPECT_TRUE(empty->showsEmptyState());
    EXPECT_TRUE(empty->chips().empty());
}

TEST_F(DetailPane, RowsMeasureAgainstTheCategorysLargestItem)
{
    auto zero = pane(category(Type::trash, {item("a", 0), item("b", 0)}));
    // When every item is zero bytes, each row's fill is 2 wide.
    for (CleanerItemRow* row : zero->list()->visibleRows()) EXPECT_DOUBLE_EQ(row->fillRect().width(), 2);

    // The largest item stays the measure while a chip hides it.
    auto p = pane(category(Type::trash, {item("big.iso", 1000), item("half.log", 500)}));
    p->chooseExtension(QStringLiteral("log"));
    ASSERT_EQ(p->list()->visibleRows().size(), 1u);
    // half.log is 500 of the hidden big.iso's 1000 bytes and gets a fill 40 wide.
    EXPECT_DOUBLE_EQ(p->list()->visibleRows().front()->fillRect().width(), 40);
}

TEST_F(DetailPane, OnlyTheRowsInViewExist)
{
    std::vector<CleanerItemPtr> items;
    // Sizes run from 5000 down to 1, so the largest-first order matches the index order and file0
    // is first.
    for (int i = 0; i < 5000; ++i) items.push_back(item(QStringLiteral("file%1.tmp").arg(i), uint64_t(5000 - i)));
    auto p = pane(category(Type::trash, items));
    const auto first = p->list()->visibleRows();
    EXPECT_LT(first.size(), 30u);
    EXPECT_EQ(first.front()->item()->name(), QStringLiteral("file0.tmp"));

    p->list()->verticalScrollBar()->setValue(p->list()->verticalScrollBar()->maximum());
    const auto last = p->list()->visibleRows();
    EXPECT_LT(last.size(), 30u);
    EXPECT_EQ(last.back()->item()->name(), QStringLiteral("file4999.tmp"));
    // At the end of the scroll range the last row is file4999 and lies wholly inside the viewport.
    EXPECT_LE(last.back()->geometry().bottom(), p->list()->viewport()->height());
}

TEST_F(DetailPane, OnePaneCarriesItsSearchChipAndNoteToTheNextCategory)
{
    const auto logs = category(Type::applicationLogs, {item("sys.log", 3), item("other.txt", 2)});
    const auto trash = category(Type::trash, {item("system.log", 3), item("sysfile.jpg", 2)});
    const auto images = category(Type::unusedDiskImages, {item("sys.dmg", 3)});
    auto p = pane(logs);
    p->chooseExtension(QStringLiteral("log"));
    p->setSearchText(QStringLiteral("sys"));
    p->toggleLearnMore();

    p->setCategory(trash);
    EXPECT_EQ(p->searchField()->text(), QStringLiteral("sys"));
    EXPECT_EQ(p->selectedExtension(), QStringLiteral("log"));
    EXPECT_TRUE(p->showsLearnMore());
    // In trash, system.log passes both the carried .log chip and the carried "sys" search, while
    // sysfile.jpg is stopped by the chip.
    EXPECT_EQ(shown(*p), QStringList{"system.log"});

    // A chip the new category lacks leaves its list empty until another chip is chosen.
    p->setCategory(images);
    // sys.dmg matches "sys" but not the .log chip that was carried over.
    EXPECT_TRUE(p->showsEmptyState());
    p->chooseExtension(std::nullopt);
    EXPECT_EQ(shown(*p), QStringList{"sys.dmg"});
}

TEST_F(DetailPane, FollowsTheCategoryAsTheEngineChangesIt)
{
    const auto c = category(Type::trash, {item("a.log", 3)});
    auto p = pane(c);
    // Changing the category's items updates the pane without a new setCategory. It recounts,
    // re-sorts and rebuilds chips: All, .log and .txt.
    c->setItems({item("a.log", 3), item("b.log", 2), item("c.txt", 1)});
    EXPECT_EQ(p->countText(), QStringLiteral("3 items"));
    EXPECT_EQ(shown(*p), (QStringList{"a.log", "b.log", "c.txt"}));
    EXPECT_EQ(p->chips().size(), 3u);
}

TEST_F(DetailPane, ACategoryWithoutChipsDropsTheChipInForce)
{
    // Each case: a pane on `logs` with the .log chip in force is handed a category.
    const struct {
        const char* what;
        std::vector<CleanerItemPtr> items;
        std::optional<QString> chipAfter;
        QStringList shownAfter;
    } cases[] = {
        {"no item has an extension", named({"Makefile", "README"}), std::nullopt, {"Makefile", "README"}},
        {"no items at all", {}, std::nullopt, {}},
        {"chips without .log", named({"a.txt", "Makefile"}), QStringLiteral("log"), {}},
        {"chips with .log", named({"b.log", "a.txt"}), QStringLiteral("log"), {"b.log"}},
    };
    // Every case starts from a new logs category and pane, so no chip state carries from one case
    // to the next.
    for (const auto& c : cases) {
        const auto logs = category(Type::applicationLogs, {item("sys.log", 3), item("other.txt", 2)});
        auto p = pane(logs);
        p->chooseExtension(QStringLiteral("log"));
        p->setCategory(category(Type::trash, c.items));
        EXPECT_EQ(p->selectedExtension(), c.chipAfter) << c.what;
        EXPECT_EQ(shown(*p), c.shownAfter) << c.what;
        EXPECT_EQ(p->showsEmptyState(), c.shownAfter.isEmpty()) << c.what;
        // A dropped chip stays dropped when chips come back.
        p->setCategory(logs);
        // If the chip survived, only sys.log shows; if it was dropped, both logs items show.
        EXPECT_EQ(shown(*p).size(), c.chipAfter ? 1 : 2) << c.what;
    }

    // The same holds when the engine leaves the shown category with no extension to offer.
    const auto c = category(Type::trash, {item("a.log", 3), item("b.txt", 2)});
    auto p = pane(c);
    p->chooseExtension(QStringLiteral("txt"));
    c->setItems(named({"LICENSE"}));
    // Once only LICENSE is left there is nothing to offer a chip for, so the .txt chip is cleared
    // and every item shows.
    EXPECT_EQ(p->selectedExtension(), std::nullopt);
    EXPECT_EQ(shown(*p), QStringList{"LICENSE"});
}

TEST_F(DetailPane, ChipChangesDissolveAndTheDetailsSlideFromAbove)
{
    auto p = pane(category(Type::applicationLogs, {item("sys.log", 3), item("other.txt", 2)}));
    HeldAnimationClock held;
    // Animations are switched on only after the pane is built, so building it stays instant, as
    // the fixture arranges.
    AnimatedValue::setAnimationsEnabled(true);

    // The chip row and the list each dissolve from their old look over 0.15 s.
    p->chooseExtension(QStringLiteral("log"));
    EXPECT_EQ(shown(*p), QStringList{"sys.log"});
    const auto fades = p->findChildren<CrossfadeOverlay*>();
    // One overlay for the chip row and one for the list.
    ASSERT_EQ(fades.size(), 2);
    for (CrossfadeOverlay* fade : fades) {
        // Half of 0.15 s gives a progress of 0.5.
        fade->seek(0.075);
        EXPECT_NEAR(fade->progress(), 0.5, 0.01);
        fade->seek(0.15);
        EXPECT_DOUBLE_EQ(fade->progress(), 1.0);
    }

    // The box comes down from one height above its place as it fades in, over 0.2 s ...
    p->toggleLearnMore();
    const auto entering = p->findChildren<SlideFadeEffect*>();
    ASSERT_EQ(entering.size(), 1);
    SlideFadeEffect* effect = entering.front();
    const QWidget* box = qobject_cast<QWidget*>(effect->parent());
    ASSERT_NE(box, nullptr);
    // Lets pending events run before the box's height is read for the starting offset.
    QCoreApplication::processEvents();
    EXPECT_NEAR(effect->offset(), -box->height(), 1);
    effect->seek(0.1);
    EXPECT_NEAR(effect->progress(), 0.5, 0.01);
    effect->seek(0.2);
    EXPECT_DOUBLE_EQ(effect->offset(), 0);

    // ... and goes back up as it fades out, while the box itself is already gone.
    const QRect place = box->geometry();
    p->toggleLearnMore();
    EXPECT_FALSE(box->isVisible());
    const auto leaving = p->findChildren<LeavingPicture*>();
    ASSERT_EQ(leaving.size(), 1);
    LeavingPicture* picture = leaving.front();
    // adjusted moves only the top edge up by the box's height. A box at y 100 with height 50 gives
    // a picture from y 50 with height 100.
    EXPECT_EQ(picture->geometry(), place.adjusted(0, -place.height(), 0, 0));
    picture->seek(0.1);
    EXPECT_NEAR(picture->progress(), 0.5, 0.01);
}
