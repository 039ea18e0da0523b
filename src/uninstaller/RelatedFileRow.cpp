/*
 * Paints one leftover row: a rounded background, a check box tinted by the leftover's category,
 * the category's symbol, the name with the category label beneath it, and the size at the right
 * edge. look maps each category to its label, symbol and tint. height and checkboxRect give the
 * geometry a list uses to stack rows and hit-test the box, so both must agree with what paint
 * draws.
 */
#include "uninstaller/RelatedFileRow.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kTextSpacing = 1, kIconWidth = 16;
QFont nameFont() { return AppFonts::font(11, QFont::Medium); }
QFont labelFont() { return AppFonts::font(9); }
QFont sizeFont() { return AppFonts::font(10, QFont::Medium); }
// The height of the two stacked text lines, shared by height and paint so that the name and label
// are centred together as one block.
double textHeight() { return QFontMetricsF(nameFont()).height() + kTextSpacing + QFontMetricsF(labelFont()).height(); }
}  // namespace

RelatedFileRow::Look RelatedFileRow::look(RelatedFile::Category category)
{
    using C = RelatedFile::Category;
    const auto make = [&](const char* symbol, double h, double s, double b) {
        // The label is always the category's raw value, so fromRawValue can read it back.
        return Look{RelatedFile::rawValue(category), QString::fromLatin1(symbol), ColorPalette::fromHsb(h, s, b)};
    };
    switch (category) {
    case C::cache: return make("archivebox.fill", 0.55, 0.7, 0.85);
    case C::applicationSupport: return make("folder.fill", 0.6, 0.6, 0.8);
    case C::preferences: return make("gearshape.fill", 0.75, 0.5, 0.8);
    case C::savedState: return make("rectangle.stack.fill", 0.45, 0.5, 0.7);
    case C::containers: return make("shippingbox.fill", 0.08, 0.7, 0.85);
    case C::logs: return make("doc.text.fill", 0.15, 0.6, 0.8);
    case C::crashReports: return make("exclamationmark.triangle.fill", 0.05, 0.8, 0.9);
    case C::other: return make("questionmark.folder.fill", 0.0, 0.0, 0.6);
    }
    return {};
}

// The taller of the box and the text block, plus padding above and below, rounded up to whole
// pixels so rows stack without fractional offsets.
double RelatedFileRow::height() { return std::ceil(kPadV + std::max(kBox, textHeight()) + kPadV); }

QRectF RelatedFileRow::checkboxRect(const QRectF& row) const
{
    return {row.left() + kPadH, row.center().y() - kBox / 2, kBox, kBox};
}

QColor RelatedFileRow::backgroundColor() const { return SystemColors::opacity(Qt::white, m_selected ? 0.03 : 0.015); }

void RelatedFileRow::paint(QPainter& p, const QRectF& row) const
{
    const Look kind = look(m_file.category);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Shapes::continuousRoundedRect(row, kCornerRadius), backgroundColor());

    const QRectF box = checkboxRect(row);
    // A selected box is filled and outlined in the category's tint, and an unselected one in faint
    // white.
    p.fillPath(Shapes::continuousRoundedRect(box, 4),
               m_selected ? SystemColors::opacity(kind.tint, 0.15) : SystemColors::opacity(Qt::white, 0.03));
    p.setPen(QPen(m_selected ? SystemColors::opacity(kind.tint, 0.5) : SystemColors::opacity(Qt::white, 0.12), 1.5));
    p.setBrush(Qt::NoBrush);
    // The corner radius is reduced by 0.75, half the 1.5 pen width, to follow the rectangle that
    // Shapes::strokeRect returns.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1.5), 4 - 0.75));
    if (m_selected) Symbols::paint(p, box.center(), QStringLiteral("checkmark"), 9, kind.tint);

    double x = box.right() + kSpacing;
    Symbols::paint(p, QPointF(x + kIconWidth / 2, row.center().y()), kind.symbol, 11, SystemColors::opacity(kind.tint, 0.7));
    x += kIconWidth + kSpacing;

    // Plain text only: names come from the file system.
    const QString size = ByteFormatter::format(m_file.size);
    const double sizeW = QFontMetricsF(sizeFont()).horizontalAdvance(size);
    const double right = row.right() - kPadH;
    p.setFont(sizeFont());
    p.setPen(ColorPalette::secondaryText());
    // The size is drawn first so that the name gets whatever width remains; the extra pixel keeps
    // the measured text from being clipped.
    p.drawText(QRectF(right - sizeW - 1, row.top(), sizeW + 1, row.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, size);

    // Clamped at 0, so a very narrow row draws an empty name rather than a rectangle of negative
    // width.
    const double textW = std::max(0.0, right - sizeW - kSpacing - x);
    const QFontMetricsF nameFm(nameFont());
    const double top = row.center().y() - textHeight() / 2;
    p.setFont(nameFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(x, top, textW, nameFm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               nameFm.elidedText(Paths::display(m_file.name), Qt::ElideMiddle, textW));
    p.setFont(labelFont());
    p.setPen(SystemColors::opacity(kind.tint, 0.7));
    p.drawText(QRectF(x, top + nameFm.height() + kTextSpacing, textW, QFontMetricsF(labelFont()).height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kind.label);
    p.restore();
}
