/*
 * Hosts the store's progress bar in a slot whose height and opacity follow an animated presence
 * value running from 0 to 1. setProgress retints and updates the bar whenever progress is given,
 * but starts a spring animation only when the slot turns present or absent. Each animation tick
 * calls follow, which shows or hides the slot, fades the bar while the value is strictly between 0
 * and 1, asks the layout for a new height and pins the bar to the bottom edge.
 */
#include "quarantine/QuarantineProgressSlot.h"

#include "foundation/ColorPalette.h"
#include "kit/OperationProgressBar.h"
#include "kit/SystemColors.h"

#include <QGraphicsOpacityEffect>
#include <cmath>

namespace {
Motion presenceMotion() { return Motion::spring(0.35, 0.85); }
}

QuarantineProgressSlot::QuarantineProgressSlot(QWidget* parent)
    : QWidget(parent), bar_(new OperationProgressBar(QString(), 0, 0, 0, SystemColors::blue(), this)),
      presence_(new AnimatedValue(0.0, this)), tint_(SystemColors::blue())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(presence_, &AnimatedValue::changed, this, [this] { follow(); });
    follow();
}

QColor QuarantineProgressSlot::tintFor(const QString& label)
{
    return label == QuarantineService::kDeletingLabel ? ColorPalette::danger() : SystemColors::blue();
}

void QuarantineProgressSlot::setProgress(const std::optional<QuarantineService::OperationProgress>& progress)
{
    if (progress) {
        tint_ = tintFor(progress->label);
        bar_->setTint(tint_);
        bar_->setProgress(progress->label, progress->completed, progress->total, progress->bytesProcessed);
    }
    // Repeated updates within one batch leave the running animation alone; only a change between
    // absent and present retargets it.
    if (progress.has_value() == present_) return;
    present_ = progress.has_value();
    presence_->animateTo(present_ ? 1.0 : 0.0, presenceMotion());
}

int QuarantineProgressSlot::fullHeight() const { return kPadTop + bar_->sizeHint().height(); }

QSize QuarantineProgressSlot::sizeHint() const
{
    const double shown = std::clamp(presence_->value(), 0.0, 1.0);
    return {0, static_cast<int>(std::round(fullHeight() * shown))};
}

void QuarantineProgressSlot::follow()
{
    const double shown = std::clamp(presence_->value(), 0.0, 1.0);
    setVisible(shown > 0);
    // A fade costs an offscreen pass: only while moving.
    if (shown < 1 && shown > 0) {
        if (!fade_) {
            fade_ = new QGraphicsOpacityEffect(this);
            bar_->setGraphicsEffect(fade_);
        }
        fade_->setOpacity(shown);
    } else if (fade_) {
        bar_->setGraphicsEffect(nullptr);  // deletes the effect
        fade_ = nullptr;
    }
    updateGeometry();
    // Repositions the bar at once from the current size, since updateGeometry only schedules a new
    // layout.
    resizeEvent(nullptr);
}

void QuarantineProgressSlot::resizeEvent(QResizeEvent*)
{
    // The bar hangs from the slot's bottom edge, so a shorter slot shows it sliding from the top.
    const int barH = bar_->sizeHint().height();
    bar_->setGeometry(kPadH, height() - barH, std::max(0, width() - 2 * kPadH), barH);
}
