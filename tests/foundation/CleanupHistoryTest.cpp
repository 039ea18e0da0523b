/*
 * Tests the cleanup history kept under one defaults key as a JSON array: ten records at most,
 * newest first, an exact compact encoding, single bad records dropped, and a stored value that is
 * not a list set aside. It also covers calendar-aware day counts in a chosen time zone and one
 * decode shared by instances over the same bytes. Each test builds a CleanupHistory over a
 * UserDefaults and a ManualClock, saves through it and reads back with loadAll, records or
 * daysSinceLastCleanup.
 */
#include "foundation/CleanupHistory.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {
std::string storePath() { return UserDefaults::pathForDomain(UserDefaults::kAppDomain); }

// Builds a record dated in seconds since the reference date, unlike the 1970-based date in the
// settings; bytes default to 1.
CleanupRecord record(double date, int64_t files, uint64_t bytes = 1)
{
    CleanupRecord r;
    r.date = Date::fromSecondsSinceReferenceDate(date);
    r.filesRemoved = files;
    r.bytesFreed = bytes;
    return r;
}
}  // namespace

TEST(CleanupHistory, EmptyWhenNothingStored)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    CleanupHistory h(defaults, clock);
    // With no stored key, the list is empty and there is no day count.
    EXPECT_TRUE(h.loadAll().empty());
    EXPECT_FALSE(h.daysSinceLastCleanup());
}

TEST(CleanupHistory, KeepsTheTenNewestNewestFirst)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    CleanupHistory h(defaults, clock);
    // Eleven saves: the oldest, with one file removed, falls out, and a fresh instance reads back
    // the same ten.
    for (int i = 1; i <= 11; ++i) h.save(record(1000.0 * i, i));
    const auto all = CleanupHistory(defaults, clock).loadAll();
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front().filesRemoved, 11);
    EXPECT_EQ(all.back().filesRemoved, 2);
}

TEST(CleanupHistory, StoredFormIsCompactJsonDataWithExactIntegers)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    CleanupHistory h(defaults, clock);
    CleanupRecord r = record(787000000.5, 3, UINT64_MAX);
    r.categories["User Caches"] = 42;
    h.save(r);
    // This record is saved second, so it leads the array, as the first prefix check shows.
    h.save(record(787000100, 0, 0));  // empty categories stay an empty object

    ASSERT_EQ(defaults.object("lastCleanupRecords").typeId(), QMetaType::QByteArray);
    const QByteArray json = *defaults.data("lastCleanupRecords");
    EXPECT_TRUE(json.startsWith("[{\"date\":787000100"));
    EXPECT_TRUE(json.contains("\"categories\":{}"));
    // UINT64_MAX is written as an exact integer, not a rounded double, and the half second of the
    // date is kept.
    EXPECT_TRUE(json.contains(
        "{\"date\":787000000.5,\"filesRemoved\":3,\"bytesFreed\":18446744073709551615,\"categories\":{\"User Caches\":42}}"));

    const auto all = h.loadAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], r);
    EXPECT_TRUE(all[0].categories.empty());
}

TEST(CleanupHistory, ABadRecordDropsOnlyItself)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    defaults.set("lastCleanupRecords",
                 QByteArray(R"([{"date":1,"filesRemoved":1,"bytesFreed":5,"categories":{}},)"
                            R"({"date":2,"filesRemoved":2,"bytesFreed":5},)"
                            R"({"date":3,"filesRemoved":3,"bytesFreed":-5,"categories":{}},)"
                            R"({"date":4,"filesRemoved":4,"bytesFreed":18446744073709551616,"categories":{}},)"
                            R"({"categories":{"a":1},"bytesFreed":7,"filesRemoved":5,"date":5,"extra":true}])"));
    // Of the five records, the second lacks categories, the third has a negative byte count and
    // the fourth is one past UINT64_MAX, so each of them is dropped on its own.
    CleanupHistory h(defaults, clock);
    const auto all = h.loadAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].filesRemoved, 1);
    EXPECT_EQ(all[1].filesRemoved, 5);  // members in any order, unknown members ignored
    // Saving keeps the two readable records and adds the new one in front of them.
    h.save(record(9, 9));
    EXPECT_EQ(h.loadAll().size(), 3u);
}

TEST(CleanupHistory, ARecordOutOfRangeDropsOnlyItself)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    const auto stored = [](const char* date, const char* files) {
        return std::string(R"({"date":)") + date + R"(,"filesRemoved":)" + files + R"(,"bytesFreed":5,"categories":{}})";
    };
    // Dated outside the years 1970 to 9999, or a negative count.
    const std::string list = "[" + stored("1e300", "1") + "," + stored("-1e300", "2") + "," + stored("-978307201", "3") + "," +
                             stored("252423993600", "4") + "," + stored("5", "-1") + "," + stored("-978307200", "6") + "," +
                             stored("252423993599", "7") + "]";
    // Records 3 and 4 sit one second outside the range, and records 6 and 7 sit exactly on its
    // edges, so only 6 and 7 survive.
    defaults.set("lastCleanupRecords", QByteArray::fromStdString(list));
    CleanupHistory h(defaults, clock);
    const auto all = h.loadAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].filesRemoved, 6);
    EXPECT_EQ(all[1].filesRemoved, 7);

    // A last cleanup dated 1e300 read as 106,752,011,969 days ago.
    defaults.set("lastCleanupRecords", QByteArray::fromStdString("[" + stored("1e300", "1") + "]"));
    // The only record is dropped as out of range, so there is no last cleanup to count from.
    EXPECT_FALSE(h.daysSinceLastCleanup());
}

TEST(CleanupHistory, AValueThatIsNotAnArrayIsKeptAsideBeforeTheNextSave)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    CleanupHistory h(defaults, clock);
    // Data that is not a JSON array, and values of other kinds (which never read as a list).
    const QVariant unreadable[] = {QVariant(QByteArray("{not json")), QVariant(QByteArray("{\"date\": 1}")),
                                   QVariant(QStringLiteral("[]")), QVariant(QStringLiteral("hello")),
                                   QVariant(qint64(42)), QVariant(2.5), QVariant(true)};
    for (const QVariant& value : unreadable) {
        defaults.set("lastCleanupRecords", value);
        EXPECT_TRUE(h.loadAll().empty()) << value.toString().toStdString();
        // The next save copies the unreadable value to a side key before it writes a fresh list of
        // one record, so the old value is not overwritten unseen.
        h.save(record(1, 1));
        EXPECT_EQ(defaults.object("lastCleanupRecords.unreadable"), value) << value.toString().toStdString();
        EXPECT_EQ(h.loadAll().size(), 1u);
        // A readable list is not set aside.
        defaults.remove("lastCleanupRecords.unreadable");
        h.save(record(2, 2));
        EXPECT_FALSE(defaults.contains("lastCleanupRecords.unreadable"));
        EXPECT_EQ(h.loadAll().size(), 2u);
    }
}

TEST(CleanupHistory, DaysCountCalendarDaysAcrossDaylightSaving)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // Day counts use the time zone passed here rather than the system one.
    CleanupHistory h(defaults, clock, berlin);

    // 2026-03-29 02:00 is the spring change in Berlin: that day has 23 hours.
    const QDateTime from(QDate(2026, 3, 28), QTime(12, 0), berlin);
    const struct {
        QDateTime now;
        int64_t days;
    } cases[] = {
        {from.addSecs(22 * 3600), 0},
        {from.addSecs(23 * 3600), 1},  // only 23 hours later, but a whole calendar day
        {QDateTime(QDate(2026, 3, 29), QTime(11, 59), berlin), 0},
        {QDateTime(QDate(2026, 3, 30), QTime(13, 0), berlin), 2},  // 2 days and 1 hour
    };
    // Counts are whole calendar days from the record's wall-clock time. 22 hours later is 11:00
    // the next day, so 0. 23 hours later lands on 12:00 because that day lost an hour, so 1.
    h.save(record(Date::fromQDateTime(from).secondsSinceReferenceDate(), 1));
    for (const auto& c : cases) {
        clock.setNow(Date::fromQDateTime(c.now));
        EXPECT_EQ(h.daysSinceLastCleanup(), c.days) << c.now.toString().toStdString();
    }

    // The autumn change makes 2026-10-25 a 25-hour day: 24 hours later is not yet a day.
    const QDateTime autumn(QDate(2026, 10, 24), QTime(12, 0), berlin);
    h.save(record(Date::fromQDateTime(autumn).secondsSinceReferenceDate(), 2));
    clock.setNow(Date::fromQDateTime(autumn.addSecs(24 * 3600)));
    EXPECT_EQ(h.daysSinceLastCleanup(), 0);
    // 25 hours later reaches 12:00 the next day, so one full day has passed.
    clock.setNow(Date::fromQDateTime(autumn.addSecs(25 * 3600)));
    EXPECT_EQ(h.daysSinceLastCleanup(), 1);
    clock.setNow(Date::fromQDateTime(autumn.addSecs(-3600)));  // newest record in the future
    // A record in the future counts as zero days, not as a negative number.
    EXPECT_EQ(h.daysSinceLastCleanup(), 0);
}

TEST(CleanupHistory, AStoredTextIsDecodedOnceWhateverReadsIt)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    CleanupHistory h(defaults, clock);
    h.save(record(1, 1));

    // decodeCount is a process-wide counter, so the test compares against a baseline rather than
    // zero.
    const uint64_t before = CleanupHistory::decodeCount();
    const auto first = h.records();
    // records, loadAll and daysSinceLastCleanup all read the one decode, which is why the count
    // below rises by only one.
    EXPECT_EQ(h.loadAll().size(), 1u);
    EXPECT_TRUE(h.daysSinceLastCleanup());
    EXPECT_EQ(h.records(), first);  // the very list, not a copy
    EXPECT_EQ(CleanupHistory::decodeCount(), before + 1);

    // Another instance over the same text shares the decode; a change of the bytes is seen at once.
    const CleanupHistory other(defaults, clock);
    EXPECT_EQ(other.records(), first);
    h.save(record(2, 2));  // reads the old list to insert into it
    EXPECT_EQ(h.loadAll().size(), 2u);
    EXPECT_EQ(other.loadAll().size(), 2u);
    // The count rises by two between the first reads and here, not once per instance or once per
    // call.
    EXPECT_EQ(CleanupHistory::decodeCount(), before + 3);
    defaults.set(CleanupHistory::key, QByteArray("[]"));
    EXPECT_TRUE(other.loadAll().empty());
    defaults.remove(CleanupHistory::key);
    EXPECT_TRUE(h.loadAll().empty());
    EXPECT_FALSE(h.daysSinceLastCleanup());
    // The empty array and the removed key together add only one decode.
    EXPECT_EQ(CleanupHistory::decodeCount(), before + 4);
}

TEST(CleanupHistory, ARecordOfManyCategoriesReadsBackWhole)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    CleanupHistory h(defaults, clock);
    CleanupRecord wide = record(5, 3, 900);
    // 3000 categories check that a large object round-trips with every name and value.
    for (int i = 0; i < 3000; ++i) wide.categories["category " + std::to_string(i)] = uint64_t(i);
    h.save(wide);
    ASSERT_EQ(h.loadAll().size(), 1u);
    EXPECT_EQ(h.loadAll().front(), wide);
    // A name given twice keeps its last value, as before.
    defaults.set(CleanupHistory::key,
                 QByteArray(R"([{"date":1,"filesRemoved":1,"bytesFreed":5,"categories":{"b":1,"a":2,"b":3}}])"));
    // The duplicate name b keeps its last value, 3, and the map returns names in sorted order.
    const std::map<std::string, uint64_t> expected = {{"a", 2}, {"b", 3}};
    ASSERT_EQ(h.loadAll().size(), 1u);
    EXPECT_EQ(h.loadAll().front().categories, expected);
}

// A cleanup that removed nothing is recorded, as every cleanup is, but the days count from the
// newest record that removed something.
TEST(CleanupHistory, DaysCountFromTheNewestCleanupThatRemovedAFile)
{
    ManualClock clock;
    clock.setNow(Date::fromSecondsSinceReferenceDate(800000000));
    UserDefaults defaults(storePath());
    CleanupHistory h(defaults, clock, QTimeZone::utc());
    // UTC has no daylight shifts, so each day here is exactly 86400 seconds.
    const double day = 86400;
    h.save(record(800000000 - 9 * day, 0, 0));
    // Only a record that removed nothing is stored, so there is no count yet.
    EXPECT_FALSE(h.daysSinceLastCleanup());
    h.save(record(800000000 - 5 * day, 4, 4096));
    h.save(record(800000000 - 1 * day, 0, 0));
    h.save(record(800000000, 0, 0));
    EXPECT_EQ(h.loadAll().size(), 4u);
    EXPECT_EQ(h.loadAll().front().filesRemoved, 0);  // the newest record is still the failed one
    // The record five days back is the newest one with files removed, so the count is 5, not 0
    // from the newest record.
    EXPECT_EQ(h.daysSinceLastCleanup(), 5);
}
