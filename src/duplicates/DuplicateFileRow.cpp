/*
 * Paints one copy's row from values and a reference to the file, which must outlive the row.
 * paint() fills the background, draws the tick box, then places the trailing items from right to
 * left, each moving `right` further left, and gives the text column whatever is left between the
 * box and `right`. hitTest() uses the same rectangle helpers as paint(), so clicks land on what is
 * drawn. height() is shared by every row.
 */
#include "duplicates/DuplicateFileRow.h"

#include "foundation/ColorPalette.h"
#include "foundation/DateFormats.h"
#include "foundation/Paths.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace D = Painting;

namespace {
constexpr double kLineSpacing = 1, kNameSpacing = 4, kBadgePadH = 5, kBadgePadV = 2;
const QString kSlash = QStringLiteral("/");
QFont folderFont() { return AppFonts::font(10); }
QFont nameFont() { return AppFonts::font(11, QFont::Medium); }
QFont pathFont() { return AppFonts::font(9); }
QFont badgeFont() { return AppFonts::font(8, QFont::Bold); }
QFont dateFont() { return AppFonts::font(10); }

// The folder and the name share the first line, so it is as tall as the taller of their two fonts.
double firstLineHeight() { return std::max(D::lineHeight(folderFont()), D::lineHeight(nameFont())); }
double stackHeight() { return firstLineHeight() + kLineSpacing + D::lineHeight(pathFont()); }
}  // namespace

DuplicateFileRow::DuplicateFileRow(const DuplicateFile& file, bool ticked, bool isNewest, bool hovered)
    : file_(file), ticked_(ticked), newest_(isNewest), hovered_(hovered)
{
}

double DuplicateFileRow::height()
{
    // Computed once on the first call and kept; the stack of two text lines normally decides it,
    // since the box (16) and the reveal button (20) are smaller. A stack of 27.3 gives ceil(6 +
    // 27.3 + 6) = 40.
    static const double h = std::ceil(kPadV + std::max({kBoxSide, kRevealSide, stackHeight()}) + kPadV);
    return h;
}

QColor DuplicateFileRow::backgroundColor() const
{
    // A ticked row keeps its red tint while hovered.
    if (ticked_) return SystemColors::opacity(SystemColors::red(), 0.04);
    if (hovered_) return SystemColors::opacity(Qt::white, 0.02);
    return Qt::transparent;
}

QString DuplicateFileRow::dateText() const { return DateFormats::mediumDateShortTime(file_.modDate); }

QRectF DuplicateFileRow::tickBoxRect(const QRectF& row) const
{
    return {row.left() + kPadH, row.center().y() - kBoxSide / 2, kBoxSide, kBoxSide};
}

QRectF DuplicateFileRow::revealButtonRect(const QRectF& row) const
{
    return {row.right() - kPadH - kRevealSide, row.center().y() - kRevealSide / 2, kRevealSide, kRevealSide};
}

DuplicateFileRow::Part DuplicateFileRow::hitTest(const QRectF& row, const QPointF& pos) const
{
    if (!row.contains(pos)) return Part::none;
    // The reveal button is checked before the tick box and only while hovered; when not hovered, a
    // click in its area counts as the body.
    if (hovered_ && revealButtonRect(row).contains(pos)) return Part::revealButton;
    if (tickBoxRect(row).contains(pos)) return Part::tickBox;
    return Part::body;
}

void DuplicateFileRow::paint(QPainter& p, const QRectF& row) const
{
    // Saved and restored so the caller's painter keeps its pen, brush and hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (const QColor bg = backgroundColor(); bg.alpha() > 0) D::fillRounded(p, row, kRadius, bg);
    const double cy = row.center().y();
    const QColor red = SystemColors::red();

    // Tick box.
    const QRectF box = tickBoxRect(row);
    D::checkBox(p, box, ticked_, {red, 0.2, 0.5, 0.05, 0.12});

    // Trailing items, right to left: reveal button, date, NEWEST.
    double right = row.right() - kPadH;
    // The reveal button takes room only while hovered, so the date and badge move left by its
    // width plus spacing when the pointer enters.
    if (hovered_) {
        const QRectF reveal = revealButtonRect(row);
        const QColor blue = SystemColors::blue();
        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::opacity(blue, 0.12));
        p.drawEllipse(reveal);
        Symbols::paint(p, reveal.center(), QStringLiteral("folder"), 10, blue);
        right = reveal.left() - kSpacing;
    }
    const QString date = dateText();
    const double dateW = D::textWidth(dateFont(), date);
    D::text(p, QRectF(right - dateW, row.top(), dateW + 1, row.height()), date, dateFont(),
            SystemColors::opacity(ColorPalette::subtleText(), 0.6));
    right -= dateW + kSpacing;
    // The badge is placed left of the date, then the text column ends before it.
    if (newest_) {
        const double badgeW = kBadgePadH + D::textWidth(badgeFont(), kNewestBadge) + kBadgePadH;
        const double badgeH = kBadgePadV + D::lineHeight(badgeFont()) + kBadgePadV;
        const QRectF badge(right - badgeW, cy - badgeH / 2, badgeW, badgeH);
        const QColor green = SystemColors::green();
        D::fillCapsule(p, badge, SystemColors::opacity(green, 0.1));
        D::text(p, badge, kNewestBadge, badgeFont(), green, Qt::AlignCenter);
        right = badge.left() - kSpacing;
    }

    // Folder and name over the full path.
    const double x = box.right() + kSpacing;
    // Clamped at zero so a very narrow row draws nothing rather than a negative-width text.
    const double textW = std::max(0.0, right - x);
    const double top = cy - stackHeight() / 2;
    const double lineH = firstLineHeight();
    const QString folder = file_.parentDir + kSlash;
    const double folderFull = D::textWidth(folderFont(), folder), nameFull = D::textWidth(nameFont(), file_.name);
    // The name keeps its room first; the folder gives way down to a third of the line.
    const double folderW = std::min(folderFull, std::max(textW - kNameSpacing - nameFull, textW / 3));
    D::text(p, QRectF(x, top, folderW, lineH), folder, folderFont(), SystemColors::opacity(ColorPalette::subtleText(), 0.6));
    const double nameX = x + folderW + kNameSpacing;
    // The name gets its full width or what is left of the column, never less than zero.
    const double nameW = std::max(0.0, std::min(nameFull, x + textW - nameX));
    D::text(p, QRectF(nameX, top, nameW, lineH), file_.name, nameFont(),
            ticked_ ? SystemColors::opacity(red, 0.7) : ColorPalette::primaryText());
    // The strike-through spans only the drawn width of the name and is skipped when there is none.
    if (ticked_ && nameW > 0) {
        const QFontMetricsF fm(nameFont());
        // The baseline assumes the name is centred vertically in the first line's box, and the
        // strike-out offset is measured up from it.
        const double baseline = top + (lineH - fm.height()) / 2 + fm.ascent();
        const double y = baseline - fm.strikeOutPos();
        p.setPen(QPen(SystemColors::opacity(red, 0.5), 1));
        p.drawLine(QPointF(nameX, y), QPointF(nameX + nameW, y));
    }
    const double pathTop = top + lineH + kLineSpacing;
    // The full path runs under both parts of the first line across the whole column and is elided
    // in the middle when it is too long.
    D::text(p, QRectF(x, pathTop, textW, D::lineHeight(pathFont())), Paths::display(file_.path), pathFont(),
            SystemColors::opacity(ColorPalette::subtleText(), 0.4), Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
    p.restore();
}
