/*
 * Paints one volume as a clickable card: a drive symbol at the left, a chevron at the right, and
 * between them a text column with the name, a capsule badge on the startup volume, a usage line
 * and a usage bar. The static helpers derive used bytes, fraction, colour, symbol and text from
 * the DiskInfo record, and paintEvent calls them on every redraw, so the card always shows the
 * record it was built with. Enter and leave events only switch the hover opacity of the fill and
 * outline. A click runs the stored action through the clicked signal.
 */
#include "scanner/VolumeCard.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
// kDrivePoints and kChevronPoints are symbol point sizes handed to Symbols; kDriveFrame is the
// wider horizontal slot reserved for the drive symbol, the rest are pixel gaps and heights.
constexpr double kInset = 12, kSpacing = 12, kDriveFrame = 30, kDrivePoints = 20, kChevronPoints = 11;
constexpr double kColumnSpacing = 3, kBarHeight = 4;
QFont nameFont() { return AppFonts::font(13, QFont::DemiBold); }
QFont badgeFont() { return AppFonts::font(9, QFont::Medium); }
QFont usageFont() { return AppFonts::font(10); }

// Height of the text column: the name line (the taller of the name font and the badge capsule,
// which is the badge font plus 2), the usage line and the bar, with kColumnSpacing between each.
// sizeHint and paintEvent both use it, so the measured and the painted layout agree.
double columnHeight()
{
    const double nameLine = std::max(QFontMetricsF(nameFont()).height(), QFontMetricsF(badgeFont()).height() + 2);
    return nameLine + kColumnSpacing + QFontMetricsF(usageFont()).height() + kColumnSpacing + kBarHeight;
}
}  // namespace

// An empty action is allowed: it is tested before the call, so a click then does nothing. NoFocus
// keeps the card out of the tab chain, and the fixed vertical policy holds it at sizeHint's
// height.
VolumeCard::VolumeCard(const DiskInfo& volume, bool isSelected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), volume_(volume), isSelected_(isSelected), action_(std::move(action))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

// Clamps to 0 when the reported free space exceeds the total, so the unsigned subtraction cannot
// wrap to a huge number.
uint64_t VolumeCard::usedBytes(const DiskInfo& v) { return v.freeSize > v.totalSize ? 0 : v.totalSize - v.freeSize; }

double VolumeCard::usageFraction(const DiskInfo& v)
{
    // A zero total gives 0 instead of dividing by zero; with the clamp above the result stays in
    // 0..1, e.g. 375 GB used of 500 GB gives 0.75.
    return v.totalSize == 0 ? 0.0 : double(usedBytes(v)) / double(v.totalSize);
}

QColor VolumeCard::usageColor(const DiskInfo& v)
{
    const double fraction = usageFraction(v);
    // Both thresholds are strict: exactly 0.9 is still the warning colour and exactly 0.75 still
    // the accent; 0.95 gives danger.
    if (fraction > 0.9) return ColorPalette::danger();
    if (fraction > 0.75) return ColorPalette::warning();
    return ColorPalette::accent();
}

bool VolumeCard::isStartupVolume(const DiskInfo& v) { return v.mountPoint == "/"; }

QString VolumeCard::driveSymbol(const DiskInfo& v)
{
    // The startup check comes first, so the root volume shows the internal symbol even when
    // flagged removable; removable wins over internal, and a volume with neither flag gets the
    // external symbol.
    if (isStartupVolume(v)) return QStringLiteral("internaldrive.fill");
    if (v.isRemovable) return QStringLiteral("externaldrive.fill");
    if (v.isInternal) return QStringLiteral("internaldrive.fill");
    return QStringLiteral("externaldrive.fill");
}

QString VolumeCard::usageText(const DiskInfo& v)
{
    return ByteFormatter::format(usedBytes(v)) + QStringLiteral(" used of ") + ByteFormatter::format(v.totalSize) +
           QStringLiteral(" \u2022 ") + v.fileSystem;
}

// The preferred width matches the picker's list width; the height is the taller of the text column
// and the drive symbol plus the inset above and below, rounded up.
QSize VolumeCard::sizeHint() const { return {380, int(std::ceil(kInset + std::max(columnHeight(), Symbols::size(kDrivePoints).height()) + kInset))}; }
// Only the width may shrink, to 200; the height stays the preferred one.
QSize VolumeCard::minimumSizeHint() const { return {200, sizeHint().height()}; }

void VolumeCard::enterEvent(QEnterEvent*)
{
    isHovered_ = true;
    update();
}

void VolumeCard::leaveEvent(QEvent*)
{
    isHovered_ = false;
    update();
}

void VolumeCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // Fill and outline brighten on hover (white at 0.04 to 0.08 and 0.08 to 0.15); the outline
    // path is built on a rect from strokeRect so the 1 px pen lines up with the widget's edge.
    p.fillPath(Shapes::continuousRoundedRect(r, 8), SystemColors::opacity(Qt::white, isHovered_ ? 0.08 : 0.04));
    p.setPen(QPen(SystemColors::opacity(Qt::white, isHovered_ ? 0.15 : 0.08), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), 8));

    const bool startup = isStartupVolume(volume_);
    const double cy = r.center().y();
    double x = r.left() + kInset;
    // The drive symbol is centred in its frame and tinted with the accent colour only on the
    // startup volume.
    Symbols::paint(p, {x + kDriveFrame / 2.0, cy}, driveSymbol(volume_), kDrivePoints,
                   startup ? ColorPalette::accent() : ColorPalette::secondaryText());
    x += kDriveFrame + kSpacing;
    const double chevron = Symbols::size(kChevronPoints).width();
    const double right = r.right() - kInset - chevron - kSpacing;  // the spacer's own minimum is nothing
    // Text column width between the drive frame and the chevron, less one more spacing; clamped at
    // 0 so a very narrow card elides everything instead of passing a negative width.
    const double columnWidth = std::max(0.0, right - kSpacing - x);
    Symbols::paint(p, {r.right() - kInset - chevron / 2.0, cy}, QStringLiteral("chevron.right"), kChevronPoints,
                   ColorPalette::subtleText());

    // The text column, vertically centred.
    const QFontMetricsF nameMetrics(nameFont()), badgeMetrics(badgeFont()), usageMetrics(usageFont());
    const double nameLine = std::max(nameMetrics.height(), badgeMetrics.height() + 2);
    // Starts the column so its full height is centred on the card's vertical middle.
    double y = cy - columnHeight() / 2.0;
    const double nameCenter = y + nameLine / 2.0;
    // Badge width is 5 px padding on each side of the text plus a 6 px gap before the capsule; the
    // gap is taken off again when the capsule is drawn. Other volumes get 0, so the name has the
    // whole column.
    const double badgeWidth = startup ? 5 + badgeMetrics.horizontalAdvance(QString::fromLatin1(kBootBadge)) + 5 + 6 : 0;
    // The name is elided to the column less the badge, so the badge always fits after it.
    const QString name = nameMetrics.elidedText(volume_.name, Qt::ElideRight, std::max(0.0, columnWidth - badgeWidth));
    p.setFont(nameFont());
    p.setPen(ColorPalette::primaryText());
    // Baseline chosen so the name's line box is centred on nameCenter.
    p.drawText(QPointF(x, nameCenter - nameMetrics.height() / 2.0 + nameMetrics.ascent()), name);
    if (startup) {
        // The capsule starts 6 px after the elided name's measured width, not at a fixed spot, and
        // is 2 px taller than the badge text.
        const QRectF badge(x + nameMetrics.horizontalAdvance(name) + 6, nameCenter - (badgeMetrics.height() + 2) / 2.0,
                           badgeWidth - 6, badgeMetrics.height() + 2);
        p.fillPath(Shapes::capsule(badge), ColorPalette::accent());
        p.setFont(badgeFont());
        p.setPen(Qt::white);
        p.drawText(QPointF(badge.left() + 5, badge.center().y() - badgeMetrics.height() / 2.0 + badgeMetrics.ascent()),
                   QString::fromLatin1(kBootBadge));
    }
    y += nameLine + kColumnSpacing;
    p.setFont(usageFont());
    p.setPen(ColorPalette::subtleText());
    p.drawText(QPointF(x, y + usageMetrics.ascent()), usageMetrics.elidedText(usageText(volume_), Qt::ElideRight, columnWidth));
    y += usageMetrics.height() + kColumnSpacing;
    const QRectF track(x, y, columnWidth, kBarHeight);
    p.fillPath(Shapes::continuousRoundedRect(track, 2), SystemColors::opacity(Qt::white, 0.08));
    // The filled length is the used fraction of the track; nothing is drawn when it is 0, which
    // covers an empty or zero-size volume.
    const double filled = columnWidth * usageFraction(volume_);
    if (filled > 0) p.fillPath(Shapes::continuousRoundedRect(QRectF(x, y, filled, kBarHeight), 2), usageColor(volume_));
}
