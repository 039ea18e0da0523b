/*
 * Paints the dark bar and the selection summary itself and places one child TintedButton at its
 * right edge. setState stores the count and byte total, switches the button between its label and
 * its busy state, shows the button only while something is selected, and then lays it out again.
 * paintEvent clips the summary so it ends short of the button.
 */
#include "largefiles/LargeFilesBottomBar.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/SystemColors.h"
#include "kit/TintedButton.h"

#include <QPainter>
#include <cmath>

namespace {
// The padding is shared by the button layout, the size hint and the summary text.
constexpr double kPadH = 24, kPadV = 10;
QFont summaryFont() { return AppFonts::font(11, QFont::Medium); }
QColor barColor() { return QColor::fromRgbF(0.07f, 0.07f, 0.11f); }

// Uses the danger colour at three strengths: a faint fill, a slightly stronger outline, and a
// near-opaque symbol and label.
TintedButton::Look moveLook()
{
    const QColor danger = ColorPalette::danger();
    TintedButton::Look look;
    look.symbol = LargeFilesBottomBar::kMoveSymbol;
    look.symbolSize = 10;
    look.font = AppFonts::font(11, QFont::DemiBold);
    look.padH = 14;
    look.padV = 7;
    look.radius = 7;
    look.fill = SystemColors::opacity(danger, 0.12);
    look.outline = SystemColors::opacity(danger, 0.2);
    look.content = SystemColors::opacity(danger, 0.9);
    return look;
}
}  // namespace

// The button starts hidden because nothing is selected yet, and its clicks are forwarded as
// moveRequested.
LargeFilesBottomBar::LargeFilesBottomBar(QWidget* parent) : QWidget(parent), move_(new TintedButton(kMoveLabel, moveLook(), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(move_, &QAbstractButton::clicked, this, &LargeFilesBottomBar::moveRequested);
    move_->hide();
}

QString LargeFilesBottomBar::summary() const
{
    return selected_ > 0 ? kSummaryFormat.arg(selected_).arg(ByteFormatter::format(bytes_)) : QString();
}

void LargeFilesBottomBar::setState(qsizetype selected, uint64_t selectedBytes, bool deleting)
{
    selected_ = selected;
    bytes_ = selectedBytes;
    // While a move runs, the button shows kMovingLabel as busy and is disabled, so a second click
    // cannot start another move.
    move_->setBusy(deleting, kMovingLabel);
    move_->setEnabled(!deleting);
    move_->setVisible(selected > 0);
    // Places the button at once, because its size hint can change with the busy label. resizeEvent
    // ignores its argument, so passing null is accepted.
    resizeEvent(nullptr);
    update();
}

QSize LargeFilesBottomBar::sizeHint() const
{
    // Tall enough for the taller of the summary line and the button, plus vertical padding on both
    // sides. The width of 400 is only a preference.
    const double content = std::max(Painting::lineHeight(summaryFont()), double(move_->sizeHint().height()));
    return {400, static_cast<int>(std::ceil(kPadV + content + kPadV))};
}

void LargeFilesBottomBar::resizeEvent(QResizeEvent*)
{
    const QSize s = move_->sizeHint();
    // The button is right-aligned inside the horizontal padding and centred vertically.
    move_->setGeometry(QRectF(width() - kPadH - s.width(), (height() - s.height()) / 2.0, s.width(), s.height()).toRect());
}

void LargeFilesBottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), barColor());
    // With nothing selected, only the background is painted.
    if (selected_ == 0) return;
    // The summary ends 8 points before the button's left edge. On a bar narrower than that, the
    // width is clamped at 0.
    const double w = std::max(0.0, move_->geometry().left() - 8 - kPadH);
    Painting::text(p, QRectF(kPadH, 0, w, height()), summary(), summaryFont(), ColorPalette::subtleText());
}
