/*
 * Paints the scanning screen: a spinner child widget, the title and a progress line, stacked and
 * centred vertically by contentHeight. Each new progress text restarts change_ from 0 to 1 and
 * repaints on every animation step. paintEvent draws the old text fading out while the new one
 * fades in.
 */
#include "duplicates/DuplicateScanningView.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/SpinnerView.h"
#include "kit/SystemColors.h"

#include <QPainter>

namespace D = Painting;

namespace {
// The platform's default duration of an ease-in-out change.
Motion textMotion() { return Motion::easeInOut(0.35); }
QFont titleFont() { return AppFonts::font(16, QFont::DemiBold); }
QFont progressFont() { return AppFonts::font(12); }
}  // namespace

DuplicateScanningView::DuplicateScanningView(QWidget* parent)
    : QWidget(parent), spinner_(new SpinnerView(Spinner::ControlSize::Large, SystemColors::indigo(), this)),
      change_(new AnimatedValue(1.0, this))
{
    spinner_->setScale(kSpinnerScale);
    connect(change_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void DuplicateScanningView::setProgress(const QString& progress)
{
    // The same text again returns early, so a stream of identical updates does not restart the
    // fade.
    if (progress == progress_) return;
    previous_ = progress_;
    progress_ = progress;
    // Jumping to 0 first makes every change fade from the start, even while an earlier fade is
    // still running.
    change_->jumpTo(0.0);
    change_->animateTo(1.0, textMotion());
    update();
}

double DuplicateScanningView::contentHeight() const
{
    return spinner_->sizeHint().height() + kSpacing + D::lineHeight(titleFont()) + kSpacing + D::lineHeight(progressFont());
}

void DuplicateScanningView::resizeEvent(QResizeEvent*)
{
    const QSize s = spinner_->sizeHint();
    spinner_->setGeometry((width() - s.width()) / 2, static_cast<int>((height() - contentHeight()) / 2), s.width(), s.height());
}

void DuplicateScanningView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double y = (height() - contentHeight()) / 2 + spinner_->sizeHint().height() + kSpacing;
    D::text(p, QRectF(0, y, width(), D::lineHeight(titleFont())), kTitle, titleFont(), ColorPalette::primaryText(),
            Qt::AlignCenter);
    y += D::lineHeight(titleFont()) + kSpacing;
    const QRectF line(0, y, width(), D::lineHeight(progressFont()));
    // Before the first text the previous one is empty, so only the fade-in is drawn. At t = 0.25
    // the old line is drawn at 0.75 opacity and the new one at 0.25.
    const double t = std::clamp(change_->value(), 0.0, 1.0);
    if (t < 1.0 && !previous_.isEmpty()) {
        p.setOpacity(1.0 - t);
        D::text(p, line, previous_, progressFont(), ColorPalette::subtleText(), Qt::AlignCenter);
    }
    p.setOpacity(t);
    D::text(p, line, progress_, progressFont(), ColorPalette::subtleText(), Qt::AlignCenter);
}
