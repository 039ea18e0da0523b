/*
 * Builds the screen as a column of header, threshold bar and a content area holding four stacked
 * panels, one visible per Phase once the first refresh has run. Model signals drive it:
 * filesChanged updates the header stat, and selectionChanged recomputes the selected bytes, then
 * calls refresh. refresh pushes model state into every child and calls showPhase, animating only
 * when the scanning state flips. Control signals go to the model directly or through the action
 * methods, which ignore input while a scan runs.
 */
#include "largefiles/LargeFilesView.h"

#include "foundation/ByteFormatter.h"
#include "kit/AnimatedValue.h"
#include "kit/CrossfadeOverlay.h"
#include "kit/HeaderStat.h"
#include "kit/ModuleHeader.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/ResultToastModifier.h"
#include "kit/ScanPromptPanel.h"
#include "kit/ScanningPulseView.h"
#include "kit/SearchField.h"
#include "kit/SlideFade.h"
#include "kit/SystemColors.h"
#include "largefiles/LargeFileList.h"
#include "largefiles/LargeFilesBottomBar.h"
#include "largefiles/LargeFilesNoResultsView.h"
#include "largefiles/LargeFilesThresholdBar.h"
#include "largefiles/LargeFilesToolbar.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

namespace {
Motion scanningMotion() { return Motion::spring(0.35, 0.85); }

ScanPromptPanel::Look promptLook()
{
    const QColor orange = SystemColors::orange(), yellow = SystemColors::yellow();
    return {LargeFilesView::kModuleSymbol, SystemColors::opacity(orange, 0.15), orange, SystemColors::opacity(yellow, 0.7),
            orange, SystemColors::opacity(yellow, 0.8), SystemColors::opacity(orange, 0.3)};
}
}  // namespace

QColor LargeFilesView::background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }

LargeFilesView::LargeFilesView(QWidget* parent) : LargeFilesView(new LargeFilesModel, parent) {}

LargeFilesView::LargeFilesView(LargeFilesModel* model, QWidget* parent)
    : QWidget(parent), model_(model), wasScanning_(model->isScanning()), entering_(new AnimatedValue(1.0, this))
{
    // Reparenting makes the view delete the model with itself, whichever constructor supplied it.
    model_->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new ModuleHeader(kTitle, kSubtitle, kScanLabel, kScanSymbol, model_->isScanning(), SystemColors::orange(),
                               [this] { scan(); }, nullptr, this);
    thresholdBar_ = new LargeFilesThresholdBar(this);
    area_ = new QWidget(this);
    column->addWidget(header_);
    column->addWidget(thresholdBar_);
    column->addWidget(area_, 1);

    firstRun_ = new ScanPromptPanel(promptLook(), kPromptTitle, QString(), kScanButtonLabel, [this] { scan(); }, area_);
    scanning_ = new ScanningPulseView(kModuleSymbol, kScanningFallback, ScanPromptPanel::kHomeFolders, SystemColors::orange(), area_);
    noResults_ = new LargeFilesNoResultsView(area_);
    results_ = new QWidget(area_);
    auto* resultsColumn = new QVBoxLayout(results_);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(0);
    toolbar_ = new LargeFilesToolbar(results_);
    list_ = new LargeFileList(*model_, results_);
    bottomBar_ = new LargeFilesBottomBar(results_);
    resultsColumn->addWidget(toolbar_);
    resultsColumn->addWidget(list_, 1);
    resultsColumn->addWidget(bottomBar_);

    toast_ = new ResultToastModifier(this, model_->deleteError(), kErrorSymbol, SystemColors::orange());

    connect(thresholdBar_, &LargeFilesThresholdBar::thresholdChosen, this, &LargeFilesView::chooseThreshold);
    connect(toolbar_, &LargeFilesToolbar::searchChanged, model_, &LargeFilesModel::setSearchText);
    connect(toolbar_, &LargeFilesToolbar::sortChosen, model_, &LargeFilesModel::setSortBy);
    connect(toolbar_, &LargeFilesToolbar::selectAllClicked, this, &LargeFilesView::selectAllOrNone);
    connect(bottomBar_, &LargeFilesBottomBar::moveRequested, this, &LargeFilesView::moveSelectedToTrash);
    connect(model_, &LargeFilesModel::scanStarting, this, &LargeFilesView::keepResultsAsShown);
    connect(model_, &LargeFilesModel::changed, this, &LargeFilesView::refresh);
    connect(model_, &LargeFilesModel::filesChanged, this, &LargeFilesView::filesChanged);
    connect(model_, &LargeFilesModel::selectionChanged, this, &LargeFilesView::selectionChanged);
    connect(model_, &LargeFilesModel::deleteErrorChanged, this, &LargeFilesView::showError);
    // When the animation ends at 1, the opacity effect is removed so the panel draws normally;
    // until then its opacity follows the value. Each step also moves the results.
    connect(entering_, &AnimatedValue::changed, this, [this] {
        if (!entering_->isAnimating() && entering_->value() >= 1.0 && enteringFade_) {
            contentOf(*shown_)->setGraphicsEffect(nullptr);
            enteringFade_ = nullptr;
        }
        if (enteringFade_) enteringFade_->setOpacity(std::clamp(entering_->value(), 0.0, 1.0));
        placeContent();
    });

    // filesChanged ends in refresh through selectionChanged. That first refresh shows the initial
    // phase without animation, since shown_ is empty; the second finds the phase already shown.
    filesChanged();
    refresh();
}

LargeFilesView::~LargeFilesView() = default;

void LargeFilesView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background()); }

void LargeFilesView::resizeEvent(QResizeEvent*) { placeContent(); }

// Null when the header has no accessory or the accessory is not a HeaderStat.
HeaderStat* LargeFilesView::headerStat() const { return qobject_cast<HeaderStat*>(header_->accessory()); }

QString LargeFilesView::thresholdText() const { return ByteFormatter::format(model_->minBytes()); }

LargeFilesView::Phase LargeFilesView::phase() const
{
    if (model_->isScanning()) return Phase::scanning;
    // A running scan wins. With no files, it is noResults only after a scan has finished, and the
    // first-run prompt before any scan.
    if (model_->files().empty()) return model_->hasScanned() ? Phase::noResults : Phase::firstRun;
    return Phase::results;
}

QWidget* LargeFilesView::contentOf(Phase phase) const
{
    switch (phase) {
    case Phase::scanning: return scanning_;
    case Phase::firstRun: return firstRun_;
    case Phase::noResults: return noResults_;
    case Phase::results: return results_;
    }
    return results_;
}

// --- Following the model ---------------------------------------------------------------------

void LargeFilesView::refresh()
{
    const bool scanning = model_->isScanning();
    const bool hasFiles = !model_->files().empty();
    header_->setScanning(scanning);
    const QString label = hasFiles ? kRescanLabel : kScanLabel;
    header_->scanButton()->setContent(label, label, kScanSymbol, SystemColors::orange());
    // The scan time is shown only when a finished scan found files.
    thresholdBar_->setState(model_->minSizeMB(), scanning,
                            model_->hasScanned() && hasFiles ? std::optional<double>(model_->scanTime()) : std::nullopt);
    firstRun_->setMessage(kPromptMessageFormat.arg(thresholdText()));
    noResults_->setThresholdText(thresholdText());
    scanning_->setStatus(model_->scanProgress().isEmpty() ? kScanningFallback : model_->scanProgress());
    // Compares counts: for example, 4 files shown and 4 selected reads "Deselect All".
    toolbar_->setState(model_->sortBy(), model_->selectedFiles().size() == static_cast<qsizetype>(model_->filteredOrder().size()));
    bottomBar_->setState(model_->selectedFiles().size(), selectedBytes_, model_->isDeleting());
    // Animated only when scanning started or stopped since the last refresh; a threshold or search
    // change swaps instantly.
    showPhase(phase(), scanning != wasScanning_);
    wasScanning_ = scanning;
    // The picture grabbed at scan start is only for the showPhase call just above, so it is
    // dropped afterwards either way.
    resultsAsShown_ = QPixmap();
    toast_->raise();
}

void LargeFilesView::filesChanged()
{
    const bool hasFiles = !model_->files().empty();
    // The header stat is created with the first result, updated in place afterwards, and removed
    // when the result empties.
    if (!hasFiles) {
        if (header_->accessory()) header_->setAccessory(nullptr);
    } else {
        const QString total = ByteFormatter::format(model_->totalFound());
        const QString caption = kFoundFormat.arg(model_->files().size());
        if (HeaderStat* stat = headerStat()) {
            stat->setValue(total);
            stat->setCaption(caption);
        } else {
            header_->setAccessory(new HeaderStat(total, caption, SystemColors::orange()));
        }
    }
    selectionChanged();
}

void LargeFilesView::selectionChanged()
{
    // One pass over the whole result with a look-up per file, once per change.
    const auto& selected = model_->selectedFiles();
    // For example, files of 2 GB and 500 MB with only the first selected give 2 GB.
    selectedBytes_ = 0;
    if (!selected.isEmpty())
        for (const LargeFileInfo& f : model_->files())
            if (selected.contains(f.id)) selectedBytes_ += f.size;
    // refresh follows so the bottom bar and the select-all label get the new state.
    refresh();
}

void LargeFilesView::showError()
{
    // Every failure is told, also one in the same words as the last.
    toast_->setMessage(std::nullopt);
    toast_->setMessage(model_->deleteError());
    toast_->raise();
}

void LargeFilesView::keepResultsAsShown()
{
    // Grabbed only when the results are on screen and animations run, since only then can
    // showPhase animate them out.
    if (shown_ == Phase::results && results_->isVisible() && AnimatedValue::animationsEnabled())
        resultsAsShown_ = results_->grab();
}

void LargeFilesView::showPhase(Phase phase, bool animated)
{
    // Showing the current phase again does nothing, so refresh can call this on every model
    // change.
    if (shown_ == phase) return;
    const auto swap = [&] {
        // A fade still running on the old panel is removed first, so that panel is not left
        // transparent when shown again.
        if (enteringFade_ && shown_) contentOf(*shown_)->setGraphicsEffect(nullptr);
        enteringFade_ = nullptr;
        shown_ = phase;
        for (Phase p : {Phase::scanning, Phase::firstRun, Phase::noResults, Phase::results}) contentOf(p)->setVisible(p == phase);
        if (animated && AnimatedValue::animationsEnabled()) {
            enteringFade_ = new QGraphicsOpacityEffect(contentOf(phase));
            enteringFade_->setOpacity(0.0);
            contentOf(phase)->setGraphicsEffect(enteringFade_);
            // Restarting from 0 makes the fade and the results' rise both start fresh.
            entering_->jumpTo(0.0);
            entering_->animateTo(1.0, scanningMotion());
        } else {
            // Without animation the value jumps to 1, so the results sit in place at once.
            entering_->jumpTo(1.0);
        }
        placeContent();
    };
    if (animated && shown_ == Phase::results) {
        // The results leave as they came: fading while they sink to the bottom edge, as they were
        // shown before the scan emptied them.
        if (resultsAsShown_.isNull()) LeavingPicture::leave(results_, scanningMotion(), area_->height());
        else LeavingPicture::leave(results_, std::exchange(resultsAsShown_, QPixmap()), scanningMotion(), area_->height());
        // The results leave as a picture, so the swap runs at once underneath rather than after a
        // crossfade.
        swap();
    } else if (animated && shown_) {
        // A panel fades out over the new content.
        CrossfadeOverlay::crossfade(area_, scanningMotion(), swap);
    } else {
        // The first show (shown_ empty) and unanimated changes swap at once.
        swap();
    }
}

void LargeFilesView::placeContent()
{
    const QRect r = area_->rect();
    for (Phase p : {Phase::scanning, Phase::firstRun, Phase::noResults}) contentOf(p)->setGeometry(r);
    // The results rise from the bottom edge as they come in.
    const double rise = shown_ == Phase::results ? (1.0 - std::min(entering_->value(), 1.0)) * r.height() : 0.0;
    // For example, a value of 0.25 in a 400-high area puts the results (1 − 0.25) × 400 = 300
    // below their place; values over 1 give no offset.
    results_->setGeometry(r.translated(0, static_cast<int>(rise)));
}

// --- Actions ---------------------------------------------------------------------------------

void LargeFilesView::scan()
{
    // Ignored while a scan runs.
    if (!model_->isScanning()) model_->scanForLargeFiles();
}

void LargeFilesView::chooseThreshold(int64_t megabytes)
{
    if (!model_->isScanning()) model_->chooseThreshold(megabytes);
}

void LargeFilesView::selectAllOrNone()
{
    const auto& shown = model_->filteredOrder();
    // When the counts match, the click clears the selection; otherwise the selection is replaced
    // by exactly the shown files.
    if (model_->selectedFiles().size() == static_cast<qsizetype>(shown.size())) {
        model_->setSelectedFiles({});
        return;
    }
    QSet<QUuid> ids;
    ids.reserve(static_cast<qsizetype>(shown.size()));
    // filteredOrder holds indices into files(), which are turned into file ids here.
    for (size_t i : shown) ids.insert(model_->files()[i].id);
    model_->setSelectedFiles(std::move(ids));
}

void LargeFilesView::moveSelectedToTrash() { model_->trashSelected(); }
