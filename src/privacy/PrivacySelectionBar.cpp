/*
 * Shows the count sentence, painted at the bar's leading end, with two pill buttons pushed to the
 * trailing end. The buttons only forward presses to the callbacks given at construction. The owner
 * calls setCounts to keep the text and the "None" button current, and each step of the rolling
 * text triggers a repaint of the bar.
 */
#include "privacy/PrivacySelectionBar.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/NumericTextRoll.h"
#include "kit/SystemColors.h"
#include "privacy/PrivacyPillButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
QFont countFont() { return AppFonts::font(11); }
}

QString PrivacySelectionBar::countText(int selected, int total)
{
    // For example (3, 7) gives "3 of 7 selected"; the constructor starts the roll from (0, 0).
    return QStringLiteral("%1 of %2 selected").arg(selected).arg(total);
}

PrivacySelectionBar::PrivacySelectionBar(std::function<void()> onSelectAll, std::function<void()> onNone, QWidget* parent)
    : QWidget(parent), count_(new NumericTextRoll(countText(0, 0), this)),
      selectAll_(new PrivacyPillButton(QStringLiteral("checkmark.circle"), kSelectAll,
                                       SystemColors::opacity(SystemColors::pink(), 0.9),
                                       SystemColors::opacity(SystemColors::pink(), 0.12), this)),
      none_(new PrivacyPillButton(QString(), kNone, ColorPalette::secondaryText(), SystemColors::opacity(Qt::white, 0.05),
                                  this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The stretch takes the leading space, leaving it empty for paintEvent to draw the count into.
    row->addStretch(1);  // the count is painted at the leading end
    row->addWidget(selectAll_);
    row->addWidget(none_);
    connect(selectAll_, &QAbstractButton::clicked, this, [onSelectAll] { onSelectAll(); });
    connect(none_, &QAbstractButton::clicked, this, [onNone] { onNone(); });
    // The count is a plain object painted by this widget rather than a child widget, so every
    // change of the roll must repaint the whole bar.
    connect(count_, &NumericTextRoll::changed, this, qOverload<>(&QWidget::update));
}

QString PrivacySelectionBar::text() const { return count_->text(); }

void PrivacySelectionBar::setCounts(int selected, int total, bool animated)
{
    // Animated changes roll the digits with a spring; otherwise the new text replaces the old at
    // once.
    if (animated) count_->setText(countText(selected, total), Motion::spring(0.3, 0.85));
    else count_->setTextImmediately(countText(selected, total));
    // "None" is enabled only while at least one trace is selected; "Select All" is never disabled
    // here.
    none_->setEnabled(selected > 0);
}

void PrivacySelectionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The count gets the width from the bar's left edge up to "Select All" less the row's 10-point
    // spacing, so it sits in the space the stretch left free.
    count_->paint(p, QRectF(0, 0, selectAll_->geometry().left() - 10, height()), Qt::AlignLeft, countFont(),
                  ColorPalette::subtleText());
}
