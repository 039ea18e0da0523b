/*
 * Builds the Smart Clean screen and keeps it in step with the engine. A stack switches between the
 * welcome view and the results: the category list, a divider and the detail stack. The status
 * strip and bottom bar show only once a scan has started or finished. The engine's changed signal
 * drives refresh, which works out the phase and pushes the sizes, scan state and cleaning lock
 * into every part; categoriesChanged drives rebuildRows. Remove goes through requestCleanup to the
 * confirmation card, whose bindings write back the show flags, outcome and snapshot; the result
 * card reads those and clears them.
 */
#include "smartclean/CleanerView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/CrossfadeOverlay.h"
#include "kit/FadeIn.h"
#include "kit/PlainLabel.h"
#include "kit/SlimScrollBar.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "smartclean/CleanerBottomBar.h"
#include "smartclean/CleanerCategoryRow.h"
#include "smartclean/CleanerDetailView.h"
#include "smartclean/CleanerPaintedButton.h"
#include "smartclean/CleanerStatusStrip.h"
#include "smartclean/CleanerWelcomeView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The screen's background, filled by paintEvent below and showing through the list, whose
// backgrounds are not auto-filled.
QColor screenColor() { return QColor::fromRgbF(0.06f, 0.07f, 0.11f); }

// The placeholder of the detail pane while no category is chosen.
class Placeholder : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = AppFonts::font(14);
        const double textH = QFontMetricsF(font).height();
        const double symbolH = Symbols::size(36).height();
        // Centres the symbol, the 16-pixel gap and the text as one block; for example a 400-pixel
        // height, a 36-pixel symbol and an 18-pixel text line give top = (400 - 70) / 2 = 165.
        const double top = (height() - (symbolH + 16 + textH)) / 2;
        // Symbols::paint takes the symbol's centre, so half its height is added to top.
        Symbols::paint(p, QPointF(width() / 2.0, top + symbolH / 2), QStringLiteral("arrow.left.circle"), 36,
                       SystemColors::opacity(ColorPalette::subtleText(), 0.5));
        p.setFont(font);
        p.setPen(ColorPalette::subtleText());
        // The text row starts just below the symbol and the gap and spans the full width.
        p.drawText(QRectF(0, top + symbolH + 16, width(), textH), Qt::AlignHCenter | Qt::AlignVCenter, CleanerView::kPlaceholderText);
    }
};

class Divider : public QWidget {
public:
    // A one-pixel rule between the category list and the detail pane; it stretches to the row's
    // height.
    Divider() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), SystemColors::opacity(Qt::white, 0.06)); }
};
}  // namespace

// Scanning wins over a finished scan, so (true, true) gives scanning and a rescan shows the
// scanning strip; (false, false) gives welcome.
CleanerView::Phase CleanerView::phaseFor(bool isScanning, bool scanComplete)
{
    if (isScanning) return Phase::scanning;
    return scanComplete ? Phase::complete : Phase::welcome;
}

CleanerView::CleanerView(CleanerService& engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The strip's stop and rescan go straight to the engine; the new state comes back through
    // changed and refresh.
    strip_ = new CleanerStatusStrip([this] { engine_.stopScan(); }, [this] { engine_.scanAll(); });
    column->addWidget(strip_);
    main_ = new QStackedWidget;
    // Welcome is the stack's first page and the results its second; refresh chooses between them.
    welcome_ = new CleanerWelcomeView([this] { engine_.scanAll(); });
    main_->addWidget(welcome_);
    results_ = buildResults();
    main_->addWidget(results_);
    column->addWidget(main_, 1);
    // Remove goes through requestCleanup, which checks that the bar is live.
    bottom_ = new CleanerBottomBar([this] { requestCleanup(); });
    column->addWidget(bottom_);

    // Both connections are made before the first build. The two direct calls then fill the rows
    // and states from what the engine already holds.
    connect(&engine_, &CleanerService::changed, this, &CleanerView::refresh);
    connect(&engine_, &CleanerService::categoriesChanged, this, &CleanerView::rebuildRows);
    rebuildRows();
    refresh();
}

CleanerView::~CleanerView() = default;

QWidget* CleanerView::buildResults()
{
    auto* results = new QWidget;
    auto* row = new QHBoxLayout(results);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The list keeps kListWidth (280) so that the detail pane, added with stretch 1, takes the
    // rest of the row.
    scroll->setFixedWidth(kListWidth);
    SlimScrollBar::apply(scroll->verticalScrollBar());
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    listColumn_ = new QVBoxLayout(content);
    listColumn_->setContentsMargins(12, 12, 12, 12);
    listColumn_->setSpacing(4);
    // This stretch stays last: rebuildRows inserts rows at indices 0 to n-1 above it, so the rows
    // pack at the top.
    listColumn_->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on; the screen colour shows through
    row->addWidget(scroll);
    row->addWidget(new Divider);

    detailArea_ = new QStackedWidget;
    placeholder_ = new Placeholder;
    // The placeholder is the detail stack's first page and stays current until chooseCategory adds
    // the detail pane and shows it.
    detailArea_->addWidget(placeholder_);
    row->addWidget(detailArea_, 1);
    return results;
}

void CleanerView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), screenColor()); }

CleanerView::Phase CleanerView::phase() const { return phaseFor(engine_.isScanning(), engine_.scanComplete()); }

bool CleanerView::showsPlaceholder() const { return detailArea_->currentWidget() == placeholder_; }

void CleanerView::rebuildRows()
{
    for (CleanerCategoryRow* row : rows_) {
        // Hidden at once so an old row disappears from the list before its deferred deletion.
        row->hide();
        row->deleteLater();  // a row's own click may be running
    }
    rows_.clear();
    int index = 0;
    // A new row starts selected when its id matches the chosen category. The match is by id, not
    // pointer, so the choice survives a rebuild that hands out new category objects.
    for (const CleanerCategoryPtr& category : engine_.categories()) {
        // While a cleanup runs the rows ignore clicks: it works on what was confirmed.
        auto* row = new CleanerCategoryRow(
            category, selectedCategory_ && selectedCategory_->id() == category->id(),
            [this, category] {
                if (!engine_.isCleaning()) chooseCategory(category);
            },
            [this, category] {
                if (engine_.isCleaning()) return;
                // Flips the whole category's selection in place, then announces it through the
                // engine rather than updating any part here.
                category->toggleAll();
                engine_.announceChange();
            });
        listColumn_->insertWidget(index++, row);
        rows_.push_back(row);
    }
}

void CleanerView::chooseCategory(const CleanerCategoryPtr& category)
{
    selectedCategory_ = category;
    // A null category clears every row's mark and returns without touching the pane, which keeps
    // showing what it showed.
    for (CleanerCategoryRow* row : rows_) row->setSelected(category && row->category()->id() == category->id());
    if (!category) return;
    // One pane for every choice, so its search, chip and open note carry over.
    if (!detail_) {
        // Made once, with the current lock; its edits are announced through the engine like the
        // row toggles.
        detail_ = new CleanerDetailView(category, [this] { engine_.announceChange(); });
        detail_->setLocked(engine_.isCleaning());
        detailArea_->addWidget(detail_);
    } else {
        detail_->setCategory(category);
    }
    detailArea_->setCurrentWidget(detail_);
}

void CleanerView::refresh()
{
    const Phase shown = phase();
    // The results page shows in both the scanning and the complete phase.
    const bool results = shown != Phase::welcome;
    const bool cleaning = engine_.isCleaning();
    strip_->setVisible(results);
    bottom_->setVisible(results);
    main_->setCurrentWidget(results ? results_ : static_cast<QWidget*>(welcome_));
    const QString total = engine_.formattedTotalSize();
    strip_->setState(shown == Phase::scanning, total, cleaning);
    welcome_->scanButton()->setEnabled(!cleaning);
    if (detail_) detail_->setLocked(cleaning);
    // Remove is live only with at least one selected item and no cleanup running.
    bottom_->setState(engine_.formattedSelectedSize(), total, engine_.selectedCount() >= 1 && !cleaning);
}

void CleanerView::requestCleanup()
{
    // Gives a call from outside the button the same guard as the button itself.
    if (!bottom_->isLive()) return;
    setShowCleanConfirmation(true);
}

CleanerConfirmDialog::Bindings CleanerView::bindings()
{
    // A cleanup may end after the screen has gone: then these do nothing.
    const QPointer<CleanerView> self(this);
    CleanerConfirmDialog::Bindings b;
    b.setShowConfirmation = [self](bool show) {
        if (self) self->setShowCleanConfirmation(show);
    };
    b.setCleanResult = [self](std::optional<CleanerConfirmDialog::Outcome> outcome) {
        if (self) self->cleanResult_ = std::move(outcome);
    };
    b.setShowResult = [self](bool show) {
        if (self) self->setShowResult(show);
    };
    b.setPreCleanSnapshot = [self](std::optional<CleanerConfirmDialog::Snapshot> snapshot) {
        if (self) self->preCleanSnapshot_ = std::move(snapshot);
    };
    return b;
}

void CleanerView::setShowCleanConfirmation(bool show)
{
    // Setting the same value again neither builds a second card nor dismisses one twice.
    if (show == showConfirmation_) return;
    showConfirmation_ = show;
    if (show) {
        // A new card each time, parented to the view and given fresh bindings.
        confirm_ = new CleanerConfirmDialog(engine_, bindings(), this);
        present(confirm_);
    } else {
        // confirm_ is cleared at once while the old card lives on through its crossfade; the next
        // show builds a new card.
        dismissCard(confirm_);
        confirm_ = nullptr;
    }
}

void CleanerView::setShowResult(bool show)
{
    if (show == showResult_) return;
    showResult_ = show;
    if (show) {
        const QPointer<CleanerView> self(this);
        // The result card gets the outcome and snapshot that the confirmation's bindings stored.
        // Its callbacks close it and clear both, guarded by the same QPointer check.
        result_ = new CleanerResultDialog(
            cleanResult_, preCleanSnapshot_, sources_,
            [self](bool value) {
                if (self) self->setShowResult(value);
            },
            [self] {
                if (!self) return;
                self->cleanResult_.reset();
                self->preCleanSnapshot_.reset();
            },
            this);
        present(result_);
    } else {
        dismissCard(result_);
        result_ = nullptr;
    }
}

void CleanerView::present(ModalCardOverlay* card)
{
    // Raised so the card lies above the strip, stack and bar, then faded in with overlayMotion.
    card->show();
    card->raise();
    FadeIn::start(card, overlayMotion());
}

void CleanerView::dismissCard(ModalCardOverlay* card)
{
    // The QPointer passed in is null once its card has been deleted.
    if (!card) return;
    // The screen as it was, card and all, fades out over the screen without it.
    CrossfadeOverlay::crossfade(this, overlayMotion(), [card] {
        card->hide();
        card->deleteLater();  // its own button may be what closes it
    });
}
