/*
 * Lays out a fixed-height row: the label painted at the left, one chip per model size threshold
 * placed after it, and the scan time painted right-aligned. The constructor builds the chips in
 * the order of LargeFilesModel::sizeThresholds, and setState relies on that same order to pair
 * chip i with threshold i. setState restyles the chips, disables them during a scan, lays them out
 * again and repaints. A chip click only emits thresholdChosen with its megabytes.
 */
#include "largefiles/LargeFilesThresholdBar.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/SystemColors.h"
#include "kit/TintedButton.h"
#include "largefiles/LargeFilesModel.h"

#include <QPainter>
#include <cmath>

namespace D = Painting;

namespace {
constexpr double kPadH = 24, kPadBottom = 10, kSpacing = 8;
QFont labelFont() { return AppFonts::font(11); }
QFont timeFont() { return AppFonts::font(10); }

TintedButton::Look chipLook(bool active)
{
    const QColor orange = SystemColors::orange();
    TintedButton::Look look;
    look.font = AppFonts::font(10, active ? QFont::Bold : QFont::Medium);
    look.padH = 9;
    look.padV = 4;
    look.radius = -1;
    look.fill = active ? SystemColors::opacity(orange, 0.2) : SystemColors::opacity(Qt::white, 0.06);
    look.content = active ? orange : ColorPalette::subtleText();
    return look;
}
}  // namespace

LargeFilesThresholdBar::LargeFilesThresholdBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const LargeFilesModel::SizeThreshold& t : LargeFilesModel::sizeThresholds()) {
        auto* chip = new TintedButton(t.label, chipLook(false), this);
        // The megabytes are captured by value, so each chip reports its own threshold.
        connect(chip, &QAbstractButton::clicked, this, [this, mb = t.megabytes] { emit thresholdChosen(mb); });
        chips_.push_back(chip);
    }
}

void LargeFilesThresholdBar::setState(int64_t activeMegabytes, bool scanning, std::optional<double> scanTime)
{
    const auto& thresholds = LargeFilesModel::sizeThresholds();
    for (size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setLook(chipLook(thresholds[i].megabytes == activeMegabytes));
        chips_[i]->setEnabled(!scanning);
    }
    scanTime_ = scanTime;
    // Called directly because the active chip's bold font may change chip widths, and they must be
    // re-placed without waiting for a real resize.
    resizeEvent(nullptr);
    update();
}

QSize LargeFilesThresholdBar::sizeHint() const
{
    // Height is the taller of the label line and the first chip, plus the bottom pad; this assumes
    // at least one threshold.
    const double h = std::max(D::lineHeight(labelFont()), double(chips_.front()->sizeHint().height()));
    return {600, static_cast<int>(std::ceil(h + kPadBottom))};
}

void LargeFilesThresholdBar::resizeEvent(QResizeEvent*)
{
    // The row excludes the bottom pad, so the chips and both texts centre in the upper part of the
    // bar.
    const double rowH = height() - kPadBottom;
    double x = kPadH + D::textWidth(labelFont(), kLabel) + kSpacing;
    for (TintedButton* chip : chips_) {
        const QSize s = chip->sizeHint();
        chip->setGeometry(QRectF(x, (rowH - s.height()) / 2, s.width(), s.height()).toRect());
        x += s.width() + kSpacing;
    }
}

void LargeFilesThresholdBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double rowH = height() - kPadBottom;
    D::text(p, QRectF(kPadH, 0, D::textWidth(labelFont(), kLabel) + 1, rowH), kLabel, labelFont(), ColorPalette::subtleText());
    if (scanTime_) {
        const QString text = scanTimeText();
        const double w = D::textWidth(timeFont(), text);
        D::text(p, QRectF(width() - kPadH - w, 0, w + 1, rowH), text, timeFont(),
                SystemColors::opacity(ColorPalette::subtleText(), 0.6));
    }
}
