// The bar over the large-files list: the search field, the sort chips ("Size", "Name", "Date") and
// "Select All" / "Deselect All". Shows what the screen sets and reports each edit and click. Owned
// by LargeFilesView.
#pragma once

#include "largefiles/LargeFilesModel.h"

#include <QWidget>
#include <vector>

class SearchField;
class TintedButton;

class LargeFilesToolbar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSearchPlaceholder = QStringLiteral("Search files...");
    static inline const QString kSortLabel = QStringLiteral("Sort:");
    static inline const QString kSelectAllLabel = QStringLiteral("Select All");
    static inline const QString kDeselectAllLabel = QStringLiteral("Deselect All");
    static constexpr double kMaxSearchWidth = 200;

    explicit LargeFilesToolbar(QWidget* parent = nullptr);

    // `allSelected`: as many files are selected as the search shows.
    void setState(SortOption sortBy, bool allSelected);
    SearchField* searchField() const { return search_; }
    const std::vector<TintedButton*>& sortChips() const { return sortChips_; }
    TintedButton* selectAllButton() const { return selectAll_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void searchChanged(const QString& text);
    void sortChosen(SortOption option);
    void selectAllClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    SearchField* search_;
    std::vector<TintedButton*> sortChips_;
    TintedButton* selectAll_;
};
