/*
 * Builds the privacy screen over a PrivacyService and redraws it from the service whenever the
 * service reports a change. The constructor stacks the header, the scanning placeholder, a
 * scrolling column (selection bar, trace rows, footnote) and the bottom bar, then ties the
 * service's changed signal to refresh. refresh syncs the rows by trace id, updates the header
 * statistic, counts and toast, and swaps placeholder and list when a scan starts or ends.
 * Selection changes go straight to the service through setAll and toggle, and the bottom bar only
 * opens a confirmation whose confirm button starts the cleaning.
 */
#include "privacy/PrivacyView.h"

#include "foundation/ByteFormatter.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/CardScrollArea.h"
#include "kit/FadeIn.h"
#include "kit/HeaderStat.h"
#include "kit/ModuleHeader.h"
#include "kit/ResultToastModifier.h"
#include "kit/ScanningPulseView.h"
#include "kit/SlideFade.h"
#include "kit/SymbolLine.h"
#include "kit/SystemColors.h"
#include "privacy/PrivacyBottomBar.h"
#include "privacy/PrivacyConfirmOverlay.h"
#include "privacy/PrivacySelectionBar.h"
#include "privacy/PrivacyTraceRow.h"

#include <QHash>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
QColor background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }
const QString kScanIcon = QStringLiteral("sparkle.magnifyingglass");
}  // namespace

PrivacyView::PrivacyView(PrivacyService& service, QWidget* parent) : QWidget(parent), service_(service)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header starts from the service's current scanning state, and its scan button asks the
    // service for a new scan.
    header_ = new ModuleHeader(kTitle, kSubtitle, kScanLabel, kScanIcon, service_.isScanning(), SystemColors::pink(),
                               [this] { service_.scan(); });
    layout->addWidget(header_);

    placeholder_ = new ScanningPulseView(QStringLiteral("lock.shield.fill"), kScanningStatus, kScanningCaption,
                                         SystemColors::pink());
    layout->addWidget(placeholder_, 1);

    // syncRows inserts rows from index 1 of this column, so the selection bar must stay its first
    // item; the spacing, footnote and stretch then follow the last row.
    list_ = new CardScrollArea(700, 14);
    selectionBar_ = new PrivacySelectionBar([this] { setAll(true); }, [this] { setAll(false); });
    list_->column()->addWidget(selectionBar_);
    list_->column()->addSpacing(4);
    list_->column()->addWidget(footerNote(QStringLiteral("lock.shield"), kFootnote));
    list_->column()->addStretch(1);
    layout->addWidget(list_, 1);
    // The bottom bar never cleans by itself; it only opens the confirmation overlay.
    bottomBar_ = new PrivacyBottomBar([this] { setShowConfirm(true); });
    layout->addWidget(bottomBar_);

    // The sentence the service already holds is not news.
    toast_ = new ResultToastModifier(this, service_.lastResult(), kSuccessIcon, SystemColors::green());

    connect(&service_, &PrivacyService::changed, this, [this] { refresh(); });
    // Seeding with the service's count makes the first refresh report no change of selection to
    // the selection bar.
    shownSelected_ = service_.selectedCount();
    refresh();
}

void PrivacyView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background()); }

void PrivacyView::showEvent(QShowEvent* event)
{
    // Every showing of the module scans anew; a window coming back from the dock does not.
    if (!event->spontaneous()) service_.scan();
}

// Sums the sizes of every listed trace, selected or not; 0 when nothing is listed.
uint64_t PrivacyView::totalTracesSize() const
{
    uint64_t total = 0;
    for (const auto& item : service_.items()) total += item.size;
    return total;
}

bool PrivacyView::showsPlaceholder() const { return service_.isScanning(); }

PrivacyConfirmOverlay* PrivacyView::confirmOverlay() const { return overlay_.data(); }

// Goes through the service by index, one setSelected call per trace, so rows and counts follow
// from the service's own change notifications.
void PrivacyView::setAll(bool value)
{
    const size_t count = service_.items().size();
    for (size_t i = 0; i < count; ++i) service_.setSelected(i, value);
}

// Linear search by id; an id no longer listed does nothing, and only the first trace with that id
// is flipped.
void PrivacyView::toggle(const QUuid& id)
{
    const auto& items = service_.items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id) return service_.setSelected(i, !items[i].isSelected);
}

// Rows are matched to traces by id: for rows A, B, C and traces B, D, the row for B is updated in
// place, D gets a new row, and A and C leave; the count falls from 3 to 2, so this runs animated
// if the list is visible. With traces A, C instead, the count stays 2 and C's row appears without
// motion.
void PrivacyView::syncRows()
{
    const auto& items = service_.items();
    // Rows move only with a change in the number of traces, and only where they can be seen.
    const bool animated = items.size() != rows_.size() && list_->isVisible();
    QHash<QUuid, PrivacyTraceRow*> previous;
    for (PrivacyTraceRow* row : rows_) previous.insert(row->itemId(), row);
    std::vector<PrivacyTraceRow*> next;
    std::vector<PrivacyTraceRow*> entering;
    next.reserve(items.size());
    for (const auto& item : items) {
        // take removes the match from the map, so whatever is still in it after the loop belongs
        // to traces that are gone.
        PrivacyTraceRow* row = previous.take(item.id);
        if (row) {
            row->setItem(item);
        } else {
            row = new PrivacyTraceRow(item);
            connect(row, &PrivacyTraceRow::toggleRequested, this, [this](const QUuid& id) { toggle(id); });
            entering.push_back(row);
        }
        next.push_back(row);
    }
    for (PrivacyTraceRow* row : std::as_const(previous)) {
        // With animation, the departing row is handed to LeavingPicture at its current height
        // before it is hidden.
        if (animated) LeavingPicture::leave(row, rowsMotion(), row->height());
        row->hide();  // gone from the column now, deleted once its events are over
        row->deleteLater();
    }
    QVBoxLayout* column = list_->column();
    // A row already at its place is left alone; the others are removed and reinserted in trace
    // order, starting right after the selection bar.
    for (int i = 0; i < static_cast<int>(next.size()); ++i) {
        const int place = i + 1;  // after the selection bar
        if (column->indexOf(next[i]) == place) continue;
        column->removeWidget(next[i]);
        column->insertWidget(place, next[i]);
    }
    rows_ = std::move(next);
    // The entering height comes from sizeHint, since rows created in this pass have not been laid
    // out yet.
    if (animated)
        for (PrivacyTraceRow* row : entering) SlideFadeEffect::enter(row, rowsMotion(), row->sizeHint().height());
}

void PrivacyView::showBody(bool scanning)
{
    // The placeholder comes and goes with a fade; the list rises from and sinks to the bottom
    // edge while fading, the bottom bar fades with it.
    const bool animated = isVisible();
    // The outgoing part is handed to LeavingPicture while it is still visible, before the
    // visibility flips below.
    if (animated) {
        if (scanning) {
            LeavingPicture::leave(list_, bodyMotion(), list_->height());
            LeavingPicture::leave(bottomBar_, bodyMotion(), 0);
        } else {
            LeavingPicture::leave(placeholder_, bodyMotion(), 0);
        }
    }
    placeholder_->setVisible(scanning);
    list_->setVisible(!scanning);
    bottomBar_->setVisible(!scanning);
    // When the view itself is hidden, the parts only switch visibility with no motion.
    if (!animated) return;
    if (scanning) {
        FadeIn::start(placeholder_, bodyMotion());
        return;
    }
    layout()->activate();  // the list's height is where it rises from
    SlideFadeEffect::enter(list_, bodyMotion(), list_->height());
    FadeIn::start(bottomBar_, bodyMotion());
}

void PrivacyView::refresh()
{
    const auto& items = service_.items();
    syncRows();

    const bool scanning = service_.isScanning();
    header_->setScanning(scanning);
    // The button reads Scan while nothing is listed and Rescan once traces are listed.
    const QString scanLabel = items.empty() ? kScanLabel : kRescanLabel;
    header_->scanButton()->setContent(scanLabel, scanLabel, kScanIcon, SystemColors::pink());
    const QString total = ByteFormatter::format(totalTracesSize());
    // True only when presence of the statistic disagrees with the list: traces appearing create a
    // HeaderStat, an emptied list sets the accessory to null.
    if (items.empty() != (stat_ == nullptr)) {
        // A new statistic shows its value at once; only later changes roll.
        stat_ = items.empty() ? nullptr : new HeaderStat(total, QString(), SystemColors::pink());
        header_->setAccessory(stat_);
    }
    if (stat_) {
        stat_->setValue(total);
        stat_->setCaption(QString::number(items.size()) + kTracesFoundSuffix);
    }

    const int selected = service_.selectedCount();
    // The last argument is true only when the selected count differs from the one last shown, for
    // example 2 becoming 3.
    selectionBar_->setCounts(selected, static_cast<int>(items.size()), selected != shownSelected_);
    shownSelected_ = selected;
    bottomBar_->setState(selected, service_.isCleaning());
    // isVisibleTo(this) judges placeholder and list relative to the view, so the body is switched
    // only when either disagrees with the scanning state, even while the view is hidden.
    if (scanning != placeholder_->isVisibleTo(this) || scanning == list_->isVisibleTo(this)) showBody(scanning);

    const bool failed = service_.lastResultFailed();
    // The toast gets the service's latest sentence each time, orange with the failure symbol after
    // a failed removal, green otherwise.
    toast_->setMessage(service_.lastResult(), failed ? kFailureIcon : kSuccessIcon,
                       failed ? SystemColors::orange() : SystemColors::green());
    // Above any picture of a body or row on its way out.
    if (overlay_) overlay_->raise();
    toast_->raise();
}

void PrivacyView::setShowConfirm(bool show)
{
    // Asking for the state already shown does nothing; the QPointer also reads null if the overlay
    // was destroyed elsewhere.
    if (show == static_cast<bool>(overlay_)) return;
    if (show) {
        // The overlay receives the selected count once, when it opens.
        overlay_ = new PrivacyConfirmOverlay(
            service_.selectedCount(),
            [this] {
                // The overlay is closed before cleaning starts, so refreshes caused by the
                // cleaning find no overlay to raise.
                setShowConfirm(false);
                service_.cleanSelected();
            },
            [this] { setShowConfirm(false); }, this);
        overlay_->show();
        overlay_->raise();
        return;
    }
    overlay_->hide();
    overlay_->deleteLater();  // its own button may be what closes it
    overlay_ = nullptr;
}
