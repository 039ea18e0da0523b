/*
 * Exercises settings read from and written to the app's defaults store: defaults on a first start,
 * values stored with the wrong kind, the kind each setter writes, the overdue-cleaning rule and
 * standardised excluded paths. Each test builds a UserDefaults over the app domain path and an
 * AppSettings over it with a ManualClock. It then often opens the store again to see what actually
 * reached it.
 */
#include "foundation/AppSettings.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Path of the app domain store; the shared-instance test checks that it lies under the test home.
std::string storePath() { return UserDefaults::pathForDomain(UserDefaults::kAppDomain); }
}  // namespace

TEST(AppSettings, FirstStartHasDefaultsAndOnlyRemovesTheCleanDate)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    AppSettings s(defaults, clock);
    EXPECT_EQ(s.quarantinePurgeDays(), 7);
    EXPECT_EQ(s.cleanModeKeyCode(), 49);
    EXPECT_EQ(s.cleanModeKeyName(), QStringLiteral("Space"));
    EXPECT_EQ(s.cleanModeHoldDuration(), 10.0);
    EXPECT_EQ(s.cleaningReminderDays(), 0);
    EXPECT_FALSE(s.lastPhysicalCleanDate());
    EXPECT_TRUE(s.useBinaryUnits());
    EXPECT_FALSE(s.showHiddenFiles());
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_EQ(s.oldFileAgeDays(), 30);
    EXPECT_TRUE(s.showMenuBarWidget());
    EXPECT_EQ(s.lowDiskThresholdPercent(), 10);
    EXPECT_TRUE(s.excludedPaths().isEmpty());
    EXPECT_FALSE(s.daysSinceLastCleaning());
    EXPECT_FALSE(s.isCleaningOverdue());
    // The removal is the only write; the store holds no key.
    EXPECT_TRUE(UserDefaults(storePath()).object("quarantinePurgeDays").isNull());
    EXPECT_FALSE(UserDefaults(storePath()).contains("lastPhysicalCleanDate"));
}

TEST(AppSettings, WrongKindsReadAsDefaultsAndRightKindsAsStored)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    defaults.set("quarantinePurgeDays", QStringLiteral("14"));
    defaults.set("cleanModeHoldDuration", QVariant::fromValue<qlonglong>(5));
    defaults.set("showMenuBarWidget", QVariant(false));
    // 70000 is stored with an integer kind, yet it reads back as the default 49, so the key code
    // is checked for more than its kind.
    defaults.set("cleanModeKeyCode", QVariant::fromValue<qlonglong>(70000));
    defaults.set("oldFileAgeDays", QVariant(true));
    defaults.set("excludedPaths", QVariant(QStringList{"/z", "/a"}));
    // A text date is not taken as a date: loading reads nothing and drops the key from the store.
    defaults.set("lastPhysicalCleanDate", QStringLiteral("yesterday"));
    AppSettings s(defaults, clock);
    // A string for an integer and a bool for an integer both read as defaults, while an integer
    // for the hold duration is taken as 5.0.
    EXPECT_EQ(s.quarantinePurgeDays(), 7);
    EXPECT_EQ(s.cleanModeHoldDuration(), 5.0);
    EXPECT_FALSE(s.showMenuBarWidget());
    EXPECT_EQ(s.cleanModeKeyCode(), 49);
    EXPECT_EQ(s.oldFileAgeDays(), 30);
    EXPECT_EQ(s.excludedPaths(), (QStringList{"/z", "/a"}));  // taken as stored
    EXPECT_FALSE(s.lastPhysicalCleanDate());
    EXPECT_FALSE(defaults.contains("lastPhysicalCleanDate"));
}

TEST(AppSettings, CleanDateIsWrittenBackAtLoadAndStoredAsSecondsSince1970)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    // The date is stored as a double of seconds since 1970, and its fraction survives the load and
    // the rewrite.
    defaults.set("lastPhysicalCleanDate", QVariant(1700000000.25));
    AppSettings s(defaults, clock);
    ASSERT_TRUE(s.lastPhysicalCleanDate());
    EXPECT_DOUBLE_EQ(s.lastPhysicalCleanDate()->secondsSince1970(), 1700000000.25);
    EXPECT_EQ(UserDefaults(storePath()).object("lastPhysicalCleanDate").typeId(), QMetaType::Double);

    // Clearing the date removes the key instead of storing an empty value.
    s.setLastPhysicalCleanDate(std::nullopt);
    EXPECT_FALSE(UserDefaults(storePath()).contains("lastPhysicalCleanDate"));
    s.setLastPhysicalCleanDate(Date::fromSecondsSince1970(1234.5));
    EXPECT_EQ(UserDefaults(storePath()).doubleValue("lastPhysicalCleanDate"), 1234.5);
}

TEST(AppSettings, EveryAssignmentIsStoredWithItsKind)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    AppSettings s(defaults, clock);
    int announcements = 0;
    // Counts changed signals: one per setter call, so six for the six calls below.
    QObject::connect(&s, &AppSettings::changed, [&] { ++announcements; });
    // A negative value is stored as given, with no clamping on write or on reload.
    s.setQuarantinePurgeDays(-2);
    s.setCleanModeKeyCode(53);
    s.setCleanModeKeyName("Escape");
    // The integer 3 is stored as a double, the kind the loader expects for this key.
    s.setCleanModeHoldDuration(3);
    s.setUseBinaryUnits(false);
    s.setOldFileAgeDays(30);  // same value: still written
    EXPECT_EQ(announcements, 6);
    UserDefaults read(storePath());
    EXPECT_EQ(read.integer("quarantinePurgeDays"), -2);
    EXPECT_EQ(read.object("cleanModeKeyCode").typeId(), QMetaType::LongLong);
    EXPECT_EQ(read.string("cleanModeKeyName"), QStringLiteral("Escape"));
    EXPECT_EQ(read.object("cleanModeHoldDuration").typeId(), QMetaType::Double);
    EXPECT_EQ(read.boolean("useBinaryUnits"), false);
    EXPECT_EQ(read.integer("oldFileAgeDays"), 30);

    AppSettings reloaded(read, clock);
    EXPECT_EQ(reloaded.quarantinePurgeDays(), -2);
    EXPECT_EQ(reloaded.cleanModeKeyCode(), 53);
    EXPECT_EQ(reloaded.cleanModeHoldDuration(), 3.0);
}

TEST(AppSettings, OverdueRuleAtItsEdges)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    AppSettings s(defaults, clock);
    // A positive reminder with no stored date makes cleaning overdue at once.
    s.setCleaningReminderDays(7);
    EXPECT_TRUE(s.isCleaningOverdue());  // never cleaned

    const Date now = clock.now();
    // Whole days truncate toward zero: 6 days 23 hours gives 6, 23 hours 59 minutes gives 0 and
    // one hour ahead gives 0. Overdue needs a day count of at least the reminder, so 7 of 7 is
    // overdue and a negative count never is.
    const struct {
        double secondsAgo;
        int64_t days;
        bool overdue;
    } cases[] = {
        {6 * 86400 + 23 * 3600, 6, false},
        {7 * 86400, 7, true},
        {86400 - 60, 0, false},
        {-3600, 0, false},  // a date in the future
        {-2 * 86400, -2, false},
    };
    for (const auto& c : cases) {
        s.setLastPhysicalCleanDate(now.addingSeconds(-c.secondsAgo));
        EXPECT_EQ(s.daysSinceLastCleaning(), c.days) << c.secondsAgo;
        EXPECT_EQ(s.isCleaningOverdue(), c.overdue) << c.secondsAgo;
    }
    // A reminder of zero or below turns the rule off, even when no date is stored.
    s.setCleaningReminderDays(0);
    s.setLastPhysicalCleanDate(std::nullopt);
    EXPECT_FALSE(s.isCleaningOverdue());
    s.setCleaningReminderDays(-5);
    EXPECT_FALSE(s.isCleaningOverdue());
}

TEST(AppSettings, ExcludedPathsAreStandardizedUniqueAndSorted)
{
    ManualClock clock;
    UserDefaults defaults(storePath());
    AppSettings s(defaults, clock);
    const QString downloads = QString::fromStdString(TestEnvironment::home() + "/Downloads");

    // The tilde expands to the test home, and the trailing slash is dropped.
    s.addExcludedPath("~/Downloads/");
    EXPECT_EQ(s.excludedPaths(), QStringList{downloads});

    int writes = 0;
    QObject::connect(&s, &AppSettings::changed, [&] { ++writes; });
    // Adding a path already present, or an empty one, changes nothing and sends no signal.
    s.addExcludedPath("~/Downloads");
    s.addExcludedPath("");
    EXPECT_EQ(writes, 0);

    s.removeExcludedPath("~/Downloads");  // not standardised: nothing removed, still stored
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(s.excludedPaths(), QStringList{downloads});

    s.removeExcludedPath(downloads);
    s.addExcludedPath("/b");
    s.addExcludedPath("/a");
    s.addExcludedPath("/B");
    // This standardises to /a, which is already present. Sorting is by code unit, so /B comes
    // before /a, and a path differing only in case is kept as a separate entry.
    s.addExcludedPath("/x/../a/./");
    EXPECT_EQ(s.excludedPaths(), (QStringList{"/B", "/a", "/b"}));
    // The stored array has the same sorted order as the in-memory list.
    EXPECT_EQ(UserDefaults(storePath()).stringArray("excludedPaths"), (QStringList{"/B", "/a", "/b"}));
}

TEST(AppSettings, SharedInstanceUsesTheTestHome)
{
    // The shared instance writes to the same store as the instances built in the other tests.
    AppSettings::shared().setOldFileAgeDays(44);
    EXPECT_EQ(UserDefaults(storePath()).integer("oldFileAgeDays"), 44);
    EXPECT_EQ(storePath().rfind(TestEnvironment::home(), 0), 0u);
}
