/*
 * Maps each AppMode and NavSection case to its title, symbol and section through tables indexed by
 * the enum value, so table order must follow the enum order in AppMode.h. Lookups by title scan
 * allCases() and compare against these same texts.
 */
#include "foundation/AppMode.h"

namespace {
struct ModeInfo {
    const char* title;
    const char* icon;
    AppMode::NavSection::Case section;
};
using S = AppMode::NavSection;
// One row per AppMode::Case in enum order, read directly as kModes[case_], so a new mode's row
// must sit at its enumerator's index.
constexpr ModeInfo kModes[] = {
    {"Dashboard", "gauge.with.dots.needle.67percent", S::overview},
    {"Health Check", "gauge.with.needle.fill", S::overview},
    {"Space Scanner", "square.grid.2x2.fill", S::overview},
    {"Smart Clean", "sparkles", S::cleaning},
    {"Uninstaller", "app.gift.fill", S::cleaning},
    {"Duplicates", "doc.on.doc.fill", S::cleaning},
    {"Similar Photos", "photo.stack.fill", S::cleaning},
    {"Quarantine", "shield.lefthalf.filled", S::cleaning},
    {"Large Files", "arrow.up.doc.fill", S::cleaning},
    {"Startup", "power.circle.fill", S::performance},
    {"Maintenance", "wrench.and.screwdriver.fill", S::performance},
    {"Dev Cleanup", "hammer.fill", S::performance},
    {"Privacy", "lock.shield.fill", S::privacy},
    {"Clean Mode", "hands.sparkles.fill", S::privacy},
    {"Snapshots", "camera.on.rectangle.fill", S::privacy},
    {"Settings", "gearshape", S::app},
};
// Indexed by NavSection::Case; these texts are also what NavSection::fromRawValue matches.
constexpr const char* kSectionTitles[] = {"Overview", "Cleaning", "Performance", "Privacy & Care", "App"};
}  // namespace

QString AppMode::rawValue() const { return QString::fromUtf8(kModes[case_].title); }
QString AppMode::iconName() const { return QString::fromUtf8(kModes[case_].icon); }
AppMode::NavSection AppMode::section() const { return NavSection(kModes[case_].section); }

const std::vector<AppMode>& AppMode::allCases()
{
    static const std::vector<AppMode> all = [] {
        std::vector<AppMode> v;
        // Relies on settings being the last enumerator: with sixteen cases, i runs from 0 to 15.
        for (int i = 0; i <= settings; ++i) v.emplace_back(static_cast<Case>(i));
        return v;
    }();
    return all;
}

std::optional<AppMode> AppMode::fromRawValue(const QString& text)
{
    // Exact, case-sensitive comparison with each title in turn: "Dashboard" finds a mode,
    // "dashboard" finds none.
    for (AppMode m : allCases())
        if (m.rawValue() == text) return m;
    return std::nullopt;
}

QString AppMode::NavSection::rawValue() const { return QString::fromUtf8(kSectionTitles[case_]); }

const std::vector<AppMode>& AppMode::NavSection::modes() const
{
    // Sidebar order within each section, which differs from the enum order (Cleaning lists
    // uninstaller fifth, privacy lists snapshots before cleaningMode); each list holds the same
    // modes whose kModes row names that section.
    static const std::vector<AppMode> lists[] = {
        {dashboard, healthCheck, scanner},
        {cleaner, duplicates, similarPhotos, largeFiles, uninstaller, quarantine},
        {startupItems, maintenance, devCleanup},
        {AppMode::privacy, snapshots, cleaningMode},
        {settings},
    };
    return lists[case_];
}

const std::vector<AppMode::NavSection>& AppMode::NavSection::allCases()
{
    static const std::vector<NavSection> all = {overview, cleaning, performance, privacy, app};
    return all;
}

std::optional<AppMode::NavSection> AppMode::NavSection::fromRawValue(const QString& text)
{
    for (NavSection s : allCases())
        if (s.rawValue() == text) return s;
    return std::nullopt;
}
