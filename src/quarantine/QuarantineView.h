// The screen of the Quarantine module: the store's totals, a filter and four sort orders over its
// records, the records as rows to tick, restore or delete, a selection bar, and "Restore All" /
// "Purge All" behind a confirmation; the store's progress while a whole-store batch runs and each
// new outcome sentence as a toast. It keeps only view state (selection, filter, order, which
// confirmation is open); every change to records goes through the store, which owns the work, so
// a batch runs on after the screen is gone. While the store still reads its files it shows a
// spinner. The main window creates it each time the module is shown.
#pragma once

#include "quarantine/QuarantineItem.h"
#include "quarantine/QuarantineItemList.h"

#include <QCollatorSortKey>
#include <QColor>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnimatedValue;
class QGraphicsOpacityEffect;
class QLabel;
class QuarantineBottomBar;
class QuarantineConfirmOverlay;
class QuarantineEmptyState;
class QuarantineFilterBar;
class QuarantineListView;
class QuarantineProgressSlot;
class QuarantineService;
class QuarantineStatsBar;
class ResultToastModifier;
class SpinnerView;

class QuarantineView : public QWidget {
    Q_OBJECT
public:
    enum class SortOrder { dateDesc, dateAsc, sizeDesc, nameAsc };
    // The option titles, which are also the orders' raw values.
    static QString rawValue(SortOrder order);
    static std::optional<SortOrder> sortOrderFromRawValue(const QString& text);
    static const std::array<SortOrder, 4>& allSortOrders();

    // The confirmations.
    static inline const QString kPurgeIcon = QStringLiteral("trash.fill");
    static inline const QString kPurgeTitle = QStringLiteral("Permanently Delete All?");
    static inline const QString kPurgeMessageFormat =
        QStringLiteral("%1 items (%2) will be permanently removed. This cannot be undone.");
    static inline const QString kPurgeConfirmLabel = QStringLiteral("Delete All");
    static inline const QString kRestoreAllIcon = QStringLiteral("arrow.uturn.backward.circle.fill");
    static inline const QString kRestoreAllTitle = QStringLiteral("Restore All Files?");
    static inline const QString kRestoreAllMessageFormat =
        QStringLiteral("%1 items will be restored to their original locations.");
    // The toast: a check for outcomes, a warning triangle for failures.
    static inline const QString kSuccessIcon = QStringLiteral("checkmark.circle.fill");
    static inline const QString kFailureIcon = QStringLiteral("exclamationmark.triangle.fill");
    // The purge period as the totals and the empty state name it.
    static inline const QString kOneDayText = QStringLiteral("1 day");
    static inline const QString kDaysFormat = QStringLiteral("%1 days");
    // Items the folder holds that no record names ("%1" their number, "%2" the folder's real path).
    static inline const QString kUnrecordedFormat =
        QStringLiteral("%1 items in %2 have no record and cannot be restored from here; they are kept.");

    // On the shared store.
    explicit QuarantineView(QWidget* parent = nullptr);
    // On a given store (tests use a temporary one); the store must outlive the screen.
    explicit QuarantineView(QuarantineService& service, QWidget* parent = nullptr);
    ~QuarantineView() override;

    // The records in list order: those whose file name or category contains `searchText` (case
    // ignored; an empty text keeps all), in store order, then stably sorted by `order`.
    static std::vector<QuarantineItem> filteredItems(const std::vector<QuarantineItem>& items, const QString& searchText,
                                                     SortOrder order);
    // The same as indices into `items`; `matches(i)` says whether record i passes the filter.
    // `nameKeys` (one per record, from nameSortKeys) saves collating the names again.
    static std::vector<size_t> listOrder(const QuarantineItemList& items, SortOrder order,
                                         const std::function<bool(size_t)>& matches,
                                         const std::vector<QCollatorSortKey>* nameKeys = nullptr);
    // The keys "Name" sorts by, of the records from `from` on: the user's collation, case ignored.
    static std::vector<QCollatorSortKey> nameSortKeys(const QuarantineItemList& items, size_t from = 0);
    static QString periodText(int64_t days);
    QString purgeMessage() const;
    QString restoreAllMessage() const;

    const QSet<QUuid>& selectedItems() const { return selectedItems_; }
    SortOrder sortOrder() const { return sortOrder_; }
    const QString& searchText() const { return searchText_; }
    // Whether the list column (not the empty state) is what the screen shows.
    bool showsList() const;
    // Whether the screen waits for the store to read its files.
    bool showsLoading() const;
    // Store changes in quick succession (a batch over thousands of records) are drawn at most
    // every kRefreshInterval; true while a later one waits.
    bool hasPendingRefresh() const;
    static constexpr int kRefreshIntervalMs = 40;

    QuarantineStatsBar* statsBar() const { return statsBar_; }
    QuarantineProgressSlot* progressSlot() const { return progress_; }
    QuarantineFilterBar* filterBar() const { return filterBar_; }
    QuarantineListView* listView() const { return list_; }
    QuarantineBottomBar* bottomBar() const { return bottomBar_; }
    QuarantineEmptyState* emptyState() const { return emptyState_; }
    // The line below the totals about items no record names; hidden while there are none.
    QLabel* unrecordedLine() const { return unrecordedLine_; }
    QString unrecordedText() const;
    SpinnerView* loadingSpinner() const { return loading_; }
    // Null while the confirmation is not shown.
    QuarantineConfirmOverlay* purgeConfirmOverlay() const;
    QuarantineConfirmOverlay* restoreAllConfirmOverlay() const;
    ResultToastModifier* toast() const { return toast_; }

    static QColor background();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void itemsChanged();
    void refreshItems(bool animated);
    // The list order from scratch: after a new filter or order, or the first records.
    std::vector<size_t> currentOrder();
    bool matchesFilter(size_t index);
    // The records appended since the last look, `from` on, placed into the order kept so far;
    // `placedAt` gets the places in the new order that their rows take.
    void placeAppended(std::vector<size_t>& order, size_t from, std::vector<int>& placedAt);
    // Puts off the refreshes of the next kRefreshIntervalMs into one at its end.
    void holdRefreshes();
    void refreshList();
    void refreshSelection();
    void refreshPeriod();
    void refreshToast();
    void refreshPhase();
    void toggleSelection(const QUuid& id);
    void clearSelection();
    std::vector<QuarantineItem> selectedInStoreOrder() const;
    void restoreSelected();
    void deleteSelected();
    void showConfirm(QPointer<QuarantineConfirmOverlay>& overlay, bool show,
                     const std::function<QuarantineConfirmOverlay*()>& make);
    void setShowPurgeConfirm(bool show);
    void setShowRestoreAllConfirm(bool show);

    QuarantineService& service_;
    QSet<QUuid> selectedItems_;
    SortOrder sortOrder_ = SortOrder::dateDesc;
    QString searchText_;
    size_t shownCount_ = 0;
    // The records the list shows (a copy that shares the store's, taken at each refresh), their
    // order, and, once a filter is typed or "Name" chosen, their lower-cased names and categories
    // and their collation keys. A refresh brings all of these up to date from what changed: the
    // store only takes records out and adds them at the end.
    QuarantineItemList records_;
    std::vector<size_t> order_;
    std::vector<std::pair<QString, QString>> matchKeys_;
    std::vector<QCollatorSortKey> nameKeys_;
    bool refreshHeld_ = false;
    bool refreshDue_ = false;

    QuarantineEmptyState* emptyState_;
    QWidget* column_;
    QuarantineStatsBar* statsBar_;
    QLabel* unrecordedLine_;
    QuarantineProgressSlot* progress_;
    QuarantineFilterBar* filterBar_;
    QuarantineListView* list_;
    QuarantineBottomBar* bottomBar_;
    QPointer<QuarantineConfirmOverlay> purgeOverlay_;
    QPointer<QuarantineConfirmOverlay> restoreAllOverlay_;
    ResultToastModifier* toast_;
    AnimatedValue* phase_;  // 0 empty state … 1 list column
    SpinnerView* loading_;
    bool shownLoaded_ = false;  // the store was loaded at the last refresh
    QGraphicsOpacityEffect* columnFade_ = nullptr;
};
