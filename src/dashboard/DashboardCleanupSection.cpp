/*
 * Draws the cleanup history card from the records held in a CleanupHistory. stats turns them into
 * four tiles, sizeHint picks the card's height by whether any record exists, and paintEvent lays
 * the tiles in one row of equal widths or, with no records, draws a single note. The vertical size
 * policy is fixed, so the height comes from sizeHint, measured with the same font heights the
 * painting uses.
 */
#include "dashboard/DashboardCleanupSection.h"

#include "dashboard/DashboardStyle.h"
#include "foundation/ByteFormatter.h"
#include "foundation/Clock.h"
#include "foundation/ColorPalette.h"
#include "foundation/RelativeDateFormatter.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace DashboardStyle;

namespace {
constexpr double kStackSpacing = 12, kTileSpacing = 16, kTilePadding = 12, kTileInner = 8, kTileRadius = 10;
constexpr double kNotePadding = 12, kNoteSpacing = 10, kNoteRadius = 8, kMinimumScale = 0.7;
constexpr double kValueSize = 13;

QFont titleFont() { return AppFonts::font(14, QFont::DemiBold); }
QFont valueFont(double size = kValueSize) { return AppFonts::font(size, QFont::Bold); }
QFont labelFont() { return AppFonts::font(9); }
QFont noteFont() { return AppFonts::font(12); }

// A tile stacks padding, the symbol, the value line and the label line; the value line is measured
// at full size, so a shrunk value leaves the tile the same height.
double tileHeight()
{
    return 2 * kTilePadding + Symbols::size(16).height() + kTileInner + lineHeight(valueFont()) + kTileInner +
           lineHeight(labelFont());
}
// A note is one row, the taller of the symbol and the text, padded above and below.
double noteHeight() { return 2 * kNotePadding + std::max(Symbols::size(14).height(), lineHeight(noteFont())); }
}  // namespace

DashboardCleanupSection::DashboardCleanupSection(CleanupHistory history, QWidget* parent)
    : QWidget(parent), history_(std::move(history))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::vector<DashboardCleanupSection::Stat> DashboardCleanupSection::stats() const
{
    const std::shared_ptr<const std::vector<CleanupRecord>> records = history_.records();
    // No records, no tiles; the paint draws the note in their place.
    if (records->empty()) return {};
    // The front record counts as the newest; three of the tiles come from it alone.
    const CleanupRecord& newest = records->front();
    // The total reads the history a second time, as the card always has.
    uint64_t total = 0;
    // The sum saturates instead of wrapping: if adding a record would pass the largest 64-bit
    // value, the total stays at that value.
    for (const CleanupRecord& r : *history_.records())
        total = r.bytesFreed > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max()
                                                                             : total + r.bytesFreed;
    // Ages are numeric and measured against the shared clock's time at this call.
    const RelativeDateFormatter age(RelativeDateFormatter::Style::numeric);
    return {
        {QStringLiteral("trash.fill"), ByteFormatter::format(newest.bytesFreed), QStringLiteral("Last freed"), SystemColors::green()},
        {QStringLiteral("doc.fill"), QString::number(newest.filesRemoved), QStringLiteral("Files removed"), SystemColors::orange()},
        {QStringLiteral("clock.fill"), age.string(newest.date, Clock::shared().now()), QStringLiteral("Last cleanup"),
         SystemColors::cyan()},
        {QStringLiteral("chart.bar.fill"), ByteFormatter::format(total), QStringLiteral("Total freed"), SystemColors::purple()},
    };
}

QSize DashboardCleanupSection::sizeHint() const
{
    // The height follows the same choice the paint makes, the note's height with no records and a
    // tile's otherwise; the width is only a preference.
    const double body = history_.records()->empty() ? noteHeight() : tileHeight();
    return QSize(600, int(std::ceil(2 * kCardPadding + lineHeight(titleFont()) + kStackSpacing + body)));
}

void paintStatCard(QPainter& p, const QRectF& rect, const DashboardCleanupSection::Stat& stat)
{
    paintTile(p, rect, kTileRadius, SystemColors::opacity(stat.color, 0.05), SystemColors::opacity(stat.color, 0.08));
    const QRectF inner = rect.adjusted(kTilePadding, kTilePadding, -kTilePadding, -kTilePadding);
    const double symbol = Symbols::size(16).height();
    Symbols::paint(p, QPointF(inner.center().x(), inner.top() + symbol / 2), stat.icon, 16,
                   SystemColors::opacity(stat.color, 0.8));
    // Too wide a value shrinks down to 0.7 of its size before it is cut.
    double size = kValueSize;
    const double natural = textWidth(valueFont(), stat.value);
    // Example: a value 200 wide in an inner width of 150 is drawn at 13 × 0.75 = 9.75; at 300 wide
    // the ratio would give 6.5, so the floor of 9.1 wins and the line is cut.
    if (natural > inner.width()) size = std::max(kValueSize * kMinimumScale, kValueSize * inner.width() / natural);
    const double valueTop = inner.top() + symbol + kTileInner;
    drawLine(p, QRectF(inner.left(), valueTop, inner.width(), lineHeight(valueFont())), valueFont(size),
             ColorPalette::primaryText(), stat.value, Qt::AlignCenter);
    drawLine(p, QRectF(inner.left(), valueTop + lineHeight(valueFont()) + kTileInner, inner.width(), lineHeight(labelFont())),
             labelFont(), ColorPalette::subtleText(), stat.label, Qt::AlignCenter);
}

void DashboardCleanupSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()));
    // The width is clamped at zero so a card narrower than its padding lays nothing out at a
    // negative width.
    const double x = kCardPadding, w = std::max(0.0, width() - 2 * kCardPadding);
    double y = kCardPadding;
    drawLine(p, QRectF(x, y, w, lineHeight(titleFont())), titleFont(), ColorPalette::primaryText(), kTitle);
    y += lineHeight(titleFont()) + kStackSpacing;

    const std::vector<Stat> tiles = stats();
    if (tiles.empty()) {
        const double symbol = Symbols::size(14).width();
        // The note is as wide as its text needs, but never wider than the card's inner width.
        const double text = std::min(w - 2 * kNotePadding - symbol - kNoteSpacing, std::ceil(textWidth(noteFont(), kNoHistory)));
        const QRectF note(x, y, 2 * kNotePadding + symbol + kNoteSpacing + text, noteHeight());
        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::opacity(ColorPalette::accent(), 0.05));
        p.drawPath(Shapes::continuousRoundedRect(note, kNoteRadius));
        Symbols::paint(p, QPointF(note.left() + kNotePadding + symbol / 2, note.center().y()),
                       QStringLiteral("info.circle.fill"), 14, SystemColors::opacity(ColorPalette::accent(), 0.7));
        drawLine(p, QRectF(note.left() + kNotePadding + symbol + kNoteSpacing, note.top(), text, note.height()), noteFont(),
                 ColorPalette::subtleText(), kNoHistory);
        return;
    }
    // Tiles share the width left after the gaps: 560 wide with four tiles and three gaps of 16
    // gives (560 − 48) / 4 = 128 each.
    const double tileWidth = (w - kTileSpacing * double(tiles.size() - 1)) / double(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        paintStatCard(p, QRectF(x + double(i) * (tileWidth + kTileSpacing), y, tileWidth, tileHeight()), tiles[i]);
}
