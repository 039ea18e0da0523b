// The sixteen modules of the main window, with their titles and symbol names, and the five sidebar
// sections that group and order them. Pure constants.
#pragma once

#include <QString>
#include <optional>
#include <vector>

// A value type over Case whose title, symbol and section come from the tables in AppMode.cpp; the
// implicit constructor lets a bare enumerator stand wherever an AppMode is expected.
class AppMode {
public:
    enum Case {
        dashboard, healthCheck, scanner, cleaner, uninstaller, duplicates, similarPhotos, quarantine,
        // settings must stay last, since allCases() counts up to it.
        largeFiles, startupItems, maintenance, devCleanup, privacy, cleaningMode, snapshots, settings
    };

    class NavSection {
    public:
        // Order matches kSectionTitles and the lists in modes().
        enum Case { overview, cleaning, performance, privacy, app };
        constexpr NavSection(Case c) : case_(c) {}
        constexpr Case value() const { return case_; }
        QString rawValue() const;
        // The id is the title, so renaming a title changes the id.
        QString id() const { return rawValue(); }
        const std::vector<AppMode>& modes() const;
        static const std::vector<NavSection>& allCases();
        static std::optional<NavSection> fromRawValue(const QString& text);
        constexpr bool operator==(const NavSection&) const = default;

    private:
        Case case_;
    };

    constexpr AppMode(Case c) : case_(c) {}
    constexpr Case value() const { return case_; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString iconName() const;
    NavSection section() const;

    static const std::vector<AppMode>& allCases();
    static std::optional<AppMode> fromRawValue(const QString& text);
    constexpr bool operator==(const AppMode&) const = default;

private:
    Case case_;
};

// Hashes the enum value alone, so equal modes hash alike as QSet or QHash keys.
inline size_t qHash(AppMode mode, size_t seed = 0) { return static_cast<size_t>(mode.value()) ^ seed; }
