/*
 * Paints one quarantine record and answers hit tests, with all geometry derived from the row
 * rectangle and a few constants. Font-dependent heights are measured once and cached in a static
 * Metrics, so every row has the same height. paint lays out from the trailing edge leftwards: the
 * hover buttons' reserve, the size, and the days dot and text. The name, chip and path get
 * whatever width remains and are elided to fit. hitTest uses the same rectangle helpers as paint,
 * so clicks land where the parts are drawn.
 */
#include "quarantine/QuarantineRow.h"

#include "foundation/ColorPalette.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Paths.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineFileIcon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kStackSpacing = 3, kLineSpacing = 6, kChipPadH = 5, kChipPadV = 1, kDaysSpacing = 3, kDot = 5;
// The spacer between the text and the days keeps at least the stack's spacing on both sides.
constexpr double kMinSpacer = 2 * QuarantineRow::kSpacing;
constexpr char16_t kDaysSuffix[] = u"d";

QFont nameFont() { return AppFonts::font(12, QFont::Medium); }
QFont chipFont() { return AppFonts::font(9, QFont::Medium); }
QFont pathFont() { return AppFonts::font(9); }
QFont daysFont() { return AppFonts::font(10, QFont::DemiBold); }
QFont sizeFont() { return AppFonts::font(11, QFont::DemiBold); }

struct Metrics {
    double nameHeight, chipTextHeight, chipHeight, stackHeight, contentHeight;
};
const Metrics& metrics()
{
    // Measured on the first call and never again, so a later font change does not reach the row
    // height.
    static const Metrics m = [] {
        Metrics out{};
        out.nameHeight = QFontMetricsF(nameFont()).height();
        out.chipTextHeight = QFontMetricsF(chipFont()).height();
        out.chipHeight = out.chipTextHeight + 2 * kChipPadV;
        out.stackHeight = out.nameHeight + kStackSpacing + out.chipHeight;
        // The row is as tall as its tallest column, whichever of the box, the file tile or the
        // two-line text stack that is.
        out.contentHeight = std::max({QuarantineRow::kBoxSide, QuarantineFileIcon::kSide, out.stackHeight});
        return out;
    }();
    return m;
}

void drawTextLine(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& color,
                  Qt::Alignment align = Qt::AlignLeft)
{
    p.setFont(font);
    p.setPen(color);
    // Plain text, never rich text: names and paths come from outside.
    p.drawText(r, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
}
}  // namespace

QuarantineRow::QuarantineRow(const QuarantineItem& item, bool selected, double hoverPresence, Date now)
    : item_(item), selected_(selected), hover_(std::clamp(hoverPresence, 0.0, 1.0)),
      daysRemaining_(item.daysRemaining(now))
{
}

// Rounded up so stacked rows land on whole pixels; e.g. a content height of 33.4 gives ceil(7 +
// 33.4 + 7) = 48.
double QuarantineRow::height() { return std::ceil(kPadV + metrics().contentHeight + kPadV); }

QString QuarantineRow::daysText(int64_t days) { return QString::number(days) + QString::fromUtf16(kDaysSuffix); }

QString QuarantineRow::sizeText(uint64_t bytes)
{
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Sizes above the largest int64_t are capped there before the signed formatter sees them, so
    // the cast never wraps to a negative value.
    return FileStyleByteFormatter::format(static_cast<int64_t>(std::min(bytes, kMax)));
}

QColor QuarantineRow::backgroundColor() const
{
    if (selected_) return SystemColors::opacity(SystemColors::orange(), 0.04);
    // Hover brightens with presence: at full hover the white overlay is 2.5% opaque, and at 0 it
    // is fully transparent, so paint skips the fill.
    return SystemColors::opacity(Qt::white, 0.025 * hover_);
}

QColor QuarantineRow::daysDotColor() const
{
    return isUrgent() ? SystemColors::opacity(SystemColors::red(), 0.7) : SystemColors::opacity(SystemColors::orange(), 0.5);
}

QColor QuarantineRow::daysTextColor() const
{
    return isUrgent() ? SystemColors::opacity(SystemColors::red(), 0.8) : SystemColors::opacity(SystemColors::orange(), 0.7);
}

// At full hover this is 10 + 2·22 + 4 = 58 points, scaled by presence, so the size and days slide
// left as the buttons fade in.
double QuarantineRow::buttonsReserve() const { return hover_ * (kSpacing + 2 * kButtonSide + kButtonSpacing); }

QRectF QuarantineRow::selectionBoxRect(const QRectF& row) const
{
    return {row.left() + kPadH, row.center().y() - kBoxSide / 2, kBoxSide, kBoxSide};
}

QRectF QuarantineRow::deleteButtonRect(const QRectF& row) const
{
    return {row.right() - kPadH - kButtonSide, row.center().y() - kButtonSide / 2, kButtonSide, kButtonSide};
}

QRectF QuarantineRow::restoreButtonRect(const QRectF& row) const
{
    // Restore sits one button plus the spacing to the left of delete, 26 points apart.
    return deleteButtonRect(row).translated(-(kButtonSide + kButtonSpacing), 0);
}

QuarantineRow::Part QuarantineRow::hitTest(const QRectF& row, const QPointF& pos, bool hovered) const
{
    if (!row.contains(pos)) return Part::none;
    // Buttons are checked first and only when hovered, because they lie inside the body area at
    // the trailing end; an unhovered row treats that area as body.
    if (hovered) {
        if (restoreButtonRect(row).contains(pos)) return Part::restoreButton;
        if (deleteButtonRect(row).contains(pos)) return Part::deleteButton;
    }
    if (selectionBoxRect(row).contains(pos)) return Part::selectionBox;
    return Part::body;
}

void QuarantineRow::paint(QPainter& p, const QRectF& row) const
{
    const Metrics& m = metrics();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (const QColor bg = backgroundColor(); bg.alpha() > 0) p.fillPath(Shapes::continuousRoundedRect(row, kCornerRadius), bg);
    const double cy = row.center().y();

    // Selection box.
    const QRectF box = selectionBoxRect(row);
    Painting::checkBox(p, box, selected_, {SystemColors::orange(), 0.15, 0.4, 0.04, 0.1});

    // File tile.
    double x = box.right() + kSpacing;
    QuarantineFileIcon(item_.fileName).paint(p, {x, cy - QuarantineFileIcon::kSide / 2});
    x += QuarantineFileIcon::kSide + kSpacing;

    // Trailing parts, right to left: hover buttons, size, days.
    const double trailing = row.right() - kPadH - buttonsReserve();
    const QRectF sizeRect(trailing - kSizeWidth, row.top(), kSizeWidth, row.height());
    drawTextLine(p, sizeRect, QFontMetricsF(sizeFont()).elidedText(sizeText(item_.size), Qt::ElideRight, kSizeWidth),
                 sizeFont(), SystemColors::opacity(ColorPalette::subtleText(), 0.7), Qt::AlignRight);
    const QString days = daysText(daysRemaining_);
    const double daysTextW = QFontMetricsF(daysFont()).horizontalAdvance(days);
    // Left edge of the days block: the size rect's left, minus the spacing, the text width, the
    // dot gap and the dot; e.g. text 20 wide gives sizeLeft − 10 − 20 − 3 − 5 = sizeLeft − 38.
    const double daysLeft = sizeRect.left() - kSpacing - daysTextW - kDaysSpacing - kDot;
    p.setPen(Qt::NoPen);
    p.setBrush(daysDotColor());
    p.drawEllipse(QRectF(daysLeft, cy - kDot / 2, kDot, kDot));
    drawTextLine(p, QRectF(daysLeft + kDot + kDaysSpacing, row.top(), daysTextW + 1, row.height()), days, daysFont(),
                 daysTextColor());

    // Name, category chip and original path.
    const double textW = std::max(0.0, daysLeft - kMinSpacer - x);
    const double top = cy - m.stackHeight / 2;
    const QFontMetricsF nameFm(nameFont());
    drawTextLine(p, QRectF(x, top, textW, m.nameHeight), nameFm.elidedText(item_.fileName, Qt::ElideRight, textW),
                 nameFont(), ColorPalette::primaryText());
    const double lineTop = top + m.nameHeight + kStackSpacing;
    const QFontMetricsF chipFm(chipFont());
    // The chip hugs its label but never grows past the text column; its padding is taken out of
    // the available width first.
    const double chipTextW = std::min(chipFm.horizontalAdvance(item_.categoryName), std::max(0.0, textW - 2 * kChipPadH));
    const QRectF chip(x, lineTop, chipTextW + 2 * kChipPadH, m.chipHeight);
    const QColor purple = SystemColors::purple();
    p.fillPath(Shapes::capsule(chip), SystemColors::opacity(purple, 0.1));
    drawTextLine(p, chip.adjusted(kChipPadH, kChipPadV, -kChipPadH, -kChipPadV),
                 chipFm.elidedText(item_.categoryName, Qt::ElideRight, chipTextW + 0.5), chipFont(),
                 SystemColors::opacity(purple, 0.7));
    // The path takes what remains of the text column after the chip, elided in the middle so both
    // its start and its end stay visible.
    const double pathX = chip.right() + kLineSpacing;
    const double pathW = std::max(0.0, x + textW - pathX);
    const QFontMetricsF pathFm(pathFont());
    drawTextLine(p, QRectF(pathX, lineTop, pathW, m.chipHeight),
                 pathFm.elidedText(Paths::display(item_.originalPath), Qt::ElideMiddle, pathW), pathFont(),
                 SystemColors::opacity(ColorPalette::subtleText(), 0.4));

    // Drawn at hover presence, so the buttons fade in together with the room buttonsReserve makes
    // for them.
    Painting::hoverButtons(p, {{restoreButtonRect(row), QStringLiteral("arrow.uturn.backward"), SystemColors::blue()},
                               {deleteButtonRect(row), QStringLiteral("trash"), SystemColors::red()}},
                           hover_, 10);
    p.restore();
}
