// One Smart Clean junk category: its kind with the kind's fixed texts, symbol, colour and risk, and
// the items the kind's scanner found. Shared by the engine's list and the screens (held by shared
// pointer, so a screen may keep showing a category that a rescan dropped). Main thread.
#pragma once

#include "smartclean/CleanerItem.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CleanerCategory : public QObject {
    Q_OBJECT
public:
    // Declaration order is the order of every list of kinds; the raw value is the case name.
    enum class CategoryType {
        applicationCaches,
        browserCaches,
        applicationLogs,
        systemLogs,
        unusedDiskImages,
        applicationLeftovers,
        iTunesTemp,
        mailCaches,
        xcodeJunk,
        trash,
        downloads,
        largeFiles,
        screenshots,
        dockerData,
        nodeModules,
        homebrewCache,
        vsCodeCache,
        iOSBackups,
    };
    static constexpr size_t kTypeCount = 18;

    enum class RiskLevel { safe, moderate, caution };

    // The risk badge of a category row.
    struct RiskBadge {
        QString symbol;
        QColor color;
        QString label;
        QString explanation;
        // The label, " — " and the explanation.
        QString tooltip() const;
    };

    static const std::array<CategoryType, kTypeCount>& allCases();
    // Exactly the eighteen raw values; nothing for any other text (case matters).
    static std::optional<CategoryType> fromRawValue(const QString& text);
    static QString rawValue(CategoryType type);
    static QString displayName(CategoryType type);
    static QString description(CategoryType type);
    static QString iconName(CategoryType type);
    static QColor iconColor(CategoryType type);
    static QString safetyExplanation(CategoryType type);
    static QString regenerationInfo(CategoryType type);
    static RiskLevel riskLevel(CategoryType type);
    static const RiskBadge& badge(RiskLevel level);
    // The bytes of the items (only the selected ones when asked), each path counted once.
    static uint64_t countOnce(const std::vector<CleanerItemPtr>& items, bool selectedOnly = false);

    explicit CleanerCategory(CategoryType type);

    const QUuid& id() const { return id_; }
    CategoryType type() const { return type_; }
    QString rawValue() const { return rawValue(type_); }
    QString name() const { return displayName(type_); }
    QString description() const { return description(type_); }
    QString iconName() const { return iconName(type_); }
    QColor iconColor() const { return iconColor(type_); }
    RiskLevel riskLevel() const { return riskLevel_; }

    // Largest first as the engine stores them; the order the screens list them in.
    const std::vector<CleanerItemPtr>& items() const { return items_; }
    // `totalSize`, when given, is the list's total as countOnce gives it for these items in this
    // order, worked out by a caller that had them at hand (the scan's worker).
    void setItems(std::vector<CleanerItemPtr> items, std::optional<uint64_t> totalSize = std::nullopt);
    bool isScanning() const { return isScanning_; }
    void setScanning(bool scanning);
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);

    // A number for the current list of items, new at every setItems and never shared with another
    // category's list: what is worked out from the list alone may be kept while it stays.
    uint64_t itemsGeneration() const { return itemsGeneration_; }

    // The byte totals count a path once, also when an item lies inside another item of the same
    // category. Each is worked out once per list of items (and, for the selected one, per change
    // of any item's selection), however often it is read.
    uint64_t totalSize() const;
    uint64_t selectedSize() const;
    int64_t selectedCount() const;

    // Selects every item unless all are selected already (then clears them all), and sets the
    // category's own check mark to the same value.
    void toggleAll();

signals:
    // Items, scanning or the check mark changed. An item's own selection is announced by the item.
    void changed();

private:
    QUuid id_ = QUuid::createUuid();
    CategoryType type_;
    RiskLevel riskLevel_;
    std::vector<CleanerItemPtr> items_;
    uint64_t itemsGeneration_;
    mutable std::optional<uint64_t> totalSize_;  // worked out on first use after setItems
    struct SelectedSize {
        uint64_t selectionGeneration = 0, bytes = 0;
    };
    mutable std::optional<SelectedSize> selectedSize_;  // for the current list
    bool isScanning_ = false;
    bool isSelected_ = false;
};

using CleanerCategoryPtr = std::shared_ptr<CleanerCategory>;
