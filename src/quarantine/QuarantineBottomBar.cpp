/*
 * Lays out a bar whose two buttons sit at the trailing end, pushed there by a stretch, while the
 * count text is painted rather than held in a widget, in the space left of the restore button.
 * setSelectedCount rebuilds that text and repaints. Button clicks call the callbacks given at
 * construction, and sizeHint adds up the same paddings and spacings the layout and painting use.
 */
#include "quarantine/QuarantineBottomBar.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineActionButton.h"
#include "quarantine/QuarantineStatsBar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace {
constexpr int kPadH = 16, kPadV = 8;
// The platform's default spacing between the parts of a row.
constexpr int kDefaultSpacing = 8;
QFont textFont() { return AppFonts::font(11, QFont::Medium); }

QuarantineActionButton::Style barButton(const char* symbol, const QString& title, const QColor& tint)
{
    // In order: the DemiBold weight, horizontal padding 14, vertical padding 7, radius 7, then
    // fill 0.12, outline 0.20 and content 0.90 opacities of the tint.
    return {QString::fromLatin1(symbol), title, QFont::DemiBold, 14, 7, 7, tint, 0.12, 0.20, 0.90};
}
}  // namespace

QuarantineBottomBar::QuarantineBottomBar(std::function<void()> onRestore, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), text_(countText(0)),
      restore_(new QuarantineActionButton(barButton("arrow.uturn.backward", kRestoreTitle, SystemColors::blue()), this)),
      delete_(new QuarantineActionButton(barButton("trash", kDeleteTitle, ColorPalette::danger()), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    row->setSpacing(kDefaultSpacing);
    row->addStretch(1);  // the count is painted at the leading end
    row->addWidget(restore_, 0, Qt::AlignVCenter);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
    // Both callbacks must be set: calling an empty std::function throws std::bad_function_call.
    connect(restore_, &QAbstractButton::clicked, this, [onRestore] { onRestore(); });
    connect(delete_, &QAbstractButton::clicked, this, [onDelete] { onDelete(); });
}

QString QuarantineBottomBar::countText(qsizetype count) { return QString::number(count) + kSelectedSuffix; }

void QuarantineBottomBar::setSelectedCount(qsizetype count)
{
    text_ = countText(count);
    update();
}

QSize QuarantineBottomBar::sizeHint() const
{
    const QSize buttons = restore_->sizeHint();
    const double textW = QFontMetricsF(textFont()).horizontalAdvance(text_);
    // Three spacings: two from the layout (stretch to restore, restore to delete) and the gap left
    // between painted text and restore. For text 60 wide and buttons 80 and 70, the width is 32 +
    // 60 + 24 + 150 = 266.
    return {static_cast<int>(std::ceil(2 * kPadH + textW + 3 * kDefaultSpacing + buttons.width() + delete_->sizeHint().width())),
            2 * kPadV + std::max(buttons.height(), static_cast<int>(std::ceil(QFontMetricsF(textFont()).height())))};
}

void QuarantineBottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QuarantineStatsBar::barFill());
    p.setFont(textFont());
    p.setPen(ColorPalette::subtleText());
    // The text box ends one spacing before the restore button and its width never goes below 0
    // when the bar is squeezed.
    const int textRight = restore_->geometry().left() - kDefaultSpacing;
    p.drawText(QRect(kPadH, 0, std::max(0, textRight - kPadH), height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}
