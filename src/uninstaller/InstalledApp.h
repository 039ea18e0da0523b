// The uninstaller's records: one discovered application with its leftovers, and one leftover with
// the kind of place it was found in. Plain values, made by AppUninstallerService's scan and copied
// freely by the screens.
#pragma once

#include "platform/WalkedItem.h"

#include <QIcon>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct RelatedFile {
    enum class Category { cache, applicationSupport, preferences, savedState, containers, logs, crashReports, other };

    // The display texts, which are also the raw values.
    static QString rawValue(Category category);
    // Only an exact, case-sensitive raw value names a category.
    static std::optional<Category> fromRawValue(const QString& text);
    static const std::array<Category, 8>& allCategories();

    QUuid id = QUuid::createUuid();
    std::string path;
    std::string name;  // the entry's own name, as bytes
    uint64_t size = 0;
    Category category = Category::other;
    bool isSelected = true;
    // The entry as the search found it: only that entry is ever removed.
    std::optional<WalkedItem> found;

    // Two records of one path are one leftover, whatever else they say.
    bool operator==(const RelatedFile& other) const { return path == other.path; }
};

struct InstalledApp {
    // Where the application came from: an application bundle, or one of this machine's desktop
    // applications.
    enum class Kind { bundle, appImage, debianPackage, flatpak, snap, other };

    QUuid id = QUuid::createUuid();
    QString name;
    QString bundleId;
    std::string appPath;
    uint64_t appSize = 0;
    QIcon icon;  // null when the application has none
    std::vector<RelatedFile> relatedPaths;
    Kind kind = Kind::bundle;
    // The app itself as discovery found it (a bundle or an AppImage): only that goes to the Trash.
    std::optional<WalkedItem> found;

    uint64_t totalSize() const;
    // Bytes of the leftovers whose paths are in `selected`; other paths add nothing.
    uint64_t selectedSize(const std::set<std::string>& selected) const;
    // What removing it would free: the app itself when it is included and can go, plus the chosen
    // leftovers.
    uint64_t amountToFree(bool includeApp, const std::set<std::string>& selected) const;
    // Only what can go to the Trash and come back goes: bundles and the user's AppImages. Packages
    // belong to their package manager.
    bool canTrashBundle() const { return kind == Kind::bundle || kind == Kind::appImage; }
    bool isManagedByPackageManager() const
    {
        return kind == Kind::debianPackage || kind == Kind::flatpak || kind == Kind::snap;
    }
};

// Hashing by path, as equality goes.
struct RelatedFileHash {
    size_t operator()(const RelatedFile& file) const { return std::hash<std::string>()(file.path); }
};
