// The group cards and copy rows of the duplicates screen: the tick rule, Keep Newest, the newest
// copies, the header texts and badge, the type tiles, opening and closing, hover and reveal, all
// through the list's clicks where a click is what the user does.
#include "DuplicateScreenSupport.h"

#include "duplicates/DuplicateFileRow.h"
#include "duplicates/DuplicateGroupCard.h"
#include "duplicates/DuplicateGroupList.h"
#include "duplicates/DuplicateResultsHeader.h"
#include "duplicates/FileTypeIcon.h"
#include "kit/AnimatedValue.h"
#include "kit/ProminentActionButton.h"
#include "kit/SystemColors.h"
#include "support/RecordingRevealer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTest>

using namespace DuplicateScreenTest;

namespace {
// Builds card and row geometry from the live list, so that clicks land where the list draws them.
class DuplicateCards : public Fixture {
protected:
    DuplicateGroupList* list() const { return view->groupList(); }
    const DuplicateGroup& groupAt(size_t index) const { return service->groups()[index]; }
    // A card value made afresh from the list's current ticks, open groups, openness and hover;
    // take it again after any change, or its texts and rects are stale.
    DuplicateGroupCard card(int index) const
    {
        const DuplicateGroup& g = list()->card(index);
        return DuplicateGroupCard(g, view->selectedForDeletion(), list()->expandedGroups().contains(g.id), list()->openness(g.id),
                                  list()->hoveredFile());
    }
    void clickAt(const QPointF& at) { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at.toPoint()); }
    // Finds the row's rect inside the card's rect, then the tick box inside that row, and clicks
    // its centre. The row's three flags are false; only its rect is used.
    void clickTick(int cardIndex, size_t copy)
    {
        clickAt(DuplicateFileRow(list()->card(cardIndex).files[copy], false, false, false)
                    .tickBoxRect(card(cardIndex).rowRect(list()->cardRect(cardIndex), copy))
                    .center());
    }
    bool ticked(const std::string& path) const { return view->selectedForDeletion().count(path) > 0; }
};
}  // namespace

TEST_F(DuplicateCards, ATickNeverCoversEveryCopyOfAGroup)
{
    scanFinding(groupsOfSizes({2, 4}));
    showView();
    // Opens the first card so that its rows are laid out and can be clicked.
    list()->setExpanded(groupAt(0).id, true, false);

    // Two copies, by clicks on the boxes: either may be ticked, never both.
    clickTick(0, 0);
    EXPECT_TRUE(ticked("/u/g0/c0.bin"));
    clickTick(0, 1);
    EXPECT_FALSE(ticked("/u/g0/c1.bin"));
    // Unticking c0 and then ticking c1 leaves only c1 ticked: swapping which copy goes is allowed.
    clickTick(0, 0);
    clickTick(0, 1);
    EXPECT_EQ(view->selectedForDeletion(), std::set<std::string>{"/u/g0/c1.bin"});

    // Four copies with two ticked: a third is taken, a fourth ignored.
    const QUuid four = groupAt(1).id;
    // Toggles all four copies in turn: c0, c1 and c2 are taken, and c3 is refused because it would
    // leave no copy, so the group counts 3.
    for (int c : {0, 1, 2, 3}) view->toggleTick(four, "/u/g1/c" + std::to_string(c) + ".bin");
    EXPECT_EQ(DuplicateGroupCard::selectedInGroup(groupAt(1), view->selectedForDeletion()), 3);
    EXPECT_FALSE(ticked("/u/g1/c3.bin"));
}

TEST_F(DuplicateCards, KeepNewestTicksEveryOtherCopyUnticksTheKeptOneAndOpensTheCard)
{
    // Dated 1, 3 and 2 May: the second is the newest.
    scanFinding({group(204800, {{"/u/a/first", 0}, {"/u/a/newest", 2}, {"/u/a/third", 1}}),
                 group(102400, {{"/u/b/one", 0}, {"/u/b/two", 1}})});
    showView();
    const QUuid a = groupAt(0).id;
    view->toggleTick(groupAt(1).id, "/u/b/one");
    // Both the newest copy of a and a copy in group b are ticked before Keep Newest runs.
    view->toggleTick(a, "/u/a/newest");  // the newest ticked by hand

    // A click on Keep Newest runs it alone: the header's open-or-close does not run too.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, card(0).keepNewestRect(list()->cardRect(0)).center().toPoint());
    // first and third (days 0 and 1) are ticked and newest (day 2) is unticked. The tick in group
    // b is left as it was.
    const std::set<std::string> expected{"/u/a/first", "/u/a/third", "/u/b/one"};
    EXPECT_EQ(view->selectedForDeletion(), expected);
    EXPECT_TRUE(list()->expandedGroups().contains(a));
    EXPECT_EQ(card(0).chevronSymbol(), "chevron.down");
    // A second run changes neither the ticks nor the open card.
    view->keepNewest(a);
    EXPECT_EQ(view->selectedForDeletion(), expected);
    EXPECT_TRUE(list()->expandedGroups().contains(a));
}

TEST_F(DuplicateCards, NewestCopiesAndTheCopyKept)
{
    const struct {
        const char* name;
        std::vector<Copy> copies;
        std::set<std::string> newest;
        std::string kept;
    } cases[] = {
        {"two share the latest date: both are newest, the earlier one is kept",
         {{"/u/x", 0}, {"/u/y", 3}, {"/u/z", 3}}, {"/u/y", "/u/z"}, "/u/y"},
        {"no copy has a readable date: every copy is newest, the first is kept",
         {{"/u/x", std::nullopt}, {"/u/y", std::nullopt}}, {"/u/x", "/u/y"}, "/u/x"},
    };
    for (const auto& c : cases) {
        scanFinding({group(102400, c.copies)});
        showView();
        const DuplicateGroup& g = groupAt(0);
        std::set<std::string> newest;
        for (const DuplicateFile& f : g.files)
            if (f.modDate == DuplicateGroupCard::latestDate(g)) newest.insert(f.path);
        EXPECT_EQ(newest, c.newest) << c.name;
        view->keepNewest(g.id);
        std::set<std::string> others;
        for (const DuplicateFile& f : g.files)
            if (f.path != c.kept) others.insert(f.path);
        EXPECT_EQ(view->selectedForDeletion(), others) << c.name;
    }
}

TEST_F(DuplicateCards, TheBulkChoicesKeepACopyThatFreesNothingAndTheUserMayStillTickIt)
{
    // b1, the oldest, has another name outside its group: moving it frees nothing. Nothing in c does.
    DuplicateGroup b = group(102400, {{"/u/b/b1", 0}, {"/u/b/b2", 1}, {"/u/b/b3", 2}});
    // links above 1 marks another name outside the group, so moving that copy frees no space.
    b.files[0].links = 2;
    DuplicateGroup c = group(102400, {{"/u/c/c1", 0}, {"/u/c/c2", 1}});
    for (DuplicateFile& f : c.files) f.links = 3;
    scanFinding({b, c});
    showView();
    // b wastes 2 × 102400 = 204800 bytes, shown rounded as 205 KB. c, whose copies all have links
    // 3, shows Zero.
    EXPECT_EQ(card(0).wastedText(), "205 KB wasted");
    EXPECT_EQ(card(1).wastedText(), "Zero KB wasted");
    // The service total adds nothing for c, and the first stat card shows the same 205 KB.
    EXPECT_EQ(service->totalWasted(), 204800u);
    EXPECT_EQ(view->resultsHeader()->statCards()[0].value, "205 KB");

    const std::set<std::string> proposal{"/u/b/b2", "/u/b/b3"};
    // Keep 1 keeps b1, the copy that frees nothing, instead of the newest b3, and ticks nothing in
    // c.
    view->resultsHeader()->keepOneButton()->click();
    EXPECT_EQ(view->selectedForDeletion(), proposal);
    // Keep 1 opens the confirmation at once; it is closed here so that the ticks below run with no
    // overlay.
    view->setShowDeleteConfirm(false);

    // By hand any copy may be ticked; Keep Newest puts the group's ticks back to the proposal.
    view->toggleTick(groupAt(0).id, "/u/b/b3");
    view->toggleTick(groupAt(0).id, "/u/b/b1");
    view->toggleTick(groupAt(1).id, "/u/c/c1");
    EXPECT_EQ(view->selectedForDeletion(), (std::set<std::string>{"/u/b/b1", "/u/b/b2", "/u/c/c1"}));
    // Keep Newest on each group puts back the proposal: b2 and b3 ticked in b, and nothing ticked
    // in c.
    view->keepNewest(groupAt(0).id);
    view->keepNewest(groupAt(1).id);
    EXPECT_EQ(view->selectedForDeletion(), proposal);
}

TEST_F(DuplicateCards, HeaderTextsAndTheBadgeCountOnlyTheCardsOwnCopies)
{
    scanFinding({group(412'000'000, {{"/u/Downloads/ubuntu.iso", 0}, {"/u/Documents/other name.iso", 1}, {"/u/Desktop/u.iso", 2}}),
                 groupsOfSizes({2})[0]});
    showView();
    // The card is named after its first copy even though the second copy has another name.
    EXPECT_EQ(card(0).name(), "ubuntu.iso");  // the first copy's, whatever the others are called
    // 412,000,000 bytes shows as 412 MB. Three copies waste two of them, 824 MB.
    EXPECT_EQ(card(0).subtitle(), "3 copies • 412 MB each");
    EXPECT_EQ(card(0).wastedText(), "824 MB wasted");
    EXPECT_EQ(card(0).selectedBadgeText(), "");

    // A tick in the other group leaves this card's badge empty.
    view->toggleTick(groupAt(1).id, "/u/g0/c0.bin");
    EXPECT_EQ(card(0).selectedBadgeText(), "");
    view->toggleTick(groupAt(0).id, "/u/Desktop/u.iso");
    EXPECT_EQ(card(0).selectedBadgeText(), "1 selected");

    DuplicateGroup empty;
    const std::set<std::string> none;
    // A group with no copies has no first name and falls back to Unknown.
    EXPECT_EQ(DuplicateGroupCard(empty, none, false, 0, std::nullopt).name(), "Unknown");
}

// The type comes from the text after the last dot, in any case. archive.tar.gz is read as gz, and
// names with no extension, or an empty name, get the plain document icon.
TEST(DuplicateFileTypeIcon, ByTheLastExtensionIgnoringCase)
{
    const struct {
        const char* name;
        const char* symbol;
        QColor color;
    } cases[] = {{"REPORT.PDF", "doc.text.fill", SystemColors::red()},   {"report.pdf", "doc.text.fill", SystemColors::red()},
                 {"archive.tar.gz", "doc.zipper", SystemColors::yellow()}, {"clip.MKV", "film", SystemColors::purple()},
                 {"song.m4a", "music.note", SystemColors::pink()},       {"shot.webp", "photo", SystemColors::green()},
                 {"Letter.pages", "doc.richtext", SystemColors::blue()}, {"Budget.numbers", "tablecells", SystemColors::green()},
                 {"disk.iso", "opticaldiscsymbol", SystemColors::blue()}, {"notes.txt", "doc.fill", SystemColors::cyan()},
                 {"README", "doc.fill", SystemColors::cyan()},          {"", "doc.fill", SystemColors::cyan()}};
    for (const auto& c : cases) {
        const auto info = FileTypeIcon(QString::fromUtf8(c.name)).iconInfo();
        EXPECT_EQ(info.symbol, QString::fromLatin1(c.symbol)) << c.name;
        EXPECT_EQ(info.color, c.color) << c.name;
    }
}

TEST_F(DuplicateCards, AClickOnTheHeaderOpensAndClosesTheCard)
{
    scanFinding(groupsOfSizes({3, 2}));
    showView();
    const QUuid id = groupAt(0).id;
    // The closed height is read first, to compare with once the card closes again.
    const double closedHeight = list()->cardRect(0).height();
    EXPECT_EQ(card(0).chevronSymbol(), "chevron.right");

    // Animations are turned on only for the opening, so the test can see openness still short of 1
    // just after the click.
    AnimatedValue::setAnimationsEnabled(true);
    clickAt(card(0).headerRect(list()->cardRect(0)).center());
    EXPECT_TRUE(list()->expandedGroups().contains(id));
    EXPECT_EQ(card(0).chevronSymbol(), "chevron.down");
    EXPECT_LT(list()->openness(id), 1.0);  // on its way, not there at once
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return list()->openness(id) == 1.0; }));
    // Once fully open, the card's height equals what height() gives for 3 copies at openness 1.0.
    // The next card starts kSpacing below its bottom.
    EXPECT_DOUBLE_EQ(list()->cardRect(0).height(), DuplicateGroupCard::height(3, 1.0));
    EXPECT_DOUBLE_EQ(list()->cardRect(1).top(), list()->cardRect(0).bottom() + DuplicateGroupList::kSpacing);
    // Turned off again, so the closing below takes effect at once and the closed height can be
    // checked right after the click.
    AnimatedValue::setAnimationsEnabled(false);

    clickAt(card(0).headerRect(list()->cardRect(0)).center());
    EXPECT_FALSE(list()->expandedGroups().contains(id));
    EXPECT_DOUBLE_EQ(list()->cardRect(0).height(), closedHeight);
}

TEST_F(DuplicateCards, HoverFollowsTheRowsAndTheRevealButtonShowsTheCopy)
{
    scanFinding(groupsOfSizes({3}));
    showView();
    RecordingRevealer revealer;
    const DuplicateGroup& g = groupAt(0);
    list()->setExpanded(g.id, true, false);

    // Leaving a row clears the hover, even after the pointer entered another row.
    list()->rowHoverChanged(g.files[0].id, true);
    list()->rowHoverChanged(g.files[1].id, true);
    list()->rowHoverChanged(g.files[0].id, false);
    EXPECT_FALSE(list()->hoveredFile());

    // The reveal button answers only on the hovered row.
    const QRectF row = card(0).rowRect(list()->cardRect(0), 2);
    // The reveal button's rect is taken with the fourth flag true, the row as drawn while hovered.
    const QPointF reveal = DuplicateFileRow(g.files[2], false, false, true).revealButtonRect(row).center();
    // With no row hovered, the click reveals nothing.
    clickAt(reveal);
    EXPECT_TRUE(revealer.revealed.empty());
    // The first move starts outside the rows, so the second counts as entering row 2 whatever the
    // pointer did before.
    QTest::mouseMove(list()->viewport(), QPoint(0, 0));  // from outside the rows, whatever came before
    QTest::mouseMove(list()->viewport(), row.center().toPoint());
    ASSERT_EQ(list()->hoveredFile(), std::optional<QUuid>(g.files[2].id));
    clickAt(reveal);
    EXPECT_EQ(revealer.revealed, std::vector<std::string>{"/u/g0/c2.bin"});
    // Clicking the reveal button neither ticks nor unticks the copy.
    EXPECT_TRUE(view->selectedForDeletion().empty());  // the row itself takes no click
}
