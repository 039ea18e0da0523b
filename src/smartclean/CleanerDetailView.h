// The Smart Clean pane of one category: its icon, name, item count and size, a select-all button,
// the description, an expandable note on why removal is safe, extension chips and a search field
// over the category's items, largest first. It changes nothing but the items' selection and calls
// onItemToggle after every such change. The screen keeps one pane and hands it the chosen category
// (setCategory), so the search, the chip in force and the open note carry over. Main thread.
#pragma once

#include "smartclean/CleanerCategory.h"

#include <QMetaObject>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class CleanerItemList;
class CleanerPaintedButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class TextBlock;

class CleanerDetailView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kItemsFormat = QStringLiteral("%1 items");
    static inline const QString kSeparator = QStringLiteral("•");
    static inline const QString kSelectAll = QStringLiteral("Select All");
    static inline const QString kDeselectAll = QStringLiteral("Deselect All");
    static inline const QString kDetailsTitle = QStringLiteral("What happens after deletion?");
    static inline const QString kShowDetails = QStringLiteral("Why is this safe?");
    static inline const QString kHideDetails = QStringLiteral("Hide Details");
    static inline const QString kAllChip = QStringLiteral("All");
    static inline const QString kPlaceholder = QStringLiteral("Filter items...");
    static inline const QString kEmptyText = QStringLiteral("No items match your filter");
    static constexpr size_t kMaxChips = 8;

    using Items = std::vector<CleanerItemPtr>;

    // The extension of a name: the text after its last ".", lower case; empty without one.
    static QString extensionOf(const QString& name);
    // The items that have `extension` (when given) and whose name holds `search` (when not empty),
    // case-insensitively, in the category's order. Paths are never searched; spaces count.
    static Items filteredItems(const Items& items, const std::optional<QString>& extension, const QString& search);
    // Largest first; equal sizes keep their order.
    static Items sortedItems(Items filtered);
    // The extensions offered as chips: the most frequent first, at most eight; equal counts keep the
    // order in which the extensions first appear. Names without an extension are passed over.
    static std::vector<QString> uniqueExtensions(const Items& items);
    static int64_t countForExtension(const Items& items, const QString& extension);
    // The chips' extensions with their counts, as uniqueExtensions orders them, in one pass.
    static std::vector<std::pair<QString, int64_t>> extensionCounts(const Items& items);

    CleanerDetailView(CleanerCategoryPtr category, std::function<void()> onItemToggle, QWidget* parent = nullptr);

    // Shows another category; the search, the chip in force and the note stay as they are.
    void setCategory(CleanerCategoryPtr category);
    const CleanerCategoryPtr& category() const { return category_; }

    // The view's own state and what it shows, for tests and pictures.
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    const std::optional<QString>& selectedExtension() const { return selectedExtension_; }
    // What a click on a chip does (none: the "All" chip).
    void chooseExtension(const std::optional<QString>& extension);
    bool showsLearnMore() const { return showLearnMore_; }
    void toggleLearnMore();
    // Selects or clears every item, then tells the owner.
    void toggleAll();
    // While locked (a cleanup runs), the select-all button, the chips and the item rows ignore clicks.
    void setLocked(bool locked);
    bool isLocked() const { return locked_; }

    QString selectAllLabel() const;
    QString countText() const;
    QString sizeText() const;
    // The chips as shown: label and count, "All" first.
    std::vector<std::pair<QString, int64_t>> chips() const;
    bool showsEmptyState() const;
    CleanerItemList* list() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    bool showsClearButton() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildHeader();
    void categoryChanged(bool newCategory);
    void rebuildChips();
    void refreshItems(bool toTop);
    void refreshHeader();
    void itemToggled();

    CleanerCategoryPtr category_;
    std::function<void()> onItemToggle_;
    QMetaObject::Connection watch_;
    QString searchText_;
    std::optional<QString> selectedExtension_;
    bool showLearnMore_ = false;
    bool locked_ = false;
    // The list of items the chips, the size and the list were last worked out for: a change of
    // the category that leaves it (its check mark, a scan flag) costs no pass over the items.
    uint64_t seenItems_ = 0;
    QString sizeText_;

    QWidget* header_ = nullptr;
    QWidget* icon_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* dot_ = nullptr;
    QLabel* size_ = nullptr;
    CleanerPaintedButton* selectButton_ = nullptr;
    TextBlock* description_ = nullptr;
    QWidget* details_ = nullptr;
    QWidget* detailsIcon_ = nullptr;
    TextBlock* safety_ = nullptr;
    TextBlock* regeneration_ = nullptr;
    CleanerPaintedButton* detailsButton_ = nullptr;
    QWidget* chipStrip_ = nullptr;
    QHBoxLayout* chipRow_ = nullptr;
    std::vector<CleanerPaintedButton*> chipButtons_;
    QLineEdit* search_ = nullptr;
    CleanerPaintedButton* clear_ = nullptr;
    QWidget* rule_ = nullptr;
    QStackedWidget* itemsArea_ = nullptr;
    QWidget* empty_ = nullptr;
    CleanerItemList* list_ = nullptr;
};
