/*
 * Lays out plain text with QTextLayout, one layout per newline-separated paragraph, and paints the
 * resulting lines itself. lines(width) gives the wrapped and clamped lines: heightForWidth counts
 * them, sizeHint measures the unwrapped width, and paintEvent draws them. Measured height and
 * painted lines therefore come from the same wrapping. Setters that can change the line count call
 * updateGeometry as well as update.
 */
#include "kit/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

TextBlock::TextBlock(const QString& text, const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color), maxLines_(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setText(const QString& text)
{
    // Unchanged text skips the relayout and the repaint.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

// Colour and centring leave the lines as they are, so these setters only repaint.
void TextBlock::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void TextBlock::setMaxLines(int maxLines)
{
    maxLines_ = maxLines;
    updateGeometry();
    update();
}

void TextBlock::setCentered(bool centered)
{
    centered_ = centered;
    update();
}

void TextBlock::setLineSpacing(double extra)
{
    lineSpacing_ = extra;
    updateGeometry();
    update();
}

QStringList TextBlock::lines(double width) const
{
    QStringList out;
    const QFontMetricsF fm(font_);
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font_);
        QTextOption option;
        // A word longer than the width is broken mid-word rather than running past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A zero or negative width is laid out as 1.
            line.setLineWidth(std::max(1.0, width));
            // With maxLines 3, the first two lines wrap normally. The third takes the rest of this
            // paragraph plus every later paragraph, joined by spaces and elided to the width.
            if (maxLines_ > 0 && out.size() == maxLines_ - 1) {
                // The last allowed line takes the rest of the text, elided if it does not fit.
                QString rest = paragraphs[p].mid(line.textStart());
                for (int q = p + 1; q < paragraphs.size(); ++q) rest += QLatin1Char(' ') + paragraphs[q];
                out << fm.elidedText(rest.trimmed(), Qt::ElideRight, width);
                layout.endLayout();
                return out;
            }
            // Each line is trimmed, so the spaces at a wrap point are neither drawn nor measured.
            out << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return out;
}

int TextBlock::heightForWidth(int width) const
{
    // Empty text still counts as one line. Height is lines × font height plus the extra spacing
    // between lines: 3 lines at 15 px with spacing 2 give 45 + 4 = 49.
    const qsizetype count = std::max<qsizetype>(1, lines(width).size());
    return static_cast<int>(std::ceil(count * QFontMetricsF(font_).height() + (count - 1) * lineSpacing_));
}

QSize TextBlock::sizeHint() const
{
    const QFontMetricsF fm(font_);
    double widest = 0;
    // Width is the widest paragraph unwrapped, the width at which no line has to wrap.
    for (const QString& paragraph : text_.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(paragraph));
    const int w = static_cast<int>(std::ceil(widest));
    return {w, heightForWidth(std::max(1, w))};
}

// The minimum is one line high and zero wide, so layouts can squeeze the block while
// heightForWidth supplies the real height.
QSize TextBlock::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(QFontMetricsF(font_).height()))}; }

void TextBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(color_);
    const QFontMetricsF fm(font_);
    double y = 0;
    for (const QString& line : lines(width())) {
        // A centred line is offset by half the free width, and each baseline sits one ascent below
        // the top of its line.
        const double x = centered_ ? (width() - fm.horizontalAdvance(line)) / 2 : 0;
        p.drawText(QPointF(x, y + fm.ascent()), line);
        y += fm.height() + lineSpacing_;
    }
}
