/*
 * Keeps the current and previous text with a progress value from 0 to 1, and paints only the
 * differing middle as a roll. split() finds the longest common prefix and suffix. paint draws the
 * prefix in place, fades the old middle up and out, brings the new middle up from below, and
 * slides the suffix as the middle's width changes. width() blends the two widths by the same
 * progress, so a layout using it moves in step with the painting.
 */
#include "kit/NumericTextRoll.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {
struct Split {
    QString prefix, oldMiddle, newMiddle, suffix;
};

Split split(const QString& from, const QString& to)
{
    qsizetype p = 0;
    while (p < from.size() && p < to.size() && from[p] == to[p]) ++p;
    qsizetype s = 0;
    while (s < from.size() - p && s < to.size() - p && from[from.size() - 1 - s] == to[to.size() - 1 - s]) ++s;
    // For "129" to "131" this gives prefix "1", old middle "29", new middle "31" and no suffix.
    return {to.left(p), from.mid(p, from.size() - p - s), to.mid(p, to.size() - p - s), to.right(s)};
}
}  // namespace

NumericTextRoll::NumericTextRoll(QString text, QObject* parent)
    : QObject(parent), text_(std::move(text)), progress_(new AnimatedValue(1.0, this))
{
    connect(progress_, &AnimatedValue::changed, this, &NumericTextRoll::changed);
}

void NumericTextRoll::setText(const QString& text, const Motion& motion)
{
    if (text == text_) return;
    // A roll under way turns to the new text and goes on from where it is: restarted at every
    // change, a count that changes faster than it rolls would show its old and new characters
    // half-way, over each other, for as long as it changes.
    if (!isRolling()) {
        // old_ is captured only when idle, so mid-roll the outgoing side stays the text the roll
        // began from.
        old_ = text_;
        progress_->jumpTo(0.0);
        progress_->animateTo(1.0, motion);
    }
    text_ = text;
    emit changed();
}

void NumericTextRoll::setTextImmediately(const QString& text)
{
    old_.clear();
    text_ = text;
    // Clearing old_ and landing at 1 leaves paint nothing to blend.
    progress_->jumpTo(1.0);
    emit changed();
}

double NumericTextRoll::width(const QFont& font) const
{
    const QFontMetricsF fm(font);
    const double t = std::clamp(progress_->value(), 0.0, 1.0);
    if (t >= 1.0) return fm.horizontalAdvance(text_);
    // With an old width of 20, a new width of 30 and t 0.4, the width is 24.
    return fm.horizontalAdvance(old_) + (fm.horizontalAdvance(text_) - fm.horizontalAdvance(old_)) * t;
}

void NumericTextRoll::paint(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QFont& font,
                            const QColor& color) const
{
    const QFontMetricsF fm(font);
    const double total = width(font);
    double x = rect.left();
    // AlignRight wins over AlignHCenter; anything else stays at the left edge.
    if (alignment & Qt::AlignRight) x = rect.right() - total;
    else if (alignment & Qt::AlignHCenter) x = rect.left() + (rect.width() - total) / 2.0;
    // Centres the line's height in the rectangle and puts the baseline one ascent below its top.
    const double baseline = rect.top() + (rect.height() - fm.height()) / 2.0 + fm.ascent();

    painter.save();
    painter.setFont(font);
    const double t = progress_->value();
    // A text set back to the old one mid-roll draws plainly with nothing to roll.
    if (t >= 1.0 || old_ == text_) {
        painter.setPen(color);
        painter.drawText(QPointF(x, baseline), text_);
        painter.restore();
        return;
    }
    const Split parts = split(old_, text_);
    const double rise = fm.height() * 0.6;
    // Alpha and the suffix's slide use the clamped value, while the vertical offsets use t as it
    // comes, so a motion that overshoots 1 carries the characters past their rest line.
    const double clamped = std::clamp(t, 0.0, 1.0);
    painter.setPen(color);
    painter.drawText(QPointF(x, baseline), parts.prefix);
    const double midX = x + fm.horizontalAdvance(parts.prefix);
    const double oldW = fm.horizontalAdvance(parts.oldMiddle), newW = fm.horizontalAdvance(parts.newMiddle);
    QColor out = color, in = color;
    out.setAlphaF(static_cast<float>(color.alphaF() * (1.0 - clamped)));
    in.setAlphaF(static_cast<float>(color.alphaF() * clamped));
    // Counting up: the old characters leave upwards, the new ones arrive from below.
    painter.setPen(out);
    painter.drawText(QPointF(midX, baseline - rise * t), parts.oldMiddle);
    painter.setPen(in);
    painter.drawText(QPointF(midX, baseline + rise * (1.0 - t)), parts.newMiddle);
    painter.setPen(color);
    // The suffix starts right after the old middle and ends right after the new one.
    painter.drawText(QPointF(midX + oldW + (newW - oldW) * clamped, baseline), parts.suffix);
    painter.restore();
}
