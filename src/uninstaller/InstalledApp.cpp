/*
 * Converts leftover categories to and from their display text and sums the bytes an uninstall
 * would remove. fromRawValue inverts rawValue by trying each category in allCategories order, so
 * an enumerator missing from that array could never be read back. The size helpers read only
 * appSize and relatedPaths; amountToFree adds the app's own bytes only when canTrashBundle allows
 * it.
 */
#include "uninstaller/InstalledApp.h"

QString RelatedFile::rawValue(Category category)
{
    switch (category) {
    case Category::cache: return QStringLiteral("Caches");
    case Category::applicationSupport: return QStringLiteral("App Data");
    case Category::preferences: return QStringLiteral("Preferences");
    case Category::savedState: return QStringLiteral("Saved State");
    case Category::containers: return QStringLiteral("Containers");
    case Category::logs: return QStringLiteral("Logs");
    case Category::crashReports: return QStringLiteral("Crash Reports");
    case Category::other: return QStringLiteral("Other");
    }
    return {};
}

std::optional<RelatedFile::Category> RelatedFile::fromRawValue(const QString& text)
{
    for (const Category category : allCategories())
        if (rawValue(category) == text) return category;
    return std::nullopt;
}

const std::array<RelatedFile::Category, 8>& RelatedFile::allCategories()
{
    static const std::array<Category, 8> all = {Category::cache,      Category::applicationSupport,
                                                Category::preferences, Category::savedState,
                                                Category::containers, Category::logs,
                                                Category::crashReports, Category::other};
    return all;
}

uint64_t InstalledApp::totalSize() const
{
    uint64_t total = appSize;
    for (const RelatedFile& file : relatedPaths) total += file.size;
    return total;
}

uint64_t InstalledApp::selectedSize(const std::set<std::string>& selected) const
{
    uint64_t total = 0;
    // A leftover whose path is not in selected adds nothing. A selected path with no leftover
    // record is never visited. Example: sizes 10 and 20 with only the first path selected give 10.
    for (const RelatedFile& file : relatedPaths)
        if (selected.count(file.path)) total += file.size;
    return total;
}

uint64_t InstalledApp::amountToFree(bool includeApp, const std::set<std::string>& selected) const
{
    // Example: a package-managed app of 500 bytes with includeApp true still adds 0, so only the
    // selected leftovers count.
    return (includeApp && canTrashBundle() ? appSize : 0) + selectedSize(selected);
}
