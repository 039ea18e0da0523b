/*
 * Checks that modes and sidebar sections map to and from their display titles, and that the
 * sections together list every mode exactly once, in sidebar order.
 */
#include "foundation/AppMode.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(AppMode, TitlesLookUpExactly)
{
    EXPECT_EQ(AppMode::fromRawValue(QStringLiteral("Startup")), AppMode(AppMode::startupItems));
    // Lookup matches the displayed title only, so the case name misses, as do a lowercase title
    // and an empty string.
    EXPECT_FALSE(AppMode::fromRawValue(QStringLiteral("startupItems")));
    EXPECT_FALSE(AppMode::fromRawValue(QStringLiteral("space scanner")));
    EXPECT_FALSE(AppMode::fromRawValue(QString()));
    EXPECT_EQ(AppMode::NavSection::fromRawValue(QStringLiteral("Privacy & Care")),
              AppMode::NavSection(AppMode::NavSection::privacy));
    EXPECT_FALSE(AppMode::NavSection::fromRawValue(QStringLiteral("Privacy")));
    // Round trip over all cases: every mode's title reads back to that same mode.
    for (AppMode m : AppMode::allCases()) EXPECT_EQ(AppMode::fromRawValue(m.rawValue()), m);
}

TEST(AppMode, SectionsListEveryModeOnceInSidebarOrder)
{
    QStringList order;
    for (AppMode::NavSection s : AppMode::NavSection::allCases())
        for (AppMode m : s.modes()) {
            order << m.rawValue();
            // Each mode must also name, through section(), the section that lists it.
            EXPECT_EQ(m.section(), s) << m.rawValue().toStdString();
        }
    EXPECT_EQ(order, (QStringList{"Dashboard", "Health Check", "Space Scanner", "Smart Clean", "Duplicates",
                                  "Similar Photos", "Large Files", "Uninstaller", "Quarantine", "Startup",
                                  "Maintenance", "Dev Cleanup", "Privacy", "Snapshots", "Clean Mode", "Settings"}));
    // The sixteen titles above plus this count mean no mode lies outside a section.
    EXPECT_EQ(AppMode::allCases().size(), 16u);
    EXPECT_EQ(AppMode(AppMode::settings).iconName(), QStringLiteral("gearshape"));
    EXPECT_EQ(AppMode(AppMode::dashboard).iconName(), QStringLiteral("gauge.with.dots.needle.67percent"));
    EXPECT_EQ(AppMode::NavSection(AppMode::NavSection::privacy).rawValue(), QStringLiteral("Privacy & Care"));
}
