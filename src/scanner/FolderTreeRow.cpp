/*
 * Measures and paints one row of the folder list. The height comes from the largest font or symbol
 * metric, plus the icon frame while hovered. The trailing parts are laid out from the right edge
 * in one fixed order: chevron, size, deletion mark, then the icons. actions() and paint() follow
 * that same order, so the icons that are drawn and the ones that are hit-tested coincide, and
 * trailingWidth sums the same widths to bound the name.
 */
#include "scanner/FolderTreeRow.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
// kKindFrame is the width kept for the kind symbol; the Points constants are symbol point sizes.
constexpr double kKindFrame = 14;
constexpr double kKindPoints = 10;
constexpr double kActionPoints = 9;
constexpr double kChevronPoints = 8;
constexpr double kMarkPoints = 9;
// The least gap kept between the elided name and the trailing parts.
constexpr double kMinimumSpace = 4;

QFont nameFont(bool hovered) { return AppFonts::font(11, hovered ? QFont::DemiBold : QFont::Normal); }
QFont sizeFont() { return AppFonts::font(10, QFont::Medium); }

double contentHeight(bool hovered)
{
    double h = std::max({QFontMetricsF(nameFont(hovered)).height(), QFontMetricsF(sizeFont()).height(),
                         Symbols::size(kKindPoints).height(), Symbols::size(kChevronPoints).height()});
    // While hovered, the row is at least the 18-point icon frame tall, so with smaller fonts it
    // grows. With content 18, the height is 5+18+5 = 28.
    if (hovered) h = std::max(h, FolderTreeRow::kIconFrame);
    return h;
}
}  // namespace

double FolderTreeRow::height(bool hovered) { return kPadV + contentHeight(hovered) + kPadV; }

double FolderTreeRow::trailingWidth(bool hovered, bool marked) const
{
    double w = QFontMetricsF(sizeFont()).horizontalAdvance(ByteFormatter::format(size_));
    // Two icons, each followed by one spacing. Edge padding is not counted here; paint subtracts
    // kPadH separately.
    if (hovered) w += 2 * (kIconFrame + kSpacing);
    if (marked) w += Symbols::size(kMarkPoints).width() + kSpacing;
    if (isDirectory_) w += kSpacing + Symbols::size(kChevronPoints).width();
    return w;
}

// Example with right edge 300, an 8-wide chevron and a 40-wide size text on a folder: x =
// 290−14−46 = 230. The trash icon then spans 212 to 230, and the reveal icon is shifted one frame
// plus one spacing left, to 188 to 206.
FolderTreeRow::Actions FolderTreeRow::actions(const QRectF& rect, bool marked) const
{
    // From the right: chevron (folders), size, the deletion mark, then the two icons.
    double x = rect.right() - kPadH;
    if (isDirectory_) x -= Symbols::size(kChevronPoints).width() + kSpacing;
    x -= QFontMetricsF(sizeFont()).horizontalAdvance(ByteFormatter::format(size_)) + kSpacing;
    if (marked) x -= Symbols::size(kMarkPoints).width() + kSpacing;
    const double cy = rect.center().y();
    const QRectF trash(x - kIconFrame, cy - kIconFrame / 2.0, kIconFrame, kIconFrame);
    const QRectF reveal = trash.translated(-(kIconFrame + kSpacing), 0);
    return {reveal, trash};
}

void FolderTreeRow::paint(QPainter& p, const QRectF& rect, const QString& name, bool hovered, bool marked) const
{
    // Saved and restored so that the font, pen, brush and hints set here do not leak into the
    // list's painter for the next row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered) p.fillPath(Shapes::continuousRoundedRect(rect, 4), SystemColors::opacity(ColorPalette::accent(), 0.12));
    const double cy = rect.center().y();
    auto text = [&](double x, const QString& s, const QFont& font, const QColor& color) {
        const QFontMetricsF fm(font);
        p.setFont(font);
        p.setPen(color);
        // The baseline is placed at cy − height/2 + ascent, which centres the text's line box on
        // the row's middle.
        p.drawText(QPointF(x, cy - fm.height() / 2.0 + fm.ascent()), s);
    };

    // Leading: kind symbol and name.
    double x = rect.left() + kPadH;
    const QColor kindColor = hovered ? ColorPalette::accent()
                             : isDirectory_ ? ColorPalette::fromHsb(0.58, 0.5, 0.7)
                                            : ColorPalette::subtleText();
    Symbols::paint(p, {x + kKindFrame / 2.0, cy}, isDirectory_ ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"),
                   kKindPoints, kindColor);
    x += kKindFrame + kSpacing;
    // The name gets what is left between its start and the trailing parts, minus a spacing, the
    // minimum gap and another spacing.
    const double nameRoom = rect.right() - kPadH - trailingWidth(hovered, marked) - (kSpacing + kMinimumSpace + kSpacing) - x;
    const QFont font = nameFont(hovered);
    // Clamped at zero, so a very narrow row never passes a negative width to elidedText.
    text(x, QFontMetricsF(font).elidedText(name, Qt::ElideRight, std::max(0.0, nameRoom)), font,
         hovered ? QColor(Qt::white) : ColorPalette::secondaryText());

    // Trailing, from the right edge.
    double right = rect.right() - kPadH;
    if (isDirectory_) {
        const double w = Symbols::size(kChevronPoints).width();
        Symbols::paint(p, {right - w / 2.0, cy}, QStringLiteral("chevron.right"), kChevronPoints,
                       SystemColors::opacity(ColorPalette::subtleText(), 0.4));
        right -= w + kSpacing;
    }
    const QString sizeText = ByteFormatter::format(size_);
    const double sizeWidth = QFontMetricsF(sizeFont()).horizontalAdvance(sizeText);
    text(right - sizeWidth, sizeText, sizeFont(), hovered ? ColorPalette::accent() : ColorPalette::subtleText());
    right -= sizeWidth + kSpacing;
    if (marked) {
        const double w = Symbols::size(kMarkPoints).width();
        Symbols::paint(p, {right - w / 2.0, cy}, QStringLiteral("trash.fill"), kMarkPoints,
                       SystemColors::opacity(ColorPalette::danger(), 0.8));
        right -= w + kSpacing;
    }
    if (hovered) {
        // The icons come from actions(), so they sit exactly where click() hit-tests them.
        const Actions a = actions(rect, marked);
        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::opacity(Qt::white, 0.08));
        p.drawEllipse(a.reveal);
        Symbols::paint(p, a.reveal.center(), QStringLiteral("folder"), kActionPoints, SystemColors::opacity(Qt::white, 0.5));
        p.setBrush(SystemColors::opacity(ColorPalette::danger(), 0.1));
        p.drawEllipse(a.trash);
        Symbols::paint(p, a.trash.center(), QStringLiteral("trash"), kActionPoints,
                       SystemColors::opacity(ColorPalette::danger(), 0.7));
    }
    p.restore();
}
