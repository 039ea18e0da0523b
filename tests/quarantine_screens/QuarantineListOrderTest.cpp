// The quarantine list's filter and its four stable sort orders.
#include "quarantine/QuarantineView.h"

#include <gtest/gtest.h>

namespace {
using SortOrder = QuarantineView::SortOrder;

QuarantineItem record(const char* name, const char* category, uint64_t size, double date)
{
    QuarantineItem item;
    item.id = QUuid::createUuid();
    item.fileName = QString::fromUtf8(name);
    item.categoryName = QString::fromUtf8(category);
    item.size = size;
    item.quarantineDate = Date::fromSecondsSinceReferenceDate(date);
    item.purgeDays = 7;
    return item;
}

QStringList names(const std::vector<QuarantineItem>& items)
{
    QStringList out;
    for (const QuarantineItem& item : items) out << item.fileName;
    return out;
}

// Store order: a, B, c, b, Dup.txt — with ties in size, date and name (but for case).
std::vector<QuarantineItem> store()
{
    return {
        record("a.txt", "User Caches", 300, 100),
        record("B.txt", "Duplicates", 100, 300),
        record("c.txt", "Large Files", 300, 200),
        record("b.txt", "Similar Photos", 100, 300),
        record("DUPE notes.md", "Startup Items", 50, 50),
    };
}
}  // namespace

TEST(QuarantineSortOrder, RawValuesAreTheTitles)
{
    const QStringList titles = {"Newest", "Oldest", "Largest", "Name"};
    ASSERT_EQ(QuarantineView::allSortOrders().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const SortOrder order = QuarantineView::allSortOrders()[i];
        EXPECT_EQ(QuarantineView::rawValue(order), titles[static_cast<qsizetype>(i)]);
        EXPECT_EQ(QuarantineView::sortOrderFromRawValue(titles[static_cast<qsizetype>(i)]), order);
    }
    EXPECT_FALSE(QuarantineView::sortOrderFromRawValue(QStringLiteral("newest")));
    EXPECT_FALSE(QuarantineView::sortOrderFromRawValue(QStringLiteral("Size")));
}

TEST(QuarantineListOrder, FourSortsAreStable)
{
    const auto items = store();
    struct Case {
        SortOrder order;
        QStringList expected;
    };
    const Case cases[] = {
        // Equal dates (B, b) keep store order in both directions.
        {SortOrder::dateDesc, {"B.txt", "b.txt", "c.txt", "a.txt", "DUPE notes.md"}},
        {SortOrder::dateAsc, {"DUPE notes.md", "a.txt", "c.txt", "B.txt", "b.txt"}},
        // Equal sizes (a, c) and (B, b) keep store order.
        {SortOrder::sizeDesc, {"a.txt", "c.txt", "B.txt", "b.txt", "DUPE notes.md"}},
        // Names equal but for case (B, b) keep store order.
        {SortOrder::nameAsc, {"a.txt", "B.txt", "b.txt", "c.txt", "DUPE notes.md"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(QuarantineView::filteredItems(items, QString(), c.order)), c.expected)
            << QuarantineView::rawValue(c.order).toStdString();
}

TEST(QuarantineListOrder, FilterMatchesNameOrCategoryIgnoringCase)
{
    const auto items = store();
    struct Case {
        const char* filter;
        QStringList expected;  // by "Largest"
    };
    const Case cases[] = {
        {"dup", {"B.txt", "DUPE notes.md"}},  // category "Duplicates", and a name in another case
        {"DuP", {"B.txt", "DUPE notes.md"}},
        {"b.TXT", {"B.txt", "b.txt"}},
        {" ", {"a.txt", "c.txt", "b.txt", "DUPE notes.md"}},  // untrimmed: a blank filters too ("Duplicates" has none)
        {"zzz", {}},
        {"", {"a.txt", "c.txt", "B.txt", "b.txt", "DUPE notes.md"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(QuarantineView::filteredItems(items, QString::fromUtf8(c.filter), SortOrder::sizeDesc)), c.expected)
            << '"' << c.filter << '"';
}

TEST(QuarantineListOrder, CanonicallyEquivalentSpellingsMatch)
{
    // "é" written as one code point and as "e" with a combining accent.
    const std::vector<QuarantineItem> items = {record("caf\u00e9.txt", "User Caches", 1, 1),
                                               record("cafe\u0301-2.txt", "User Caches", 1, 1)};
    EXPECT_EQ(QuarantineView::filteredItems(items, QStringLiteral("CAF\u00c9"), SortOrder::sizeDesc).size(), 2u);
    EXPECT_EQ(QuarantineView::filteredItems(items, QStringLiteral("cafe\u0301"), SortOrder::sizeDesc).size(), 2u);
}
