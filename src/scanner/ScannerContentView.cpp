/*
 * Keeps one presentation widget, current_, inside the content_ holder that fills the screen, and
 * swaps it on the view model's stateChanged when another presentation is needed. follow() decides
 * whether to swap, builds the new presentation and links the staged signal of chart phases to the
 * toast. placePresentation() re-applies the geometry and margins on each resize and on each margin
 * change. The toast is attached to content_. The widget paints the statistics bars' background
 * behind everything.
 */
#include "scanner/ScannerContentView.h"

#include "foundation/ColorPalette.h"
#include "kit/ResultToastModifier.h"
#include "scan/ScanViewModel.h"
#include "scanner/CompletedPhaseView.h"
#include "scanner/ScanErrorView.h"
#include "scanner/ScanningPhaseView.h"
#include "scanner/StatsBarStyle.h"
#include "scanner/VolumePickerView.h"

#include <QEvent>
#include <QPainter>

ScannerContentView::ScannerContentView(ScanViewModel& viewModel, QWidget* parent) : QWidget(parent), viewModel_(viewModel)
{
    content_ = new QWidget(this);
    toast_ = new ResultToastModifier(content_, std::nullopt, QStringLiteral("exclamationmark.triangle.fill"),
                                     ColorPalette::warning());
    connect(&viewModel_, &ScanViewModel::stateChanged, this, &ScannerContentView::follow);
    // current_ is null here, and the early return in follow() needs a current presentation, so
    // this call always builds the first one.
    presentation_ = presentationFor(viewModel_);
    current_ = nullptr;
    follow();
}

ScannerContentView::Presentation ScannerContentView::presentationFor(const ScanViewModel& viewModel)
{
    switch (viewModel.scanState().kind) {
    case ScanViewModel::ScanState::idle: return Presentation::picker;
    case ScanViewModel::ScanState::scanning:
    case ScanViewModel::ScanState::scanningAdmin: return Presentation::scanning;
    case ScanViewModel::ScanState::completed: return Presentation::completed;
    case ScanViewModel::ScanState::error: return Presentation::error;
    }
    // Reached only for a state value outside the listed cases; it falls back to the picker.
    return Presentation::picker;
}

void ScannerContentView::follow()
{
    const Presentation wanted = presentationFor(viewModel_);
    const QString message = viewModel_.scanState().message;
    // Nothing is rebuilt when the presentation stays the same. For errors the message counts too:
    // error "A" followed by error "B" builds a fresh error view, while "A" again does nothing.
    if (current_ && wanted == presentation_ && (wanted != Presentation::error || message == errorShown_)) return;
    presentation_ = wanted;
    // The message is stored for every state, but it is only compared while the presentation is an
    // error.
    errorShown_ = message;
    // The old presentation may be running the click that changed the state: it goes later.
    if (current_) {
        // Hidden at once, so the old presentation leaves the screen now even though its deletion
        // waits for the event loop.
        current_->hide();
        current_->deleteLater();
    }
    switch (wanted) {
    case Presentation::picker: current_ = new VolumePickerView(viewModel_, content_); break;
    case Presentation::scanning: current_ = new ScanningPhaseView(viewModel_, content_); break;
    case Presentation::completed: current_ = new CompletedPhaseView(viewModel_, content_); break;
    case Presentation::error:
        // Try Again restarts the scan on the selected volume's mount point; with no volume
        // selected the click does nothing.
        current_ = new ScanErrorView(message, [this] {
            if (const auto& volume = viewModel_.selectedVolume()) viewModel_.startScan(volume->mountPoint);
        }, content_);
        break;
    }
    // Only presentations that are chart phases emit staged; for the picker and the error view the
    // cast gives null.
    if (auto* phase = qobject_cast<ChartPhaseView*>(current_))
        connect(phase, &ChartPhaseView::staged, this, &ScannerContentView::showVerdict);
    // Placed before it is shown, so its first paint already has its final size and margins.
    placePresentation();
    current_->show();
}

void ScannerContentView::placePresentation()
{
    // The presentation covers the whole screen and is given the screen's margins (the band under
    // the window's title strip) to lay out below, so its backgrounds reach under the strip too.
    content_->setGeometry(rect());
    if (!current_) return;
    current_->setGeometry(content_->rect());
    // The margins go to the presentation and not to content_, so content_ still covers the whole
    // screen.
    current_->setContentsMargins(contentsMargins());
}

void ScannerContentView::resizeEvent(QResizeEvent*) { placePresentation(); }

bool ScannerContentView::event(QEvent* event)
{
    // This event arrives when this widget's contents margins change, so new margins reach the
    // presentation without a resize.
    if (event->type() == QEvent::ContentsRectChange) placePresentation();
    return QWidget::event(event);
}

void ScannerContentView::showVerdict(const SafetyChecker::SafetyLevel& verdict)
{
    using Kind = SafetyChecker::SafetyLevel::Kind;
    // A safe verdict shows nothing and leaves any toast already showing as it is.
    if (verdict.kind == Kind::safe) return;
    // Every refusal or warning is shown, also the same sentence twice in a row.
    toast_->setMessage(std::nullopt);
    // A blocked verdict shows a cross in the danger colour and a warning shows the triangle in the
    // warning colour; any other kind that is not safe shows a circle in the accent colour.
    if (verdict.kind == Kind::blocked)
        toast_->setMessage(verdict.message, QStringLiteral("xmark.circle.fill"), ColorPalette::danger());
    else if (verdict.kind == Kind::warning)
        toast_->setMessage(verdict.message, QStringLiteral("exclamationmark.triangle.fill"), ColorPalette::warning());
    else
        toast_->setMessage(verdict.message, QStringLiteral("exclamationmark.circle.fill"), ColorPalette::accent());
}

void ScannerContentView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills the whole screen with the bar background, including the area under the presentation's
    // margins.
    p.fillRect(rect(), StatsBarStyle::background());
}
