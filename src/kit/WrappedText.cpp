/*
 * Word-wrapped text, each line centred and drawn on its own. A single layout pass splits the text
 * at line feeds and passes each wrapped line and its top to a visitor. size() uses that pass to
 * find the widest line and the bottom of the last line, and paint() uses it to draw each line at
 * its top. Every line moves down by the font's height, with the extra spacing added before each
 * line after the first, even across line feeds, so size and paint agree on every position.
 */
#include "kit/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <functional>

namespace WrappedText {

namespace {
// Lays out every line of `text` in `width` and hands each to `visit` with its top.
void layOut(const QString& text, const QFont& font, double width, double extra,
            const std::function<void(const QTextLayout&, const QTextLine&, double top)>& visit)
{
    const QFontMetricsF fm(font);
    double top = 0;
    bool firstLine = true;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The extra spacing goes only between lines. For example, three lines of height 15
            // with 4 extra have tops at 0, 19 and 38, and size() reports 53.
            if (!firstLine) top += extra;
            firstLine = false;
            // The line's own position is not used; callers place each line by the top handed to
            // `visit`.
            line.setPosition(QPointF(0, 0));
            visit(layout, line, top);
            top += fm.height();
        }
        layout.endLayout();
    }
}
}  // namespace

QSizeF size(const QString& text, const QFont& font, double maxWidth, double extraLineSpacing)
{
    double width = 0, height = 0;
    layOut(text, font, maxWidth, extraLineSpacing, [&](const QTextLayout&, const QTextLine& line, double top) {
        // naturalTextWidth is the width the glyphs take, not the wrap width, so short text gets a
        // narrow size.
        width = std::max(width, line.naturalTextWidth());
        height = top + QFontMetricsF(font).height();
    });
    return {std::ceil(width), std::ceil(height)};
}

void paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
           double extraLineSpacing)
{
    painter.save();
    painter.setPen(color);
    painter.setFont(font);
    layOut(text, font, rect.width(), extraLineSpacing, [&](const QTextLayout& layout, const QTextLine& line, double top) {
        // Each line is trimmed and measured again, so the space at a wrap point does not push the
        // line off centre.
        const QString part = layout.text().mid(line.textStart(), line.textLength()).trimmed();
        const double w = QFontMetricsF(font).horizontalAdvance(part);
        // Text is drawn on its baseline, which is the line's top plus the font's ascent.
        painter.drawText(QPointF(rect.left() + (rect.width() - w) / 2, rect.top() + top + QFontMetricsF(font).ascent()),
                         part);
    });
    painter.restore();
}

}  // namespace WrappedText
