/*
 * Tests the cleaner category model and its overlap helpers. They check that each category's raw
 * name round-trips and keeps its place in the enum, the fixed texts, symbols, colours and risk
 * levels, and the risk badges. They then check how toggleAll chooses between selecting and
 * clearing, and that size totals count nested or repeated paths once. A seeded random comparison
 * holds CleanerOverlap::countOnce and tally to a pair-by-pair reference, and a fixed case checks
 * HandledPaths.
 */
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "smartclean/CleanerCategory.h"
#include "smartclean/CleanerOverlap.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

using Type = CleanerCategory::CategoryType;
using Risk = CleanerCategory::RiskLevel;

namespace {
// Builds a shared CleanerItem whose display text and path are both the given path, with a fixed
// icon; selection is set after construction through setSelected, as the model would do it.
CleanerItemPtr item(const std::string& path, uint64_t size, bool selected = false)
{
    auto i = std::make_shared<CleanerItem>(QString::fromStdString(path), path, size, false, QStringLiteral("doc.fill"));
    i->setSelected(selected);
    return i;
}
}  // namespace

// fromRawValue must match exactly: a different letter case, trailing whitespace or a newline
// yields no category.
TEST(CleanerKinds, RawValuesRoundTripExactlyAndKeepDeclarationOrder)
{
    const QStringList expected = {
        "applicationCaches", "browserCaches", "applicationLogs", "systemLogs", "unusedDiskImages",
        "applicationLeftovers", "iTunesTemp", "mailCaches", "xcodeJunk", "trash", "downloads", "largeFiles",
        "screenshots", "dockerData", "nodeModules", "homebrewCache", "vsCodeCache", "iOSBackups"};
    // Comparing counts first makes a category added to allCases but not to this list fail here,
    // before the loop indexes past either end.
    ASSERT_EQ(CleanerCategory::allCases().size(), size_t(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        const Type t = CleanerCategory::allCases()[size_t(i)];
        // Each enum value's integer equals its position in allCases, so code may index tables by
        // the enum.
        EXPECT_EQ(static_cast<int>(t), i);
        EXPECT_EQ(CleanerCategory::rawValue(t), expected[i]);
        EXPECT_EQ(CleanerCategory::fromRawValue(expected[i]), t);
    }
    for (const char* text : {"Trash", "trash ", "", "ApplicationCaches", "iosBackups", "applicationCaches\n"})
        EXPECT_FALSE(CleanerCategory::fromRawValue(QString::fromUtf8(text)).has_value()) << text;
}

// One row per category gives every expected display name, symbol, HSB colour and risk level; the
// long texts only need to be present, with a few checked word for word below.
TEST(CleanerKinds, TextsSymbolsColoursAndRisk)
{
    struct Row {
        Type type;
        const char* name;
        const char* icon;
        double h, s, b;
        Risk risk;
    };
    const Row rows[] = {
        {Type::applicationCaches, "Application Caches", "square.stack.3d.up.fill", 0.55, 0.75, 0.9, Risk::safe},
        {Type::browserCaches, "Browser Caches", "globe", 0.48, 0.7, 0.85, Risk::safe},
        {Type::applicationLogs, "Application Logs", "doc.text.fill", 0.75, 0.55, 0.8, Risk::safe},
        {Type::systemLogs, "System Logs", "gearshape.fill", 0.6, 0.5, 0.7, Risk::safe},
        {Type::unusedDiskImages, "Disk Images & Installers", "opticaldisc.fill", 0.08, 0.75, 0.9, Risk::moderate},
        {Type::applicationLeftovers, "App Leftovers", "xmark.app.fill", 0.95, 0.7, 0.85, Risk::caution},
        {Type::iTunesTemp, "iTunes Temporary Files", "music.note", 0.85, 0.65, 0.85, Risk::moderate},
        {Type::mailCaches, "Mail Attachments", "envelope.fill", 0.58, 0.6, 0.8, Risk::moderate},
        {Type::xcodeJunk, "Xcode Junk", "hammer.fill", 0.55, 0.8, 0.95, Risk::caution},
        {Type::trash, "Trash", "trash.fill", 0.1, 0.8, 0.9, Risk::safe},
        {Type::downloads, "Old Downloads", "arrow.down.circle.fill", 0.35, 0.65, 0.8, Risk::moderate},
        {Type::largeFiles, "Large Hidden Files", "doc.fill", 0.15, 0.7, 0.9, Risk::caution},
        {Type::screenshots, "Old Screenshots", "camera.viewfinder", 0.62, 0.6, 0.9, Risk::moderate},
        {Type::dockerData, "Docker Data", "shippingbox.fill", 0.57, 0.7, 0.85, Risk::caution},
        {Type::nodeModules, "Node.js & npm", "cube.fill", 0.3, 0.75, 0.75, Risk::moderate},
        {Type::homebrewCache, "Homebrew Cache", "mug.fill", 0.08, 0.65, 0.85, Risk::safe},
        {Type::vsCodeCache, "VS Code / Cursor", "chevron.left.forwardslash.chevron.right", 0.58, 0.65, 0.9, Risk::moderate},
        {Type::iOSBackups, "iOS Backups", "iphone", 0, 0, 0.8, Risk::caution},
    };
    for (const Row& r : rows) {
        const CleanerCategory c(r.type);
        EXPECT_EQ(c.name(), QString::fromUtf8(r.name));
        EXPECT_EQ(c.iconName(), QString::fromUtf8(r.icon));
        // The colour is compared with ColorPalette::fromHsb over the same hue, saturation and
        // brightness, each in the range 0 to 1.
        EXPECT_EQ(c.iconColor(), ColorPalette::fromHsb(r.h, r.s, r.b)) << r.name;
        EXPECT_EQ(c.riskLevel(), r.risk) << r.name;
        EXPECT_FALSE(c.description().isEmpty());
        EXPECT_FALSE(c.safetyExplanation(r.type).isEmpty());
        EXPECT_FALSE(c.regenerationInfo(r.type).isEmpty());
    }
    // iOS Backups is the only row with zero hue and zero saturation, so its colour must come out
    // with saturation exactly 0.
    EXPECT_EQ(CleanerCategory(Type::iOSBackups).iconColor().saturationF(), 0.0);

    // A sample of the long texts, with their em dashes and straight apostrophes.
    EXPECT_EQ(CleanerCategory::description(Type::applicationCaches),
              QStringLiteral("Caches speed up app performance, but can grow very large. Safe to delete — apps will recreate them."));
    EXPECT_EQ(CleanerCategory::safetyExplanation(Type::dockerData),
              QStringLiteral("Unused Docker images and build cache. Active containers are NOT affected. Run 'docker system prune' equivalent."));
    EXPECT_EQ(CleanerCategory::regenerationInfo(Type::homebrewCache),
              QStringLiteral("Re-downloaded on next 'brew install/upgrade'"));
    EXPECT_EQ(CleanerCategory::safetyExplanation(Type::downloads),
              QStringLiteral("Old files you downloaded over 30 days ago. Review the list — some may still be useful."));
    EXPECT_EQ(CleanerCategory::safetyExplanation(Type::screenshots),
              QStringLiteral("Screenshots you took over a month ago. Review the list — most are one-time use."));
    EXPECT_EQ(CleanerCategory::regenerationInfo(Type::largeFiles), QStringLiteral("Varies — review each file"));
}

// Each risk level has one shared badge: a tooltip made of a short label and an explanation joined
// by an em dash, a symbol name and a colour.
TEST(CleanerKinds, RiskBadges)
{
    const auto& safe = CleanerCategory::badge(Risk::safe);
    EXPECT_EQ(safe.tooltip(), QStringLiteral("Safe — Safe to delete, apps will recreate these files"));
    EXPECT_EQ(safe.symbol, QStringLiteral("checkmark.shield.fill"));
    EXPECT_EQ(safe.color, ColorPalette::fromHsb(0.35, 0.7, 0.75));
    const auto& review = CleanerCategory::badge(Risk::moderate);
    EXPECT_EQ(review.tooltip(), QStringLiteral("Review — Review before deleting, some files may be useful"));
    EXPECT_EQ(review.symbol, QStringLiteral("exclamationmark.circle.fill"));
    EXPECT_EQ(review.color, ColorPalette::fromHsb(0.12, 0.8, 0.9));
    const auto& caution = CleanerCategory::badge(Risk::caution);
    EXPECT_EQ(caution.tooltip(), QStringLiteral("Caution — Be careful, deletion may affect app behavior"));
    EXPECT_EQ(caution.symbol, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(caution.color, ColorPalette::fromHsb(0.02, 0.75, 0.85));

    // The three counts add up to 18, the number of categories, so changing any category's risk
    // level moves one of these counts.
    std::multiset<Risk> risks;
    for (Type t : CleanerCategory::allCases()) risks.insert(CleanerCategory::riskLevel(t));
    EXPECT_EQ(risks.count(Risk::safe), 6u);
    EXPECT_EQ(risks.count(Risk::moderate), 7u);
    EXPECT_EQ(risks.count(Risk::caution), 5u);
}

// A fresh category of any type has no items, zero sizes, and is neither scanning nor selected.
TEST(CleanerCategoryModel, NewCategoryIsEmptyAndUnflagged)
{
    for (Type t : CleanerCategory::allCases()) {
        const CleanerCategory c(t);
        EXPECT_TRUE(c.items().empty());
        EXPECT_EQ(c.totalSize(), 0u);
        EXPECT_EQ(c.selectedSize(), 0u);
        EXPECT_EQ(c.selectedCount(), 0);
        EXPECT_FALSE(c.isScanning());
        EXPECT_FALSE(c.isSelected());
    }
    // Two categories of the same type get different ids, so an id names an instance, not a type.
    EXPECT_NE(CleanerCategory(Type::trash).id(), CleanerCategory(Type::trash).id());
}

// In this table the result follows only the items: if any item is unselected, everything becomes
// selected; if every item is selected, or there are none, everything is cleared. The category's
// own check mark never changes the outcome.
TEST(CleanerCategoryModel, ToggleAllDecidesByTheItemsOnly)
{
    struct Case {
        const char* what;
        std::vector<bool> items;
        bool checkMark;
        bool expected;
    };
    const Case cases[] = {
        {"empty, check mark on", {}, true, false},
        {"empty, check mark off", {}, false, false},
        {"some selected", {true, false, true}, false, true},
        {"none selected", {false, false}, true, true},
        {"all selected, check mark off", {true, true}, false, false},
        {"all selected, check mark on", {true, true}, true, false},
    };
    for (const Case& c : cases) {
        CleanerCategory cat(Type::downloads);
        std::vector<CleanerItemPtr> items;
        for (size_t i = 0; i < c.items.size(); ++i) items.push_back(item("/h/f" + std::to_string(i), 10, c.items[i]));
        cat.setItems(items);
        // The check mark is set after the items, so it can disagree with them, for example on
        // while none of the items is selected.
        cat.setSelected(c.checkMark);
        int itemWrites = 0;
        // Connected after setup, so only writes made by toggleAll are counted.
        for (const auto& i : items) QObject::connect(i.get(), &CleanerItem::changed, [&] { ++itemWrites; });
        cat.toggleAll();
        EXPECT_EQ(cat.isSelected(), c.expected) << c.what;
        for (const auto& i : items) EXPECT_EQ(i->isSelected(), c.expected) << c.what;
        EXPECT_EQ(itemWrites, int(items.size())) << c.what;  // every item is written, changed or not
    }

    // Mixed items: the first toggle selects both because one was unselected, and the second clears
    // both because both are now selected.
    CleanerCategory cat(Type::downloads);
    cat.setItems({item("/h/a", 1, true), item("/h/b", 2, false)});
    cat.toggleAll();
    cat.toggleAll();
    EXPECT_FALSE(cat.isSelected());
    EXPECT_EQ(cat.selectedCount(), 0);
}

// The selected size is deduplicated the same way as the total, while selectedCount counts list
// entries.
TEST(CleanerCategoryModel, TotalsCountNestedPathsOnce)
{
    CleanerCategory cat(Type::largeFiles);
    cat.setItems({
        item("/h/Library/Caches/app", 1000, true),
        item("/h/Library/Caches/app/big.zip", 600, true),  // inside the folder above
        item("/h/Library/Caches/app2", 50, false),         // a sibling whose name merely begins alike
        item("/h/Library/Caches/app", 1000, false),        // the same path twice
    });
    // Worked: app (1000) plus app2 (50) gives 1050; big.zip lies inside app and the second app is
    // a repeat, so neither adds anything.
    EXPECT_EQ(cat.totalSize(), 1050u);
    // The selected entries are app (1000) and big.zip (600) inside it, so only 1000 counts; the
    // selected count is still 2 entries.
    EXPECT_EQ(cat.selectedSize(), 1000u);
    EXPECT_EQ(cat.selectedCount(), 2);
    cat.items()[0]->setSelected(false);
    // With the first app cleared, big.zip (600) is the only selected entry; the repeat of app is
    // unselected and does not cover it.
    EXPECT_EQ(cat.selectedSize(), 600u);
    EXPECT_EQ(cat.totalSize(), 1050u);
    // setItems replaces the whole list, and the total is worked out from the new items only.
    cat.setItems({item("/h/Library/Caches/other", 5)});  // a new list, a new total
    EXPECT_EQ(cat.totalSize(), 5u);
}

TEST(CleanerOverlapPaths, CountOnceAgreesWithThePairwiseRule)
{
    // Random lists of up to 40 paths over a few names, so that nesting, repeats, look-alike
    // siblings ("a b", "ab") and the root itself meet often, and the lookup table has to probe;
    // the rule written out pair by pair is the reference.
    const std::vector<std::string> parts = {"a", "b", "ab", "a b"};
    // A fixed seed makes every round repeatable.
    std::mt19937 rng(15);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> paths;
        // From 1 to 40 paths per round.
        const int n = 1 + int(rng() % 40);
        for (int i = 0; i < n; ++i) {
            std::string path;
            const int depth = int(rng() % 4);
            for (int d = 0; d < depth; ++d) path += "/" + parts[rng() % parts.size()];
            // A depth of zero gives the root "/", which holds every other path.
            paths.push_back(path.empty() ? "/" : path);
        }
        std::vector<std::pair<std::string_view, uint64_t>> entries;
        uint64_t expected = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
            // Sizes from 1 to 1000, so a missed or extra entry always changes the sum.
            const uint64_t size = 1 + rng() % 1000;
            entries.emplace_back(paths[i], size);
            bool counted = true;
            // Reference rule: an entry counts only if no earlier entry has the same path and no
            // other listed path, earlier or later, holds it.
            for (size_t j = 0; j < paths.size(); ++j)
                if ((paths[j] == paths[i] && j < i) || (paths[j] != paths[i] && Paths::isSameOrBelow(paths[i], paths[j])))
                    counted = false;
            if (counted) expected += size;
        }
        // On failure the path list is printed, so the failing round can be rebuilt from it.
        ASSERT_EQ(CleanerOverlap::countOnce(entries), expected) << ::testing::PrintToString(paths);
        // The tally counts the same bytes, and each path once however often it is listed.
        const CleanerOverlap::Tally tally = CleanerOverlap::tally(entries);
        ASSERT_EQ(tally.bytes, expected);
        // Tally counts every distinct path, nested ones included, even though their bytes were
        // left out of the sum.
        ASSERT_EQ(tally.paths, int64_t(std::set<std::string>(paths.begin(), paths.end()).size()));
    }
}

// covers is true for a path at or below an added path; bytesBelow sums the added paths strictly
// below the one asked about, leaving out any that lie inside another added path.
TEST(CleanerOverlapPaths, HandledPathsCoverWhatLiesBelowAndKeepNestedBytesApart)
{
    CleanerOverlap::HandledPaths handled;
    handled.add("/h/a/b/c", 10);
    handled.add("/h/a/b", 100);  // holds the one above
    handled.add("/h/a/x", 7);
    handled.add("/h/a b/y", 1000);  // a sibling that sorts between them byte by byte
    struct Case {
        const char* path;
        bool covered;
        uint64_t below;
    };
    // Worked: "/h/a" gets 100 + 7 = 107, because "/h/a/b/c" (10) lies inside "/h/a/b"; "/h" adds
    // "/h/a b/y" for 1107; "/h/ab" only shares leading characters with "/h/a" and gets nothing.
    const Case cases[] = {
        {"/h/a/b", true, 10}, {"/h/a/b/c/d", true, 0}, {"/h/a", false, 107},
        {"/h/ab", false, 0},  {"/h", false, 1107},     {"/h/a b", false, 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handled.covers(c.path), c.covered) << c.path;
        EXPECT_EQ(handled.bytesBelow(c.path), c.below) << c.path;
    }
}
