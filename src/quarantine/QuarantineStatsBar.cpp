/*
 * Lays out three stat pills on the left and two action buttons on the right of one row, with a
 * stretch between them, over a flat fill. The buttons only forward their clicks to callbacks given
 * at construction. setValues passes new values to the pills in a fixed order: items, total,
 * auto-purge.
 */
#include "quarantine/QuarantineStatsBar.h"

#include "foundation/ColorPalette.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineActionButton.h"
#include "quarantine/QuarantineStatPill.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
QuarantineActionButton::Style barButton(const char* symbol, const QString& title, const QColor& tint)
{
    // Both bar buttons share one style; only the symbol, the title and the tint differ.
    return {QString::fromLatin1(symbol), title, QFont::Medium, 10, 5, 6, tint, 0.10, 0.15, 0.80};
}
}  // namespace

QuarantineStatsBar::QuarantineStatsBar(std::function<void()> onRestoreAll, std::function<void()> onPurgeAll, QWidget* parent)
    : QWidget(parent),
      items_(new QuarantineStatPill(QString(), kItemsLabel, SystemColors::orange(), this)),
      total_(new QuarantineStatPill(QString(), kTotalLabel, SystemColors::purple(), this)),
      autoPurge_(new QuarantineStatPill(QString(), kAutoPurgeLabel, SystemColors::cyan(), this)),
      restoreAll_(new QuarantineActionButton(barButton("arrow.uturn.backward", kRestoreAllTitle, SystemColors::blue()), this)),
      purgeAll_(new QuarantineActionButton(barButton("trash", kPurgeAllTitle, ColorPalette::danger()), this))
{
    // The bar expands horizontally and is fixed vertically, so it spans the column at its hint
    // height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    auto* totals = new QHBoxLayout;
    totals->setSpacing(20);
    // The pills are vertically centred, since their hint heights can be smaller than the row's.
    for (QWidget* pill : {items_, total_, autoPurge_}) totals->addWidget(pill, 0, Qt::AlignVCenter);
    row->addLayout(totals);
    // The stretch pushes the buttons to the right edge however wide the bar becomes.
    row->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(restoreAll_, 0, Qt::AlignVCenter);
    buttons->addWidget(purgeAll_, 0, Qt::AlignVCenter);
    row->addLayout(buttons);
    // The callbacks are captured by value, so each lambda holds its own copy for the bar's
    // lifetime; an empty std::function would throw when called.
    connect(restoreAll_, &QAbstractButton::clicked, this, [onRestoreAll] { onRestoreAll(); });
    connect(purgeAll_, &QAbstractButton::clicked, this, [onPurgeAll] { onPurgeAll(); });
}

void QuarantineStatsBar::setValues(const QString& items, const QString& total, const QString& autoPurge, bool animated)
{
    items_->setValue(items, animated);
    total_->setValue(total, animated);
    autoPurge_->setValue(autoPurge, animated);
}

// Shared with the screen's other bars through this static, so they all use the same fill.
QColor QuarantineStatsBar::barFill() { return QColor::fromRgbF(0.07f, 0.07f, 0.11f); }

void QuarantineStatsBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), barFill());
}
