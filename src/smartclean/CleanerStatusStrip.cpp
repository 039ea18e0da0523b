/*
 * Paints the Smart Clean status line itself and lays out two painted buttons at the trailing end:
 * Stop while a scan runs, rescan otherwise. setState stores the scanning flag and total text,
 * swaps which button shows, and disables rescan during a cleanup. It then syncs the spinner and
 * repaints. The spinner's phase lives in an AnimatedValue whose changes trigger repaints, and show
 * and hide events resync it. freezeSpinner pins one phase and stops all later syncing.
 */
#include "smartclean/CleanerStatusStrip.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "smartclean/CleanerPaintedButton.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPadH = 14, kPadV = 6, kSpacing = 8, kStopPadH = 10, kStopPadV = 4, kStopSpacing = 3;
const auto kSpinnerSize = Spinner::ControlSize::Small;
QFont scanningFont() { return AppFonts::font(11); }
QFont foundFont() { return AppFonts::font(11, QFont::Medium); }
QFont stopFont() { return AppFonts::font(10, QFont::Medium); }
}  // namespace

CleanerStatusStrip::CleanerStatusStrip(std::function<void()> onStop, std::function<void()> onRescan, QWidget* parent)
    : QWidget(parent), spin_(new AnimatedValue(0.0, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(spin_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // The size is the horizontal pads, the 8-point symbol, the gap and the label's advance across,
    // and the taller of text and symbol plus the vertical pads down.
    stop_ = new CleanerPaintedButton(
        [] {
            const QFontMetricsF fm(stopFont());
            return QSizeF(kStopPadH + Symbols::size(8).width() + kStopSpacing + fm.horizontalAdvance(kStopLabel) + kStopPadH,
                          kStopPadV + std::max(fm.height(), Symbols::size(8).height()) + kStopPadV);
        },
        [](QPainter& p, const QRectF& r) {
            const QColor danger = ColorPalette::danger();
            p.fillPath(Shapes::continuousRoundedRect(r, 5), SystemColors::opacity(danger, 0.1));
            const double symbol = Symbols::size(8).width();
            Symbols::paint(p, QPointF(r.left() + kStopPadH + symbol / 2, r.center().y()), QStringLiteral("stop.fill"), 8, danger);
            p.setFont(stopFont());
            p.setPen(danger);
            p.drawText(r.adjusted(kStopPadH + symbol + kStopSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       kStopLabel);
        },
        std::move(onStop), this);
    rescan_ = new CleanerPaintedButton([] { return Symbols::size(11); },
                                       [this](QPainter& p, const QRectF& r) {
                                           // The button paints itself, so its disabled look during
                                           // a cleanup is this 40% opacity.
                                           if (!rescan_->isEnabled()) p.setOpacity(0.4);
                                           Symbols::paint(p, r.center(), QStringLiteral("arrow.clockwise"), 11, ColorPalette::subtleText());
                                       },
                                       std::move(onRescan), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(kPadH), static_cast<int>(kPadV), static_cast<int>(kPadH), static_cast<int>(kPadV));
    row->setSpacing(static_cast<int>(kSpacing));
    row->addStretch(1);  // the status is painted at the leading end
    row->addWidget(stop_);
    row->addWidget(rescan_);
    // Starts idle: rescan shown and enabled, Stop hidden, until the owner sets the real state.
    setState(false, QString(), false);
}

QSize CleanerStatusStrip::sizeHint() const
{
    // The height fits the tallest of the Stop button, a text line and the spinner's full side,
    // plus both vertical pads; the width of 400 is only a hint, since the policy lets it expand.
    const double content = std::max({stop_->sizeHint().height() * 1.0, QFontMetricsF(foundFont()).height(), Spinner::side(kSpinnerSize)});
    return {400, static_cast<int>(std::ceil(kPadV + content + kPadV))};
}

void CleanerStatusStrip::setState(bool scanning, const QString& totalText, bool cleaning)
{
    scanning_ = scanning;
    totalText_ = totalText;
    stop_->setVisible(scanning);
    rescan_->setVisible(!scanning);
    rescan_->setEnabled(!cleaning);
    syncSpinner();
    update();
}

QString CleanerStatusStrip::text() const { return scanning_ ? kScanningText : totalText_ + kFoundSuffix; }

void CleanerStatusStrip::freezeSpinner(double phase)
{
    // frozen_ is never cleared, so later setState, show or hide calls leave the spinner at this
    // phase.
    frozen_ = true;
    spin_->jumpTo(phase);
}

void CleanerStatusStrip::syncSpinner()
{
    if (frozen_) return;
    if (scanning_ && isVisible()) {
        // Starts only when idle, so repeated setState calls during one scan do not restart the
        // turn.
        if (!spin_->isAnimating()) spin_->repeatForever(0.0, 1.0, Motion::linear(Spinner::kPeriod), false);
    } else {
        // When not scanning, or while hidden, the phase goes back to 0.
        spin_->jumpTo(0.0);
    }
}

void CleanerStatusStrip::showEvent(QShowEvent*) { syncSpinner(); }

void CleanerStatusStrip::hideEvent(QHideEvent*) { syncSpinner(); }

void CleanerStatusStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), ColorPalette::surface());
    // The status is laid out between the horizontal pads, across the full height.
    const QRectF line(kPadH, 0, width() - 2 * kPadH, height());
    if (scanning_) {
        // The small indicator at half its size about its centre, keeping its place in the row.
        const double side = Spinner::side(kSpinnerSize);
        p.save();
        // Moves to the centre of the spinner's full-size slot before halving, so the smaller
        // spinner stays centred there.
        p.translate(line.left() + side / 2, line.center().y());
        p.scale(0.5, 0.5);
        Spinner::paint(p, QPointF(0, 0), kSpinnerSize, ColorPalette::accent(), spin_->value());
        p.restore();
        p.setFont(scanningFont());
        p.setPen(ColorPalette::accent());
        // The text is offset by the full side plus spacing, not the halved size, so it sits where
        // a full-size spinner would end.
        p.drawText(line.adjusted(side + kSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kScanningText);
    } else {
        p.setFont(foundFont());
        p.setPen(ColorPalette::secondaryText());
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}
