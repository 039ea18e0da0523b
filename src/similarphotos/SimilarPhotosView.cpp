/*
 * Builds the Similar Photos screen over a SimilarPhotosService: a header with the scan button, a
 * cache line and a sensitivity picker, then exactly one of three panes (scanning pulse, empty
 * view, or results list with bottom bar) chosen from the service's state. The service's changed
 * signal drives refresh, which updates the header, the cache line and which pane shows;
 * groupsPublished also prunes the selection and reloads the list. The selection is a set of paths
 * held only here; the list and bottom bar get it through selectionChanged. Confirming empties the
 * selection first and then hands it to deleteSelected.
 */
#include "similarphotos/SimilarPhotosView.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/HeaderStat.h"
#include "kit/ModuleHeader.h"
#include "kit/PlainLabel.h"
#include "kit/ProminentActionButton.h"
#include "kit/ResultToastModifier.h"
#include "kit/ScanningPulseView.h"
#include "kit/SegmentedPills.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "similarphotos/SimilarPhotosBottomBar.h"
#include "similarphotos/SimilarPhotosConfirmOverlay.h"
#include "similarphotos/SimilarPhotosEmptyView.h"
#include "similarphotos/SimilarPhotosResultsList.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

QColor SimilarPhotosView::background() { return QColor::fromRgbF(0.06f, 0.06f, 0.10f); }

// Delegates to the full constructor with the shared service and with scanning on first show turned
// on.
SimilarPhotosView::SimilarPhotosView(QWidget* parent) : SimilarPhotosView(SimilarPhotosService::shared(), true, parent) {}

SimilarPhotosView::SimilarPhotosView(SimilarPhotosService& service, bool scanOnAppear, QWidget* parent)
    : QWidget(parent), service_(service), scanOnAppear_(scanOnAppear), contentPresence_(new AnimatedValue(1, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the module header, then the cache line and the sensitivity row.
    auto* headerBlock = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(headerBlock);
    headerColumn->setContentsMargins(0, 0, 0, 14);
    headerColumn->setSpacing(10);
    // The header takes the service's scanning state at construction, so a view built while a scan
    // runs shows it at once; later changes arrive through refresh.
    header_ = new ModuleHeader(SimilarPhotosService::kTitle, kSubtitle, kScanLabel, kScanSymbol, service_.isScanning(),
                               SystemColors::pink(), [this] { startScan(); }, nullptr, headerBlock);
    headerColumn->addWidget(header_);
    auto* below = new QWidget(headerBlock);
    auto* belowColumn = new QVBoxLayout(below);
    belowColumn->setContentsMargins(24, 0, 24, 0);
    belowColumn->setSpacing(8);

    const QColor cacheColor = SystemColors::opacity(SystemColors::green(), 0.75);
    cacheLine_ = new QWidget(below);
    auto* cacheRow = new QHBoxLayout(cacheLine_);
    cacheRow->setContentsMargins(0, 0, 0, 0);
    cacheRow->setSpacing(5);
    auto* bolt = new QLabel(cacheLine_);
    // The symbol is rendered once, at the device pixel ratio current when the view is built.
    bolt->setPixmap(Symbols::pixmap(kCacheSymbol, 9, cacheColor, devicePixelRatioF()));
    cacheText_ = plainLabel(QString(), AppFonts::font(10), cacheColor, cacheLine_);
    cacheRow->addWidget(bolt);
    cacheRow->addWidget(cacheText_);
    cacheRow->addStretch(1);
    belowColumn->addWidget(cacheLine_);

    auto* sensitivityRow = new QHBoxLayout;
    sensitivityRow->setSpacing(10);
    sensitivityRow->addWidget(plainLabel(kMatchLabel, AppFonts::font(11), ColorPalette::subtleText(), below));
    QList<SegmentedPills::Option> options;
    // Each option carries the enum's integer value as its QVariant and the setter casts it back,
    // so the pills follow the order of allSensitivities.
    for (SimilarPhotosService::Sensitivity s : SimilarPhotosService::allSensitivities())
        options.append({QVariant(static_cast<int>(s)), SimilarPhotosService::rawValue(s)});
    // The picker reads the current choice through the getter and reports clicks through the
    // setter, which goes to pickSensitivity so that method alone decides whether to search again.
    picker_ = new SegmentedPills(
        options,
        {[this] { return QVariant(static_cast<int>(sensitivity_)); },
         [this](const QVariant& v) { pickSensitivity(static_cast<SimilarPhotosService::Sensitivity>(v.toInt())); }},
        ColorPalette::accent(), below);
    picker_->setFixedWidth(kPickerWidth);
    // This effect lets refresh dim the picker to half opacity while a scan runs; the picker is its
    // parent.
    pickerFade_ = new QGraphicsOpacityEffect(picker_);
    pickerFade_->setOpacity(1.0);
    picker_->setGraphicsEffect(pickerFade_);
    sensitivityRow->addWidget(picker_);
    sensitivityRow->addStretch(1);
    keepBestEverywhere_ = new ProminentActionButton(kKeepBestEverywhereLabel, kKeepBestEverywhereSymbol,
                                                    {SystemColors::indigo(), SystemColors::purple()},
                                                    [this] { keepBestEverywhere(); }, below);
    keepBestEverywhere_->setToolTip(kKeepBestEverywhereTooltip);
    sensitivityRow->addWidget(keepBestEverywhere_);
    belowColumn->addLayout(sensitivityRow);
    headerColumn->addWidget(below);
    column->addWidget(headerBlock);

    // Content: exactly one of scanning, empty and results.
    scanning_ = new ScanningPulseView(kScanningSymbol, kScanningStatus, kScanningCaption, SystemColors::pink(), this);
    empty_ = new SimilarPhotosEmptyView(this);
    results_ = new QWidget(this);
    auto* resultsColumn = new QVBoxLayout(results_);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(0);
    list_ = new SimilarPhotosResultsList(results_);
    bottomBar_ = new SimilarPhotosBottomBar(results_);
    resultsColumn->addWidget(list_, 1);
    resultsColumn->addWidget(bottomBar_);
    column->addWidget(scanning_, 1);
    column->addWidget(empty_, 1);
    column->addWidget(results_, 1);

    // The toast starts with any notice the service already holds, so a view rebuilt after a
    // removal still shows why some copies stayed.
    toast_ = new ResultToastModifier(this, service_.removalNotice(), kNoticeSymbol, ColorPalette::danger());

    connect(list_, &SimilarPhotosResultsList::toggleRequested, this, &SimilarPhotosView::toggle);
    connect(list_, &SimilarPhotosResultsList::keepBestRequested, this, &SimilarPhotosView::keepBest);
    connect(bottomBar_, &SimilarPhotosBottomBar::clearRequested, this, &SimilarPhotosView::clearSelection);
    connect(bottomBar_, &SimilarPhotosBottomBar::removeRequested, this, [this] { setShowConfirm(true); });
    // Follows the fade of the incoming pane: while presence rises the effect's opacity tracks it,
    // and at 1 the effect is taken off the widget (Qt deletes it) and both pointers are cleared,
    // so later ticks do nothing.
    connect(contentPresence_, &AnimatedValue::changed, this, [this] {
        if (!fadingContent_) return;
        if (contentPresence_->value() >= 1.0) {
            fadingContent_->setGraphicsEffect(nullptr);
            contentFade_ = nullptr;
            fadingContent_ = nullptr;
        } else if (contentFade_) {
            contentFade_->setOpacity(std::clamp(contentPresence_->value(), 0.0, 1.0));
        }
    });
    connect(&service_, &SimilarPhotosService::changed, this, &SimilarPhotosView::refresh);
    connect(&service_, &SimilarPhotosService::groupsPublished, this, &SimilarPhotosView::groupsPublished);

    // Loads groups the service already holds before the first refresh, so the results pane is
    // filled when chosen; selectionChanged then pushes the empty selection to the list and bottom
    // bar.
    list_->setGroups(service_.groups(), selection_);
    refresh();
    selectionChanged();
}

SimilarPhotosView::~SimilarPhotosView() = default;

void SimilarPhotosView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background()); }

void SimilarPhotosView::showEvent(QShowEvent*)
{
    // Scans only when nothing has been found yet and no scan runs, so coming back keeps earlier
    // results; scanOnAppear_ false lets tests build the view without a scan.
    if (scanOnAppear_ && service_.groups().empty() && !service_.isScanning()) startScan();
}

bool SimilarPhotosView::isConfirmShown() const { return confirm_.isOpen(); }
SimilarPhotosConfirmOverlay* SimilarPhotosView::confirmOverlay() const { return confirm_.get(); }

HeaderStat* SimilarPhotosView::headerStat() const { return qobject_cast<HeaderStat*>(header_->accessory()); }

SimilarPhotosView::Content SimilarPhotosView::content() const
{
    // Scanning wins over existing groups, so old results are hidden while a rescan runs.
    if (service_.isScanning()) return Content::scanning;
    return service_.groups().empty() ? Content::empty : Content::results;
}

void SimilarPhotosView::startScan() { service_.scan(sensitivity_); }

void SimilarPhotosView::refresh()
{
    const bool scanning = service_.isScanning();
    const bool hasGroups = !service_.groups().empty();
    header_->setScanning(scanning);
    const QString label = hasGroups ? kRescanLabel : kScanLabel;
    header_->scanButton()->setContent(label, label, kScanSymbol, SystemColors::pink());
    const QString total = ByteFormatter::format(service_.totalWasted());
    if (!hasGroups) {
        // With no groups the recoverable stat is removed; otherwise the existing stat is updated
        // in place and a new one is made only when none is there.
        if (header_->accessory()) header_->setAccessory(nullptr);
    } else if (HeaderStat* stat = headerStat()) {
        stat->setValue(total);
    } else {
        header_->setAccessory(new HeaderStat(total, kRecoverableCaption, SystemColors::pink()));
    }

    // Shown only after a scan that reused at least one print; e.g. 40 reused of 50 analyzed reads
    // "40 of 50 prints reused from cache".
    cacheLine_->setVisible(!scanning && service_.lastScanReused() >= 1);
    cacheText_->setText(kCacheFormat.arg(service_.lastScanReused()).arg(service_.lastScanAnalyzed()));
    picker_->setEnabled(!scanning);
    pickerFade_->setOpacity(scanning ? 0.5 : 1.0);
    keepBestEverywhere_->setVisible(hasGroups && !scanning);

    // An empty progress text falls back to the generic status, as before the service sets its
    // first progress line.
    scanning_->setStatus(service_.scanProgress().isEmpty() ? kScanningStatus : service_.scanProgress());
    showContent(content());
    // Raising the toast and then the confirmation keeps the confirmation on top, both above the
    // content panes.
    toast_->setMessage(service_.removalNotice());
    toast_->raise();
    confirm_.raise();
}

void SimilarPhotosView::showContent(Content shown)
{
    if (shownContent_ == shown) return;
    // On the first call only visibility is set, so the initial pane appears without a fade.
    const bool first = !shownContent_;
    shownContent_ = shown;
    scanning_->setVisible(shown == Content::scanning);
    empty_->setVisible(shown == Content::empty);
    results_->setVisible(shown == Content::results);
    if (first) return;
    // A change of the search state swaps the content with a spring-timed fade.
    QWidget* incoming = shown == Content::scanning ? static_cast<QWidget*>(scanning_)
                        : shown == Content::empty  ? static_cast<QWidget*>(empty_)
                                                   : results_;
    // A fade still running on another pane is cut short by removing its effect, so at most one
    // pane carries a fade at a time.
    if (fadingContent_) fadingContent_->setGraphicsEffect(nullptr);
    fadingContent_ = incoming;
    contentFade_ = new QGraphicsOpacityEffect(incoming);
    contentFade_->setOpacity(0);
    incoming->setGraphicsEffect(contentFade_);
    // Jumping to 0 first makes every swap start fully transparent, even when the previous fade
    // stopped midway.
    contentPresence_->jumpTo(0);
    contentPresence_->animateTo(1, Motion::spring(0.35, 0.85));
}

void SimilarPhotosView::groupsPublished()
{
    // A picture that is now a group's best photo, or in no group, leaves the selection: a stale
    // choice could otherwise take the last copy of a picture.
    std::set<std::string> copies;
    // Groups are ordered best first, so index 1 onward are the copies a selection may keep.
    for (const SimilarPhotoGroup& g : service_.groups())
        for (size_t i = 1; i < g.photos.size(); ++i) copies.insert(g.photos[i].path);
    std::erase_if(selection_, [&](const std::string& path) { return !copies.count(path); });
    // The list gets the pruned selection before selectionChanged updates the bottom bar's count
    // and size.
    list_->setGroups(service_.groups(), selection_);
    selectionChanged();
    refresh();
}

uint64_t SimilarPhotosView::selectedSize() const
{
    uint64_t total = 0;
    // Walks the groups rather than the selection, so a selected path found in no group adds
    // nothing.
    for (const SimilarPhotoGroup& g : service_.groups())
        for (const SimilarPhoto& p : g.photos)
            if (selection_.count(p.path)) total += p.size;
    return total;
}

void SimilarPhotosView::selectionChanged()
{
    list_->setSelection(selection_);
    bottomBar_->setSelection(static_cast<qsizetype>(selection_.size()), selectedSize());
}

void SimilarPhotosView::toggle(const std::string& path)
{
    // erase returns how many it removed, so a path not yet selected is inserted: one call selects,
    // the next deselects.
    if (!selection_.erase(path)) selection_.insert(path);
    selectionChanged();
}

void SimilarPhotosView::keepBest(const QUuid& groupId)
{
    // Adds every photo but the first of the matching group; an unknown id adds nothing but still
    // refreshes the bar.
    for (const SimilarPhotoGroup& g : service_.groups())
        if (g.id == groupId)
            for (size_t i = 1; i < g.photos.size(); ++i) selection_.insert(g.photos[i].path);
    selectionChanged();
}

void SimilarPhotosView::keepBestEverywhere()
{
    // Adds to the current selection without clearing it, so paths toggled by hand stay selected.
    for (const SimilarPhotoGroup& g : service_.groups())
        for (size_t i = 1; i < g.photos.size(); ++i) selection_.insert(g.photos[i].path);
    selectionChanged();
}

void SimilarPhotosView::clearSelection()
{
    selection_.clear();
    selectionChanged();
}

void SimilarPhotosView::pickSensitivity(SimilarPhotosService::Sensitivity sensitivity)
{
    // The picker writes its value on every click; only a real change while idle searches again.
    if (sensitivity == sensitivity_ || service_.isScanning()) return;
    sensitivity_ = sensitivity;
    picker_->update();
    // Choices made under the old threshold are dropped before the new scan replaces their groups.
    clearSelection();
    startScan();
}

void SimilarPhotosView::setShowConfirm(bool show)
{
    if (!show) return confirm_.close();
    // An empty selection never opens the confirmation, even when the bar's remove is pressed.
    if (selection_.empty()) return;
    // The overlay gets the count to show, an action that confirms and one that closes it again.
    confirm_.open(static_cast<qsizetype>(selection_.size()), [this] { confirm(); }, [this] { setShowConfirm(false); }, this);
}

void SimilarPhotosView::confirm()
{
    // Taking the selection before the call shows zero in the bar at once and leaves nothing for a
    // second confirm to hand over.
    std::set<std::string> chosen = std::exchange(selection_, {});
    selectionChanged();
    setShowConfirm(false);
    // The returned future is not awaited; the new groups reach this view through groupsPublished.
    service_.deleteSelected(std::move(chosen));
}
