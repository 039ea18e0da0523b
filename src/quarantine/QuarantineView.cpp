#include "quarantine/QuarantineView.h"

#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "foundation/FileStyleByteFormatter.h"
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
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {
Motion phaseMotion() { return Motion::spring(0.4, 0.85); }

QString byteText(uint64_t bytes)
{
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
    return {};
}

std::optional<QuarantineView::SortOrder> QuarantineView::sortOrderFromRawValue(const QString& text)
{
    for (SortOrder order : allSortOrders())
        if (rawValue(order) == text) return order;
    return std::nullopt;
}

const std::array<QuarantineView::SortOrder, 4>& QuarantineView::allSortOrders()
{
    static const std::array<SortOrder, 4> all = {SortOrder::dateDesc, SortOrder::dateAsc, SortOrder::sizeDesc,
                                                 SortOrder::nameAsc};
    return all;
}

std::vector<QCollatorSortKey> QuarantineView::nameSortKeys(const std::vector<QuarantineItem>& items)
{
    // The user's collation; the C locale would compare code points ("B" before "a").
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(items.size());
    for (const QuarantineItem& item : items) keys.push_back(collator.sortKey(item.fileName));
    return keys;
}

std::vector<size_t> QuarantineView::listOrder(const std::vector<QuarantineItem>& items, SortOrder order,
                                              const std::function<bool(size_t)>& matches,
                                              const std::vector<QCollatorSortKey>* nameKeys)
{
    std::vector<size_t> kept;
    kept.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        if (matches(i)) kept.push_back(i);
    auto by = [&](auto less) {
        std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) { return less(items[a], items[b]); });
    };
    switch (order) {
    case SortOrder::dateDesc: by([](const auto& a, const auto& b) { return a.quarantineDate > b.quarantineDate; }); break;
    case SortOrder::dateAsc: by([](const auto& a, const auto& b) { return a.quarantineDate < b.quarantineDate; }); break;
    case SortOrder::sizeDesc: by([](const auto& a, const auto& b) { return a.size > b.size; }); break;
    case SortOrder::nameAsc: {
        // One collation key per record instead of a collation per comparison.
        std::vector<QCollatorSortKey> own;
        if (!nameKeys || nameKeys->size() != items.size()) {
            own = nameSortKeys(items);
            nameKeys = &own;
        }
        const auto& keys = *nameKeys;
        std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
        break;
    }
    }
    return kept;
}

std::vector<QuarantineItem> QuarantineView::filteredItems(const std::vector<QuarantineItem>& items,
                                                          const QString& searchText, SortOrder order)
{
    const QString needle = matchForm(searchText);
    const auto indices = listOrder(items, order, [&](size_t i) {
        return searchText.isEmpty() || matchForm(items[i].fileName).contains(needle) ||
               matchForm(items[i].categoryName).contains(needle);
    });
    std::vector<QuarantineItem> out;
    out.reserve(indices.size());
    for (size_t i : indices) out.push_back(items[i]);
    return out;
}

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
    filterBar_ = new QuarantineFilterBar(sortOrder_, column_);
    list_ = new QuarantineListView(service_, column_);
    bottomBar_ = new QuarantineBottomBar([this] { restoreSelected(); }, [this] { deleteSelected(); }, column_);
    column->addWidget(statsBar_);
    column->addWidget(unrecorded);
    column->addWidget(progress_);
    column->addWidget(filterBar_);
    column->addWidget(list_, 1);
    column->addWidget(bottomBar_);

    loading_ = new SpinnerView(Spinner::ControlSize::Large, QColor(255, 255, 255, 150), this);

    // The sentence the store already holds is not news: the toast starts from it.
    toast_ = new ResultToastModifier(this, service_.lastResult(), kSuccessIcon, SystemColors::green());

    connect(filterBar_, &QuarantineFilterBar::filterChanged, this, [this](const QString& text) {
        searchText_ = text;
        refreshList();
    });
    connect(filterBar_->sortSelector(), &QuarantineSortSelector::chosen, this, [this](SortOrder order) {
        sortOrder_ = order;
        filterBar_->sortSelector()->setCurrent(order);
        refreshList();
    });
    connect(list_, &QuarantineListView::toggleRequested, this, [this](const QUuid& id) { toggleSelection(id); });
    refreshThrottle_ = new QTimer(this);
    refreshThrottle_->setSingleShot(true);
    refreshThrottle_->setInterval(kRefreshIntervalMs);
    connect(refreshThrottle_, &QTimer::timeout, this, [this] {
        if (!refreshDue_) return;
        refreshDue_ = false;
        refreshItems(true);
        refreshThrottle_->start();
    });
    connect(&service_, &QuarantineService::itemsChanged, this, [this] { itemsChanged(); });
    connect(&service_, &QuarantineService::progressChanged, this, [this] { progress_->setProgress(service_.progress()); });
    connect(&service_, &QuarantineService::lastResultChanged, this, [this] { refreshToast(); });
    connect(&AppSettings::shared(), &AppSettings::changed, this, [this] { refreshPeriod(); });
    connect(phase_, &AnimatedValue::changed, this, [this] { refreshPhase(); });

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
    loading_->setGeometry(QRect(contentsRect().center() - QPoint(spinner.width() / 2, spinner.height() / 2), spinner));
}

// --- Following the store -------------------------------------------------------------------

QString QuarantineView::purgeMessage() const
{
    return kPurgeMessageFormat.arg(service_.items().size()).arg(byteText(service_.totalSize()));
}

QString QuarantineView::restoreAllMessage() const { return kRestoreAllMessageFormat.arg(service_.items().size()); }

QuarantineConfirmOverlay* QuarantineView::purgeConfirmOverlay() const { return purgeOverlay_.data(); }
QuarantineConfirmOverlay* QuarantineView::restoreAllConfirmOverlay() const { return restoreAllOverlay_.data(); }

QString QuarantineView::unrecordedText() const
{
    const int64_t count = service_.unrecordedItemCount();
    if (count <= 0) return {};
    const std::string& folder = service_.realQuarantineDir().empty() ? service_.quarantineDir() : service_.realQuarantineDir();
    return kUnrecordedFormat.arg(count).arg(Paths::display(folder));
}

bool QuarantineView::showsList() const { return service_.isLoaded() && !service_.items().empty(); }

bool QuarantineView::showsLoading() const { return !service_.isLoaded(); }

bool QuarantineView::hasPendingRefresh() const { return refreshDue_; }

void QuarantineView::itemsChanged()
{
    // The first change of a burst is drawn at once, the rest together when the interval ends.
    if (refreshThrottle_->isActive()) {
        refreshDue_ = true;
        return;
    }
    refreshItems(true);
    refreshThrottle_->start();
}

std::vector<size_t> QuarantineView::currentOrder()
{
    const std::vector<QuarantineItem>& items = *records_;
    if (sortOrder_ == SortOrder::nameAsc && nameKeys_.size() != items.size()) nameKeys_ = nameSortKeys(items);
    const auto* keys = sortOrder_ == SortOrder::nameAsc ? &nameKeys_ : nullptr;
    if (searchText_.isEmpty()) return listOrder(items, sortOrder_, [](size_t) { return true; }, keys);
    if (matchKeys_.size() != items.size()) {
        matchKeys_.clear();
        matchKeys_.reserve(items.size());
        for (const QuarantineItem& item : items) matchKeys_.emplace_back(matchForm(item.fileName), matchForm(item.categoryName));
    }
    const QString needle = matchForm(searchText_);
    return listOrder(items, sortOrder_, [&](size_t i) {
        return matchKeys_[i].first.contains(needle) || matchKeys_[i].second.contains(needle);
    }, keys);
}

void QuarantineView::refreshItems(bool animated)
{
    const size_t count = service_.items().size();
    // The records a store has just read appear at once, not as a change.
    animated = animated && shownLoaded_;
    shownLoaded_ = service_.isLoaded();
    records_ = std::make_shared<const std::vector<QuarantineItem>>(service_.items());
    matchKeys_.clear();
    nameKeys_.clear();
    // Only a change of the store's record count moves rows; a filter or order change does not.
    list_->setRows(records_, currentOrder(), animated && count != shownCount_);
    shownCount_ = count;
    statsBar_->setValues(QString::number(count), byteText(service_.totalSize()),
                         periodText(QuarantineService::purgePeriodDays()), animated);
    const QString unrecorded = unrecordedText();
    unrecordedLine_->setText(unrecorded);
    unrecordedLine_->parentWidget()->setVisible(!unrecorded.isEmpty());
    emptyState_->setUnrecordedLine(unrecorded);
    // Open confirmations follow the store's current figures.
    if (purgeOverlay_) purgeOverlay_->setMessage(purgeMessage());
    if (restoreAllOverlay_) restoreAllOverlay_->setMessage(restoreAllMessage());
    if (animated) phase_->animateTo(count > 0 ? 1.0 : 0.0, phaseMotion());
    else phase_->jumpTo(count > 0 ? 1.0 : 0.0);
    refreshPhase();
}

void QuarantineView::refreshList() { list_->setRows(records_, currentOrder(), false); }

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
    const double phase = std::clamp(phase_->value(), 0.0, 1.0);
    const bool loading = showsLoading();
    loading_->setVisible(loading);
    emptyState_->setPresence(1.0 - phase);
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
        column_->setGraphicsEffect(nullptr);
        columnFade_ = nullptr;
    }
}

// --- Selection and actions -----------------------------------------------------------------

void QuarantineView::toggleSelection(const QUuid& id)
{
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
                setShowPurgeConfirm(false);
                // Clears the whole selection when the purge ends, if the screen is still there.
                service_.purgeAll().then(this, [this](QuarantineService::PurgeResult) { clearSelection(); });
            },
            [this] { setShowPurgeConfirm(false); }, this);
        // The restore-all confirmation stays on top when both are open.
        if (restoreAllOverlay_) overlay->stackUnder(restoreAllOverlay_);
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
                service_.restoreAll().then(this, [this] { clearSelection(); });
            },
            [this] { setShowRestoreAllConfirm(false); }, this);
    });
}
