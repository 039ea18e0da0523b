/*
 * Builds the header as one horizontal row: a top-aligned title and subtitle column, a stretch, an
 * optional accessory, and a padded scan button only when onScan is set. setAccessory inserts at a
 * fixed index, so that order of children must hold. isScanning_ is read both by the button's busy
 * look and by its click handler, which drops clicks while a scan runs.
 */
#include "kit/ModuleHeader.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The platform's default spacing between the row's children.
constexpr int kRowSpacing = 8;
// Extra leading space before the scan button, so it ends up 18 from the item before it.
constexpr int kScanButtonLeading = 10;
}  // namespace

ModuleHeader::ModuleHeader(const QString& title, const QString& subtitle, const QString& scanLabel,
                           const QString& scanIcon, bool isScanning, const QColor& accent,
                           std::function<void()> onScan, QWidget* accessory, QWidget* parent)
    : QWidget(parent), onScan_(std::move(onScan)), isScanning_(isScanning)
{
    row_ = new QHBoxLayout(this);
    // 24 on the left, top and right, 14 below.
    row_->setContentsMargins(24, 24, 24, 14);
    row_->setSpacing(kRowSpacing);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->setContentsMargins(0, 0, 0, 0);
    title_ = plainLabel(title, AppFonts::font(22, QFont::Bold), ColorPalette::primaryText());
    subtitle_ = plainLabel(subtitle, AppFonts::font(12), ColorPalette::subtleText());
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    row_->addLayout(titles);
    row_->setAlignment(titles, Qt::AlignTop);
    row_->addStretch(1);

    // Runs after the stretch is added and before the scan button, so the insert index lands
    // between them; accessory_ is still null, so nothing is removed.
    setAccessory(accessory);

    if (onScan_) {
        CapsuleLabelButton::Style style{11.0, AppFonts::font(12, QFont::DemiBold), AppFonts::font(12, QFont::DemiBold),
                                        0.15, 0.15};
        scanButton_ = new CapsuleLabelButton(style, this);
        scanButton_->setContent(scanLabel, scanLabel, scanIcon, accent);
        scanButton_->setBusy(isScanning_);
        connect(scanButton_, &QAbstractButton::clicked, this, [this] {
            // The flag is read at click time, so a click while busy does nothing even if the
            // button still emits it.
            if (!isScanning_ && onScan_) onScan_();
        });
        // The button's own leading padding, on top of the row's spacing.
        auto* padded = new QHBoxLayout;
        padded->setContentsMargins(kScanButtonLeading, 0, 0, 0);
        padded->addWidget(scanButton_, 0, Qt::AlignTop);
        row_->addLayout(padded);
        row_->setAlignment(padded, Qt::AlignTop);
    }
}

void ModuleHeader::setTitle(const QString& title) { title_->setText(title); }
void ModuleHeader::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }

void ModuleHeader::setScanning(bool isScanning)
{
    // Stored even without a scan button, so isScanning() still reports it.
    isScanning_ = isScanning;
    if (scanButton_) scanButton_->setBusy(isScanning);
}

void ModuleHeader::setAccessory(QWidget* accessory)
{
    if (accessory_) {
        row_->removeWidget(accessory_);
        // The old accessory leaves the row at once but is destroyed only on a later event loop
        // turn.
        accessory_->deleteLater();
    }
    accessory_ = accessory;
    if (!accessory_) return;
    // After the stretch (index 1), before the scan button.
    row_->insertWidget(2, accessory_, 0, Qt::AlignTop);
}
