/*
 * Draws the storage card from the disk-health service's current values. layout(width) works out
 * every rectangle and the card's height from those values; heightForWidth and paintEvent both call
 * it, so sizing and drawing agree. The ring sits at the left. To its right is a column: SMART
 * badge, health sentence, optional drive and protocol rows, a used/total caption and a bar. The
 * column and the ring are centred against each other vertically. Each service change is compared
 * as a Shown snapshot: only a differing snapshot repaints, and only a drive row appearing or
 * disappearing asks for new geometry. band maps the free percentage to both the gauge colours and
 * the sentence.
 */
#include "dashboard/DashboardStorageSection.h"

#include "dashboard/DashboardStyle.h"
#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/DiskHealthService.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace DashboardStyle;

namespace {
constexpr double kRing = 120, kRingLine = 10, kSpacing = 20, kColumnSpacing = 10, kRowSpacing = 6;
constexpr double kBadgePadH = 10, kBadgePadV = 5, kBadgeRadius = 6, kBarHeight = 6, kBarCaptionSpacing = 4;
constexpr int kSentenceLines = 2;

QFont freeFont() { return AppFonts::font(18, QFont::Bold); }
QFont freeCaptionFont() { return AppFonts::font(10); }
QFont badgeFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont sentenceFont() { return AppFonts::font(11); }
QFont driveFont() { return AppFonts::font(12, QFont::Medium); }
QFont protocolFont() { return AppFonts::font(11); }
QFont captionFont() { return AppFonts::font(10); }

const QString kSmartPrefix = QStringLiteral("SMART: ");
const QString kFree = QStringLiteral("free");

double sentenceHeight(const QString& text, double width)
{
    const QFontMetricsF fm(sentenceFont());
    // The line count rounds the wrapped height up, capped at two. The −0.01 keeps a height at or a
    // hair over a whole number of lines from counting one more. For example, 2.004 line spacings
    // gives ceil(1.994) = 2, and three full lines gives 3, capped to 2.
    const double lines = std::min<double>(kSentenceLines, std::ceil(fm.boundingRect(QRectF(0, 0, width, 1e6),
                                                                                    Qt::TextWordWrap, text).height() /
                                                                    fm.lineSpacing() - 0.01));
    // At least one line, even for empty text.
    return std::ceil(std::max(1.0, lines) * fm.lineSpacing());
}
}  // namespace

// Rows that are absent stay default-constructed (empty) rectangles. height is the card's total
// height.
struct DashboardStorageSection::Layout {
    QRectF ring, badge, sentence, driveRow, protocolRow, caption, bar;
    double height = 0;
};

DashboardStorageSection::DashboardStorageSection(DiskHealthService& diskHealth, QWidget* parent)
    : QWidget(parent), diskHealth_(diskHealth)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Snapshot at construction, so the first change is compared against what was first drawn.
    shown_ = shown();
    connect(&diskHealth_, &DiskHealthService::changed, this, [this] {
        const Shown now = shown();
        if (now == shown_) return;
        // The drive rows come and go with their texts.
        if (now.driveName.isEmpty() != shown_.driveName.isEmpty() || now.driveProtocol.isEmpty() != shown_.driveProtocol.isEmpty())
            updateGeometry();
        shown_ = now;
        update();
    });
}

DashboardStorageSection::Shown DashboardStorageSection::shown() const
{
    const DiskHealthService& d = diskHealth_;
    // Fields in Shown's order: status, name, protocol, SSD flag, total, free.
    return {d.smartStatus(), d.driveName(), d.driveProtocol(), d.isSSD(), d.totalDiskSpace(), d.freeDiskSpace()};
}

DashboardStorageSection::Band DashboardStorageSection::band(double freePercent)
{
    // Each bound is exclusive. Exactly 25 % free is low, 15 % is very low, 5 % is critical. A NaN
    // fails every comparison and also ends as critical.
    if (freePercent > 25) return Band::healthy;
    if (freePercent > 15) return Band::low;
    if (freePercent > 5) return Band::veryLow;
    return Band::critical;
}

QList<QColor> DashboardStorageSection::gaugeColors(double usagePercent)
{
    // Free percentage is 100 minus usage. For example, 80 % used means 20 % free, which is low:
    // yellow and orange.
    switch (band(100.0 - usagePercent)) {
    case Band::healthy: return {SystemColors::green(), SystemColors::mint()};
    case Band::low: return {SystemColors::yellow(), SystemColors::orange()};
    case Band::veryLow: return {SystemColors::orange(), SystemColors::red()};
    case Band::critical: break;
    }
    return {SystemColors::red(), SystemColors::pink()};
}

QString DashboardStorageSection::diskHealthDescription(double usagePercent, const QString& smartStatus)
{
    switch (band(100.0 - usagePercent)) {
    case Band::healthy:
        // The SMART status only matters in the healthy band. Exactly kVerified gives kHealthy,
        // DiskHealthService::kUnknown gives kSmartUnavailable, and any other string gives
        // kSmartIssues.
        if (smartStatus == kVerified) return kHealthy;
        return smartStatus == DiskHealthService::kUnknown ? kSmartUnavailable : kSmartIssues;
    case Band::low: return kLow;
    case Band::veryLow: return kVeryLow;
    case Band::critical: break;
    }
    return kCritical;
}

QColor DashboardStorageSection::statusColor(const QString& smartStatus)
{
    return smartStatus == kVerified ? SystemColors::green() : SystemColors::red();
}

DashboardStorageSection::Layout DashboardStorageSection::layout(double width) const
{
    Layout l;
    const double inner = std::max(0.0, width - 2 * kCardPadding);
    // The column takes what is left after the ring and a kSpacing on each side. For example, at
    // 600 wide: inner 560, column 400, starting at x = 160, so it ends 20 before the right
    // padding.
    const double columnWidth = std::max(0.0, inner - kRing - 2 * kSpacing);
    const double x = kCardPadding + kRing + kSpacing;

    // The column's items top to bottom; then the column is centred beside the ring.
    double y = 0;
    const double badgeWidth = Symbols::size(12).width() + kRowSpacing +
                              textWidth(badgeFont(), kSmartPrefix + diskHealth_.smartStatus()) + 2 * kBadgePadH;
    // The badge is as tall as the taller of its font line and its 12-size symbol, plus 5 above and
    // below. Its width is rounded up.
    l.badge = QRectF(x, y, std::ceil(badgeWidth), std::max(lineHeight(badgeFont()), Symbols::size(12).height()) + 2 * kBadgePadV);
    y += l.badge.height() + kColumnSpacing;
    const QString sentence = diskHealthDescription(diskHealth_.usagePercent(), diskHealth_.smartStatus());
    l.sentence = QRectF(x, y, columnWidth, sentenceHeight(sentence, columnWidth));
    y += l.sentence.height() + kColumnSpacing;
    // The drive and protocol rows only take space when their texts are non-empty. Otherwise they
    // stay empty and are skipped when painting.
    if (!diskHealth_.driveName().isEmpty()) {
        l.driveRow = QRectF(x, y, columnWidth, lineHeight(driveFont()));
        y += l.driveRow.height() + kColumnSpacing;
    }
    if (!diskHealth_.driveProtocol().isEmpty()) {
        l.protocolRow = QRectF(x, y, columnWidth, lineHeight(protocolFont()));
        y += l.protocolRow.height() + kColumnSpacing;
    }
    l.caption = QRectF(x, y, columnWidth, lineHeight(captionFont()));
    y += l.caption.height() + kBarCaptionSpacing;
    l.bar = QRectF(x, y, columnWidth, kBarHeight);
    const double columnHeight = y + kBarHeight;

    // Whichever is taller, ring or column, sets the content height; the other is centred against
    // it. For example, a 100-high column beside the 120 ring gets columnTop = 20 + 10 = 30.
    const double contentHeight = std::max(kRing, columnHeight);
    const double columnTop = kCardPadding + (contentHeight - columnHeight) / 2;
    // Rows are laid out from y = 0 and then moved down to columnTop in one step. Absent rows are
    // left untouched.
    for (QRectF* r : {&l.badge, &l.sentence, &l.driveRow, &l.protocolRow, &l.caption, &l.bar})
        if (!r->isNull()) r->translate(0, columnTop);
    l.ring = QRectF(kCardPadding, kCardPadding + (contentHeight - kRing) / 2, kRing, kRing);
    // Rounded up, so heightForWidth's int conversion loses nothing.
    l.height = std::ceil(contentHeight + 2 * kCardPadding);
    return l;
}

int DashboardStorageSection::heightForWidth(int width) const { return int(layout(width).height); }

QSize DashboardStorageSection::sizeHint() const { return QSize(600, heightForWidth(600)); }

void DashboardStorageSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Layout l = layout(width());
    paintCard(p, QRectF(rect()));

    const double usage = diskHealth_.usagePercent();
    const QList<QColor> colors = gaugeColors(usage);
    const QString status = diskHealth_.smartStatus();
    const QColor statusTint = statusColor(status);
    const QColor subtle = ColorPalette::subtleText();

    // Ring: the track, the used arc from the top clockwise, and the free space inside.
    const QRectF circle = l.ring;
    p.setBrush(Qt::NoBrush);
    // The full track is a 10-wide pen centred on the ring's rectangle.
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.06), kRingLine));
    p.drawEllipse(circle);
    if (usage > 0) {
        QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
        gradient.setColorAt(0, colors[0]);
        gradient.setColorAt(1, colors[1]);
        p.setPen(QPen(QBrush(gradient), kRingLine, Qt::SolidLine, Qt::RoundCap));
        // Qt measures angles in sixteenths of a degree. 90 × 16 starts at the top, and a negative
        // span runs clockwise. For example, 25 % used gives −1440, a quarter turn. Usage above 100
        // is capped at a full circle.
        p.drawArc(circle, 90 * 16, -int(std::lround(std::min(usage, 100.0) / 100.0 * 360.0 * 16.0)));
    }
    const double freeH = lineHeight(freeFont()), captionH = lineHeight(freeCaptionFont());
    // The free amount and its caption are stacked 2 apart as one block centred on the ring.
    const double top = circle.center().y() - (freeH + 2 + captionH) / 2;
    // Inset 12 each side, so a long amount is cut with an ellipsis before it reaches the stroke.
    drawLine(p, QRectF(circle.left() + 12, top, circle.width() - 24, freeH), freeFont(), ColorPalette::primaryText(),
             ByteFormatter::format(diskHealth_.freeDiskSpace()), Qt::AlignCenter);
    drawLine(p, QRectF(circle.left(), top + freeH + 2, circle.width(), captionH), freeCaptionFont(), subtle, kFree,
             Qt::AlignCenter);

    // SMART badge.
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(statusTint, 0.1));
    p.drawPath(Shapes::continuousRoundedRect(l.badge, kBadgeRadius));
    const double symbol = Symbols::size(12).width();
    Symbols::paint(p, QPointF(l.badge.left() + kBadgePadH + symbol / 2, l.badge.center().y()),
                   status == kVerified ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                   12, statusTint);
    drawLine(p, l.badge.adjusted(kBadgePadH + symbol + kRowSpacing, 0, 0, 0), badgeFont(), statusTint,
             kSmartPrefix + status);

    // The sentence, at most two lines.
    p.save();
    // The clip is what enforces the two-line cap: sentenceHeight sizes the rectangle for at most
    // two lines, and any wrapped text below it is cut off.
    p.setClipRect(l.sentence);
    p.setFont(sentenceFont());
    p.setPen(SystemColors::opacity(statusTint, 0.8));
    p.drawText(l.sentence, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               diskHealthDescription(usage, status));
    p.restore();

    const double rowSymbol = Symbols::size(11).width();
    if (!l.driveRow.isNull()) {
        // A drive reported as SSD gets the internal-drive symbol; otherwise the disc symbol.
        Symbols::paint(p, QPointF(l.driveRow.left() + rowSymbol / 2, l.driveRow.center().y()),
                       diskHealth_.isSSD() ? QStringLiteral("internaldrive.fill") : QStringLiteral("opticaldiscdrive.fill"),
                       11, subtle);
        drawLine(p, l.driveRow.adjusted(rowSymbol + kRowSpacing, 0, 0, 0), driveFont(), ColorPalette::secondaryText(),
                 diskHealth_.driveName());
    }
    if (!l.protocolRow.isNull()) {
        Symbols::paint(p, QPointF(l.protocolRow.left() + rowSymbol / 2, l.protocolRow.center().y()),
                       QStringLiteral("bolt.fill"), 11, subtle);
        drawLine(p, l.protocolRow.adjusted(rowSymbol + kRowSpacing, 0, 0, 0), protocolFont(), subtle,
                 diskHealth_.driveProtocol() + QStringLiteral(" · ") +
                     (diskHealth_.isSSD() ? QStringLiteral("SSD") : QStringLiteral("HDD")));
    }

    // Used of total.
    drawLine(p, l.caption, captionFont(), subtle, ByteFormatter::format(diskHealth_.usedDiskSpace()) + QStringLiteral(" used"));
    // Used and total share the caption rectangle: used is aligned left and total right.
    drawLine(p, l.caption, captionFont(), subtle, QStringLiteral("of ") + ByteFormatter::format(diskHealth_.totalDiskSpace()),
             Qt::AlignRight | Qt::AlignVCenter);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(Qt::white, 0.06));
    p.drawPath(Shapes::continuousRoundedRect(l.bar, kBarHeight / 2));
    // The fill is proportional to usage. For example, a 400-wide bar at 37.5 % used fills 150.
    const double fill = l.bar.width() * usage / 100.0;
    if (fill > 0) {
        // The gradient spans the fill, as the fill's own shape is painted with it.
        QLinearGradient gradient(l.bar.topLeft(), l.bar.topLeft() + QPointF(fill, 0));
        gradient.setColorAt(0, colors[0]);
        gradient.setColorAt(1, colors[1]);
        p.setBrush(gradient);
        p.drawPath(Shapes::continuousRoundedRect(QRectF(l.bar.topLeft(), QSizeF(fill, kBarHeight)), kBarHeight / 2));
    }
}
