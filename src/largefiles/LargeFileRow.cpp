/*
 * Lays out, paints and hit-tests one large-file row. It works from a snapshot of the file, the bar
 * scale, the selection and the hover presence. From left to right the row holds the selection box,
 * a file-type tile and the name over its folder, then the size bar, the size text and the age. The
 * reveal and trash buttons sit at the right edge. The trailing block slides left by a reserve that
 * grows with hover presence, making room for the buttons. The name takes whatever width remains up
 * to the bar.
 */
#include "largefiles/LargeFileRow.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/FileKindIcon.h"
#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "largefiles/LargeFileStyle.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace D = Painting;

namespace {
constexpr double kTile = 26, kLineSpacing = 2, kBarRadius = 2;
constexpr FileKindIcon::Look kTileLook{kTile, 6, 12, 0.08, 0.6};
QFont nameFont() { return AppFonts::font(12, QFont::Medium); }
QFont folderFont() { return AppFonts::font(9); }
QFont sizeFont() { return AppFonts::font(11, QFont::DemiBold); }
QFont ageFont() { return AppFonts::font(9, QFont::Medium); }

// The name line, the gap and the folder line, stacked.
double stackHeight() { return D::lineHeight(nameFont()) + kLineSpacing + D::lineHeight(folderFont()); }
}  // namespace

LargeFileRow::LargeFileRow(const LargeFileInfo& file, uint64_t maxFileSize, bool selected, double hoverPresence, Date now)
    : file_(file), maxFileSize_(std::max<uint64_t>(maxFileSize, 1)), selected_(selected),
      hover_(std::clamp(hoverPresence, 0.0, 1.0)), age_(LargeFileInfo::ageString(file.modDate, now))
{
}

double LargeFileRow::height()
{
    // Computed once: the tallest of the box, tile, buttons and text stack, plus vertical padding,
    // rounded up to a whole point.
    static const double h = std::ceil(kPadV + std::max({kBoxSide, kTile, kButtonSide, stackHeight()}) + kPadV);
    return h;
}

double LargeFileRow::barWidth() const
{
    // The bar is proportional to the largest file, with a minimum width. A file a quarter the size
    // of the largest gets a quarter of the track, and a tiny file still gets the minimum.
    return std::max(kMinBarWidth, kTrackWidth * static_cast<double>(file_.size) / static_cast<double>(maxFileSize_));
}

QColor LargeFileRow::sizeColor() const { return LargeFileStyle::sizeColor(file_.size); }

QString LargeFileRow::sizeText() const { return ByteFormatter::format(file_.size); }

QColor LargeFileRow::backgroundColor() const
{
    if (selected_) return SystemColors::opacity(ColorPalette::accent(), 0.04);
    // A selected row takes a fixed accent wash. Otherwise the white wash grows with hover presence
    // and is 0 when the row is not hovered.
    return SystemColors::opacity(Qt::white, 0.025 * hover_);
}

// Grows from 0 to the width of both buttons, their spacing and the gap before them as hover goes
// from 0 to 1. At 0.5 the trailing block has moved halfway.
double LargeFileRow::buttonsReserve() const { return hover_ * (kSpacing + 2 * kButtonSide + kButtonSpacing); }

QRectF LargeFileRow::selectionBoxRect(const QRectF& row) const
{
    return {row.left() + kPadH, row.center().y() - kBoxSide / 2, kBoxSide, kBoxSide};
}

QRectF LargeFileRow::trashButtonRect(const QRectF& row) const
{
    return {row.right() - kPadH - kButtonSide, row.center().y() - kButtonSide / 2, kButtonSide, kButtonSide};
}

QRectF LargeFileRow::revealButtonRect(const QRectF& row) const
{
    // The reveal button sits one button and its spacing to the left of trash.
    return trashButtonRect(row).translated(-(kButtonSide + kButtonSpacing), 0);
}

QRectF LargeFileRow::barRect(const QRectF& row) const
{
    // Working leftward from the right padding, it takes off the hover reserve, then the age
    // column, then the size column, each with its spacing. What is left is the track's right edge.
    const double trackRight = row.right() - kPadH - buttonsReserve() - kAgeWidth - kSpacing - kSizeWidth - kSpacing;
    // The bar starts at the track's left edge and is capped at the track's width.
    return {trackRight - kTrackWidth, row.center().y() - kTrackHeight / 2, std::min(barWidth(), kTrackWidth), kTrackHeight};
}

LargeFileRow::Part LargeFileRow::hitTest(const QRectF& row, const QPointF& pos, bool hovered) const
{
    if (!row.contains(pos)) return Part::none;
    // The buttons are hit only on the hovered row, and they are checked before the box and the
    // body.
    if (hovered) {
        if (revealButtonRect(row).contains(pos)) return Part::revealButton;
        if (trashButtonRect(row).contains(pos)) return Part::trashButton;
    }
    if (selectionBoxRect(row).contains(pos)) return Part::selectionBox;
    // Anything else on the row, tile, name and bar included, is the body.
    return Part::body;
}

void LargeFileRow::paint(QPainter& p, const QRectF& row) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (const QColor bg = backgroundColor(); bg.alpha() > 0) D::fillRounded(p, row, kRadius, bg);
    const double cy = row.center().y();

    // Selection box.
    const QRectF box = selectionBoxRect(row);
    D::checkBox(p, box, selected_, {ColorPalette::accent(), 0.15, 0.4, 0.04, 0.1});

    // Type tile.
    double x = box.right() + kSpacing;
    FileKindIcon::paintTile(p, {x, cy - kTile / 2}, LargeFileStyle::fileTypeIcon(file_.name), kTileLook);
    x += kTile + kSpacing;

    // Trailing parts, right to left: hover buttons, age, size, bar.
    const QRectF bar = barRect(row);
    // The size column starts after the whole track, not the bar, so sizes line up whatever the
    // bar's length.
    const double sizeLeft = bar.left() + kTrackWidth + kSpacing;
    const QColor color = sizeColor();
    p.fillPath(Shapes::continuousRoundedRect(bar, kBarRadius), SystemColors::opacity(color, 0.3));
    D::text(p, QRectF(sizeLeft, row.top(), kSizeWidth, row.height()), sizeText(), sizeFont(), color,
            Qt::AlignRight | Qt::AlignVCenter);
    D::text(p, QRectF(sizeLeft + kSizeWidth + kSpacing, row.top(), kAgeWidth, row.height()), age_, ageFont(),
            ColorPalette::subtleText(), Qt::AlignRight | Qt::AlignVCenter);

    // Name over its folder.
    const double textW = std::max(0.0, bar.left() - kSpacing - x);
    const double top = cy - stackHeight() / 2;
    D::text(p, QRectF(x, top, textW, D::lineHeight(nameFont())), file_.name, nameFont(), ColorPalette::primaryText());
    // The folder path is elided in the middle, so both its start and the folder that holds the
    // file stay visible.
    D::text(p, QRectF(x, top + D::lineHeight(nameFont()) + kLineSpacing, textW, D::lineHeight(folderFont())), file_.parentDir,
            folderFont(), SystemColors::opacity(ColorPalette::subtleText(), 0.5), Qt::AlignLeft | Qt::AlignVCenter,
            Qt::ElideMiddle);

    // Drawn last, after the text, at the same rectangles that hitTest uses.
    D::hoverButtons(p, {{revealButtonRect(row), QStringLiteral("folder"), SystemColors::blue()},
                        {trashButtonRect(row), QStringLiteral("trash"), SystemColors::red()}},
                    hover_, 10);
    p.restore();
}
