/*
 * Builds the quarantine screen: a column of stats bar, unrecorded-folder line, progress slot,
 * filter bar, list and bottom bar, with an empty state and a loading spinner over the same area.
 * It follows QuarantineService signals. itemsChanged leads to refreshItems, which diffs the new
 * records against its kept copy, keeps the per-record match and name keys aligned, merges appended
 * records into the current order, and then has the list either animate its row changes or replace
 * its rows. A phase value between 0 and 1 cross-fades the empty state and the column. The
 * selection is a set of ids, turned into records only when an action runs.
 */
#include "quarantine/QuarantineView.h"

#include "foundation/AppSettings.h"
#include "foundation/Clock.h"
#include "foundation/ColorPalette.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/PlainLabel.h"
#include "kit/ResultToastModifier.h"
#include "kit/SpinnerView.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineBottomBar.h"
#include "quarantine/QuarantineConfirmOverlay.h"
#include "quarantine/QuarantineEmptyState.h"
#include "quarantine/QuarantineFilterBar.h"
#include "quarantine/QuarantineListView.h"
#include "quarantine/QuarantineProgressSlot.h"
#include "quarantine/QuarantineService.h"
#include "quarantine/QuarantineSortSelector.h"
#include "quarantine/QuarantineStatPill.h"
#include "quarantine/QuarantineStatsBar.h"

#include <QCollator>
#include <QLocale>
#include <QFuture>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {
Motion phaseMotion() { return Motion::spring(0.4, 0.85); }

QString byteText(uint64_t bytes)
{
    // The formatter takes a signed count, so sizes beyond the int64_t maximum show as that
    // maximum.
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return FileStyleByteFormatter::format(static_cast<int64_t>(std::min(bytes, kMax)));
}

// Case is ignored by the Unicode lower-case mapping (never the locale's); canonically equivalent
// spellings match through the composed form.
QString matchForm(const QString& text) { return text.toLower().normalized(QString::NormalizationForm_C); }
}  // namespace

// --- Sort orders ---------------------------------------------------------------------------

QString QuarantineView::rawValue(SortOrder order)
{
    switch (order) {
    case SortOrder::dateDesc: return QStringLiteral("Newest");
    case SortOrder::dateAsc: return QStringLiteral("Oldest");
    case SortOrder::sizeDesc: return QStringLiteral("Largest");
    case SortOrder::nameAsc: return QStringLiteral("Name");
    }
    // Reached only for a value outside the four enumerators; it returns an empty text.
    return {};
}

// The inverse of rawValue, found by linear search; for example "Largest" gives sizeDesc, and any
// other text gives nullopt.
std::optional<QuarantineView::SortOrder> QuarantineView::sortOrderFromRawValue(const QString& text)
{
    for (SortOrder order : allSortOrders())
        if (rawValue(order) == text) return order;
    return std::nullopt;
}

const std::array<QuarantineView::SortOrder, 4>& QuarantineView::allSortOrders()
{
    // This sequence is the selector's display order, and its positions are the selector's option
    // indices.
    static const std::array<SortOrder, 4> all = {SortOrder::dateDesc, SortOrder::dateAsc, SortOrder::sizeDesc,
                                                 SortOrder::nameAsc};
    return all;
}

namespace {
QCollator nameCollator()
{
    // The user's collation; the C locale would compare code points ("B" before "a").
    QLocale locale;
    // Without this, the C locale's code-point order would put "B" before "a".
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    QCollator collator(locale);
    // Case-insensitive, so names that differ only in case are not ordered by case.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// What one order sorts by, read off the records in store order (never record by record through
// the list, which a million lookups would make slow): a key per record, and "a before b".
struct OrderKeys {
    // Only the key vector this order needs is filled; the others stay empty and are never indexed.
    QuarantineView::SortOrder order;
    std::vector<double> dates;
    std::vector<uint64_t> sizes;
    // Borrowed, not owned: the vector must outlive these keys and hold an entry for every store
    // index that is compared.
    const std::vector<QCollatorSortKey>* names = nullptr;

    OrderKeys(const QuarantineItemList& items, QuarantineView::SortOrder o, const std::vector<QCollatorSortKey>* nameKeys)
        : order(o), names(nameKeys)
    {
        using SortOrder = QuarantineView::SortOrder;
        if (order == SortOrder::dateDesc || order == SortOrder::dateAsc) {
            dates.reserve(items.size());
            for (const QuarantineItem& item : items) dates.push_back(item.quarantineDate.secondsSinceReferenceDate());
        } else if (order == SortOrder::sizeDesc) {
            sizes.reserve(items.size());
            for (const QuarantineItem& item : items) sizes.push_back(item.size);
        }
    }
    bool before(size_t a, size_t b) const
    {
        using SortOrder = QuarantineView::SortOrder;
        switch (order) {
        // Date and size comparisons are strict, so equal keys compare false both ways, and stable
        // sorting keeps their store order.
        case SortOrder::dateDesc: return dates[a] > dates[b];
        case SortOrder::dateAsc: return dates[a] < dates[b];
        case SortOrder::sizeDesc: return sizes[a] > sizes[b];
        // Equal collation keys compare as 0 and so tie, like the other orders.
        case SortOrder::nameAsc: return (*names)[a].compare((*names)[b]) < 0;
        }
        // Reached only for a value outside the four enumerators; every pair then counts as a tie.
        return false;
    }
};

// `kept` (ascending store indices) stably sorted by `keys`. Records come in date order, so a list
// already in order, or in the opposite one, is arranged in one pass instead of sorted.
void sortStably(std::vector<size_t>& kept, const OrderKeys& keys)
{
    auto before = [&](size_t a, size_t b) { return keys.before(a, b); };
    // A list already in order costs a single linear check.
    if (std::is_sorted(kept.begin(), kept.end(), before)) return;
    // When no adjacent pair is in ascending order, the sequence runs in the opposite order,
    // possibly with ties, as when dateAsc is applied to records stored newest first.
    const bool reversed = std::adjacent_find(kept.begin(), kept.end(), [&](size_t a, size_t b) { return before(a, b); }) == kept.end();
    if (reversed) {
        // Runs of equal keys keep their store order; the runs themselves come last to first.
        std::vector<size_t> out;
        out.reserve(kept.size());
        // Walks back from the end, finding each run of equal keys and copying it in its original
        // order. For example, with dateAsc and dates 5, 3, 3, 1 at indices 0 to 3, the runs are
        // [3], [1, 2] and [0], giving 3, 1, 2, 0.
        for (size_t end = kept.size(); end > 0;) {
            size_t start = end - 1;
            while (start > 0 && !before(kept[start], kept[start - 1])) --start;
            out.insert(out.end(), kept.begin() + static_cast<std::ptrdiff_t>(start), kept.begin() + static_cast<std::ptrdiff_t>(end));
            end = start;
        }
        kept = std::move(out);
        return;
    }
    // Any other arrangement is fully sorted, ties keeping their store order.
    std::stable_sort(kept.begin(), kept.end(), before);
}
}  // namespace

std::vector<QCollatorSortKey> QuarantineView::nameSortKeys(const QuarantineItemList& items, size_t from)
{
    const QCollator collator = nameCollator();
    std::vector<QCollatorSortKey> keys;
    // A `from` past the end reserves nothing rather than wrapping the unsigned subtraction.
    keys.reserve(items.size() - std::min(from, items.size()));
    size_t i = 0;
    for (const QuarantineItem& item : items)
        if (i++ >= from) keys.push_back(collator.sortKey(item.fileName));
    return keys;
}

std::vector<size_t> QuarantineView::listOrder(const QuarantineItemList& items, SortOrder order,
                                              const std::function<bool(size_t)>& matches,
                                              const std::vector<QCollatorSortKey>* nameKeys)
{
    std::vector<size_t> kept;
    kept.reserve(items.size());
    // kept holds store indices in ascending order, which sortStably's run handling relies on.
    for (size_t i = 0; i < items.size(); ++i)
        if (matches(i)) kept.push_back(i);
    // One collation key per record instead of a collation per comparison.
    std::vector<QCollatorSortKey> own;
    // Keys whose count differs from the record count cannot be indexed by store position, so fresh
    // ones are built for this call.
    if (order == SortOrder::nameAsc && (!nameKeys || nameKeys->size() != items.size())) {
        own = nameSortKeys(items);
        nameKeys = &own;
    }
    sortStably(kept, OrderKeys(items, order, nameKeys));
    return kept;
}

std::vector<QuarantineItem> QuarantineView::filteredItems(const std::vector<QuarantineItem>& items,
                                                          const QString& searchText, SortOrder order)
{
    const QuarantineItemList list(items);
    const QString needle = matchForm(searchText);
    // The indices listOrder returns are positions in `items`, which is how the results are picked
    // out below.
    const auto indices = listOrder(list, order, [&](size_t i) {
        // An empty search keeps every record; otherwise the match-form needle must occur in the
        // file name or in the category name.
        return searchText.isEmpty() || matchForm(items[i].fileName).contains(needle) ||
               matchForm(items[i].categoryName).contains(needle);
    });
    std::vector<QuarantineItem> out;
    out.reserve(indices.size());
    for (size_t i : indices) out.push_back(items[i]);
    return out;
}

// For example, 1 gives kOneDayText, and 30 gives kDaysFormat filled with 30.
QString QuarantineView::periodText(int64_t days) { return days == 1 ? kOneDayText : kDaysFormat.arg(days); }

QColor QuarantineView::background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }

// --- Construction --------------------------------------------------------------------------

QuarantineView::QuarantineView(QWidget* parent) : QuarantineView(QuarantineService::shared(), parent) {}

QuarantineView::QuarantineView(QuarantineService& service, QWidget* parent)
    : QWidget(parent), service_(service), phase_(new AnimatedValue(service.items().empty() ? 0.0 : 1.0, this))
{
    emptyState_ = new QuarantineEmptyState(periodText(QuarantineService::purgePeriodDays()), this);

    column_ = new QWidget(this);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar's buttons only open the confirmations; the work itself starts from the overlays'
    // confirm actions.
    statsBar_ = new QuarantineStatsBar([this] { setShowRestoreAllConfirm(true); }, [this] { setShowPurgeConfirm(true); },
                                       column_);
    // Plain text: the folder's path is the user's.
    auto* unrecorded = new QWidget(column_);
    auto* unrecordedRow = new QVBoxLayout(unrecorded);
    unrecordedRow->setContentsMargins(16, 6, 16, 0);
    unrecordedLine_ = plainLabel(QString(), AppFonts::font(11), ColorPalette::subtleText(), unrecorded);
    unrecordedLine_->setWordWrap(true);
    unrecordedRow->addWidget(unrecordedLine_);
    progress_ = new QuarantineProgressSlot(column_);
    // The filter bar starts from sortOrder_, which therefore already holds its initial order here.
    filterBar_ = new QuarantineFilterBar(sortOrder_, column_);
    list_ = new QuarantineListView(service_, column_);
    bottomBar_ = new QuarantineBottomBar([this] { restoreSelected(); }, [this] { deleteSelected(); }, column_);
    column->addWidget(statsBar_);
    column->addWidget(unrecorded);
    column->addWidget(progress_);
    column->addWidget(filterBar_);
    // With stretch 1, the list takes the height left over after the fixed bars.
    column->addWidget(list_, 1);
    column->addWidget(bottomBar_);

    // The spinner is a child of the view, not of the column, so it can show while the column is
    // hidden during loading.
    loading_ = new SpinnerView(Spinner::ControlSize::Large, QColor(255, 255, 255, 150), this);

    // The sentence the store already holds is not news: the toast starts from it.
    toast_ = new ResultToastModifier(this, service_.lastResult(), kSuccessIcon, SystemColors::green());

    connect(filterBar_, &QuarantineFilterBar::filterChanged, this, [this](const QString& text) {
        searchText_ = text;
        refreshList();
    });
    // The selector does not move its own highlight, so the view sets it after storing the order
    // and then rebuilds the list.
    connect(filterBar_->sortSelector(), &QuarantineSortSelector::chosen, this, [this](SortOrder order) {
        sortOrder_ = order;
        filterBar_->sortSelector()->setCurrent(order);
        refreshList();
    });
    connect(list_, &QuarantineListView::toggleRequested, this, [this](const QUuid& id) { toggleSelection(id); });
    connect(&service_, &QuarantineService::itemsChanged, this, [this] { itemsChanged(); });
    connect(&service_, &QuarantineService::progressChanged, this, [this] { progress_->setProgress(service_.progress()); });
    connect(&service_, &QuarantineService::lastResultChanged, this, [this] { refreshToast(); });
    connect(&AppSettings::shared(), &AppSettings::changed, this, [this] { refreshPeriod(); });
    connect(phase_, &AnimatedValue::changed, this, [this] { refreshPhase(); });

    // The signals report only later changes, so the current state is read once here;
    // refreshItems(false) shows records already loaded without animating.
    progress_->setProgress(service_.progress());
    refreshItems(false);
    refreshSelection();
    refreshPhase();
}

QuarantineView::~QuarantineView() = default;

void QuarantineView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background()); }

void QuarantineView::resizeEvent(QResizeEvent*)
{
    // Below the window's title strip when the main window shows the screen; the background, the
    // confirmations and the toast cover the whole screen.
    emptyState_->setGeometry(contentsRect());
    column_->setGeometry(contentsRect());
    const QSize spinner = loading_->sizeHint();
    // Centred in the content area at its hint size.
    loading_->setGeometry(QRect(contentsRect().center() - QPoint(spinner.width() / 2, spinner.height() / 2), spinner));
}

// --- Following the store -------------------------------------------------------------------

QString QuarantineView::purgeMessage() const
{
    // The count and size come from the whole store, not from the filtered list.
    return kPurgeMessageFormat.arg(service_.items().size()).arg(byteText(service_.totalSize()));
}

QString QuarantineView::restoreAllMessage() const { return kRestoreAllMessageFormat.arg(service_.items().size()); }

QuarantineConfirmOverlay* QuarantineView::purgeConfirmOverlay() const { return purgeOverlay_.data(); }
QuarantineConfirmOverlay* QuarantineView::restoreAllConfirmOverlay() const { return restoreAllOverlay_.data(); }

QString QuarantineView::unrecordedText() const
{
    const int64_t count = service_.unrecordedItemCount();
    if (count <= 0) return {};
    // The resolved folder path is preferred when the store has one.
    const std::string& folder = service_.realQuarantineDir().empty() ? service_.quarantineDir() : service_.realQuarantineDir();
    return kUnrecordedFormat.arg(count).arg(Paths::display(folder));
}

bool QuarantineView::showsList() const { return service_.isLoaded() && !service_.items().empty(); }

bool QuarantineView::showsLoading() const { return !service_.isLoaded(); }

bool QuarantineView::hasPendingRefresh() const { return refreshDue_; }

void QuarantineView::itemsChanged()
{
    // The first change of a burst is drawn at once, the rest together when the interval ends.
    if (refreshHeld_) {
        // The timer started by holdRefreshes draws the rest of the burst.
        refreshDue_ = true;
        return;
    }
    refreshItems(true);
    holdRefreshes();
}

void QuarantineView::holdRefreshes()
{
    refreshHeld_ = true;
    // On the shared clock, so that a test steps a long batch through the same refreshes every run.
    Clock::shared().schedule(kRefreshIntervalMs / 1000.0, this, [this] {
        refreshHeld_ = false;
        if (!refreshDue_) return;
        refreshDue_ = false;
        refreshItems(true);
        holdRefreshes();
    });
}

bool QuarantineView::matchesFilter(size_t index)
{
    if (searchText_.isEmpty()) return true;
    // Match keys are built on the first search and reused afterwards; a count that differs from
    // the records means they fell out of step and are rebuilt.
    if (matchKeys_.size() != records_.size()) {
        matchKeys_.clear();
        matchKeys_.reserve(records_.size());
        for (const QuarantineItem& item : records_) matchKeys_.emplace_back(matchForm(item.fileName), matchForm(item.categoryName));
    }
    const QString needle = matchForm(searchText_);
    return matchKeys_[index].first.contains(needle) || matchKeys_[index].second.contains(needle);
}

std::vector<size_t> QuarantineView::currentOrder()
{
    // Name keys are rebuilt only when their count no longer matches the records.
    if (sortOrder_ == SortOrder::nameAsc && nameKeys_.size() != records_.size()) nameKeys_ = nameSortKeys(records_);
    const auto* keys = sortOrder_ == SortOrder::nameAsc ? &nameKeys_ : nullptr;
    return listOrder(records_, sortOrder_, [this](size_t i) { return matchesFilter(i); }, keys);
}

void QuarantineView::placeAppended(std::vector<size_t>& order, size_t from, std::vector<int>& placedAt)
{
    if (from >= records_.size()) return;
    // Existing match keys are extended; when there are none, matchesFilter builds them all on
    // demand if a search is active.
    if (!matchKeys_.empty()) {
        for (size_t i = from; i < records_.size(); ++i)
            matchKeys_.emplace_back(matchForm(records_[i].fileName), matchForm(records_[i].categoryName));
    }
    // refreshItems has already brought nameKeys_ to `from` entries, so appending keeps it aligned
    // with records_.
    if (sortOrder_ == SortOrder::nameAsc) {
        std::vector<QCollatorSortKey> added = nameSortKeys(records_, from);
        nameKeys_.insert(nameKeys_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    }
    std::vector<size_t> added;
    for (size_t i = from; i < records_.size(); ++i)
        if (matchesFilter(i)) added.push_back(i);
    if (added.empty()) return;
    const OrderKeys keys(records_, sortOrder_, sortOrder_ == SortOrder::nameAsc ? &nameKeys_ : nullptr);
    // The new records are sorted among themselves first, which lets the merge below move only
    // forward through the kept rows.
    sortStably(added, keys);
    // Each new record after the ones it ties with: the kept records come first in store order.
    std::vector<size_t> merged;
    merged.reserve(order.size() + added.size());
    auto at = order.begin();
    for (size_t i : added) {
        // upper_bound finds the first kept row strictly after the new record, so a new record
        // lands after the rows it ties with. For example, with sizeDesc and kept sizes 9, 5, 5, 2,
        // a new size 5 goes to row 3. The search starts at `at` because the new records are sorted
        // too.
        const auto to = std::upper_bound(at, order.end(), i, [&](size_t a, size_t b) { return keys.before(a, b); });
        merged.insert(merged.end(), at, to);
        // This position is final, because later new records are only inserted after it.
        placedAt.push_back(static_cast<int>(merged.size()));
        merged.push_back(i);
        at = to;
    }
    merged.insert(merged.end(), at, order.end());
    order = std::move(merged);
}

void QuarantineView::refreshItems(bool animated)
{
    const QuarantineItemList now = service_.items();  // shares the store's records
    const size_t count = now.size();
    // The records a store has just read appear at once, not as a change.
    animated = animated && shownLoaded_;
    shownLoaded_ = service_.isLoaded();

    // What changed since the last look: the records that went and those added at the end, and
    // where their rows were and are in the list. The order and the keys follow without sorting again.
    constexpr size_t kMostFollowedRows = 200;  // beyond that many rows going or coming at once they just land
    // Maps each old store index to its new one; records that are gone stay at -1.
    std::vector<long> newIndex(records_.size(), -1);
    size_t kept = 0;
    {
        QuarantineItemList::IdCursor before(records_), after(now);
        // Walks both id sequences together, and a record survives when the next new id equals its
        // id. Surviving records keep their relative order, and new ones come only at the end. For
        // example, old A, B, C and new A, C, D map A to 0 and C to 1 and drop B, leaving D
        // appended from kept = 2.
        for (size_t i = 0; !before.atEnd(); ++i, before.next()) {
            if (!after.atEnd() && before.id() == after.id()) {
                newIndex[i] = static_cast<long>(kept++);
                after.next();
            }
        }
    }
    // Compacts a per-record vector down to the survivors, in their order; a vector whose size was
    // already out of step is emptied so that it gets rebuilt.
    auto keepSurvivors = [&](auto& perRecord) {
        if (perRecord.size() != records_.size()) {
            perRecord.clear();
            return;
        }
        size_t k = 0;
        for (size_t i = 0; i < perRecord.size(); ++i)
            if (newIndex[i] >= 0) perRecord[k++] = std::move(perRecord[i]);
        perRecord.erase(perRecord.begin() + static_cast<std::ptrdiff_t>(k), perRecord.end());
    };
    keepSurvivors(matchKeys_);
    keepSurvivors(nameKeys_);
    QuarantineListView::RowChange change;
    bool tooMany = false;
    std::vector<size_t> order;
    order.reserve(order_.size());
    // The rows of records that are gone are recorded by their old row position; past the cap, the
    // change just lands without being followed.
    for (size_t at = 0; at < order_.size(); ++at) {
        if (const long to = newIndex[order_[at]]; to >= 0) order.push_back(static_cast<size_t>(to));
        else if (change.removed.size() < kMostFollowedRows) change.removed.push_back(static_cast<int>(at));
        else tooMany = true;
    }
    records_ = now;
    // This must come before placeAppended, which extends nameKeys_ by the new records only.
    if (sortOrder_ == SortOrder::nameAsc && nameKeys_.size() != kept) nameKeys_ = nameSortKeys(records_);
    // No survivors means nothing to merge into, so the whole order is sorted, and every row counts
    // as added.
    if (kept == 0) {  // the first records: sorted whole
        order = currentOrder();
        if (order.size() > kMostFollowedRows) tooMany = true;
        else for (size_t at = 0; at < order.size(); ++at) change.added.push_back(static_cast<int>(at));
    } else {
        placeAppended(order, kept, change.added);
    }
    order_ = order;

    // Only a change of the store's record count moves rows; a filter or order change does not.
    tooMany = tooMany || change.removed.size() + change.added.size() > kMostFollowedRows;
    // Rows animate only when the record count changed and the change is small enough; anything
    // else replaces all the rows at once.
    if (animated && count != shownCount_ && !tooMany) list_->changeRows(records_, std::move(order), change);
    else list_->setRows(records_, std::move(order));
    shownCount_ = count;
    statsBar_->setValues(QString::number(count), byteText(service_.totalSize()),
                         periodText(QuarantineService::purgePeriodDays()), animated);
    const QString unrecorded = unrecordedText();
    unrecordedLine_->setText(unrecorded);
    // The line's row is hidden when there is no text, so it takes no height.
    unrecordedLine_->parentWidget()->setVisible(!unrecorded.isEmpty());
    emptyState_->setUnrecordedLine(unrecorded);
    // Open confirmations follow the store's current figures.
    if (purgeOverlay_) purgeOverlay_->setMessage(purgeMessage());
    if (restoreAllOverlay_) restoreAllOverlay_->setMessage(restoreAllMessage());
    if (animated) phase_->animateTo(count > 0 ? 1.0 : 0.0, phaseMotion());
    else phase_->jumpTo(count > 0 ? 1.0 : 0.0);
    // Called directly as well, so visibility updates even when the phase value itself did not
    // change.
    refreshPhase();
}

void QuarantineView::refreshList()
{
    order_ = currentOrder();
    list_->setRows(records_, order_);
}

void QuarantineView::refreshPeriod()
{
    const QString text = periodText(QuarantineService::purgePeriodDays());
    emptyState_->setPeriodText(text);
    statsBar_->autoPurgePill()->setValue(text, false);
}

void QuarantineView::refreshSelection()
{
    list_->setSelection(selectedItems_);
    bottomBar_->setSelectedCount(selectedItems_.size());
    bottomBar_->setVisible(!selectedItems_.isEmpty());
}

void QuarantineView::refreshToast()
{
    const bool failed = service_.lastResultFailed();
    toast_->setMessage(service_.lastResult(), failed ? kFailureIcon : kSuccessIcon,
                       failed ? ColorPalette::danger() : SystemColors::green());
}

void QuarantineView::refreshPhase()
{
    // Clamped, so a value outside 0 to 1 still gives a valid presence, opacity and visibility.
    const double phase = std::clamp(phase_->value(), 0.0, 1.0);
    const bool loading = showsLoading();
    loading_->setVisible(loading);
    emptyState_->setPresence(1.0 - phase);
    // At phase 0 only the empty state shows, at 1 only the column shows, and in between both show.
    emptyState_->setVisible(!loading && phase < 1.0);
    column_->setVisible(!loading && phase > 0.0);
    // The column fades only while the two layouts swap.
    if (phase > 0.0 && phase < 1.0) {
        if (!columnFade_) {
            columnFade_ = new QGraphicsOpacityEffect(column_);
            column_->setGraphicsEffect(columnFade_);
        }
        columnFade_->setOpacity(phase);
    } else if (columnFade_) {
        // Qt deletes the widget's current effect here, so the pointer is cleared rather than left
        // dangling.
        column_->setGraphicsEffect(nullptr);
        columnFade_ = nullptr;
    }
}

// --- Selection and actions -----------------------------------------------------------------

void QuarantineView::toggleSelection(const QUuid& id)
{
    // remove returns false when the id was not selected, so a single call toggles it.
    if (!selectedItems_.remove(id)) selectedItems_.insert(id);
    refreshSelection();
}

void QuarantineView::clearSelection()
{
    selectedItems_.clear();
    refreshSelection();
}

std::vector<QuarantineItem> QuarantineView::selectedInStoreOrder() const
{
    // Records hidden by the filter count too; ids whose records are gone are skipped.
    std::vector<QuarantineItem> chosen;
    // The chosen records come in store order, not in the list's sorted order.
    for (const QuarantineItem& item : service_.items())
        if (selectedItems_.contains(item.id)) chosen.push_back(item);
    return chosen;
}

void QuarantineView::restoreSelected()
{
    std::vector<QuarantineItem> chosen = selectedInStoreOrder();
    clearSelection();  // the bar goes before any work starts
    service_.restoreEach(std::move(chosen));
}

void QuarantineView::deleteSelected()
{
    std::vector<QuarantineItem> chosen = selectedInStoreOrder();
    clearSelection();
    service_.permanentlyDeleteEach(std::move(chosen));
}

void QuarantineView::showConfirm(QPointer<QuarantineConfirmOverlay>& overlay, bool show,
                                 const std::function<QuarantineConfirmOverlay*()>& make)
{
    // A request for the current state is a no-op, so opening twice never creates a second overlay.
    if (show == static_cast<bool>(overlay)) return;
    if (show) {
        overlay = make();
        overlay->show();
        return;
    }
    overlay->hide();
    overlay->deleteLater();  // its own button may be what closes it
    overlay = nullptr;
}

void QuarantineView::setShowPurgeConfirm(bool show)
{
    showConfirm(purgeOverlay_, show, [this] {
        auto* overlay = new QuarantineConfirmOverlay(
            kPurgeIcon, SystemColors::red(), kPurgeTitle, purgeMessage(), kPurgeConfirmLabel, SystemColors::red(),
            [this] {
                // The overlay closes before the purge starts, so it does not stay up while the
                // purge runs.
                setShowPurgeConfirm(false);
                // Clears the whole selection when the purge ends, if the screen is still there.
                MainThread::whenFinished(service_.purgeAll(), this, [this](QuarantineService::PurgeResult) { clearSelection(); });
            },
            [this] { setShowPurgeConfirm(false); }, this);
        // The restore-all confirmation stays on top when both are open.
        if (restoreAllOverlay_) overlay->stackUnder(restoreAllOverlay_);
        // Ownership passes to showConfirm's QPointer, which is cleared if the overlay is
        // destroyed.
        return overlay;
    });
}

void QuarantineView::setShowRestoreAllConfirm(bool show)
{
    showConfirm(restoreAllOverlay_, show, [this] {
        return new QuarantineConfirmOverlay(
            kRestoreAllIcon, SystemColors::blue(), kRestoreAllTitle, restoreAllMessage(),
            QuarantineStatsBar::kRestoreAllTitle, SystemColors::blue(),
            [this] {
                setShowRestoreAllConfirm(false);
                // As with the purge, the selection is cleared only after the restore has finished
                // and while the view still exists.
                MainThread::whenFinished(service_.restoreAll(), this, [this] { clearSelection(); });
            },
            [this] { setShowRestoreAllConfirm(false); }, this);
    });
}
