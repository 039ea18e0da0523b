/*
 * Draws the dial in layers from back to front: track, zones, ticks, turbo mark, needle, hub, then
 * score. The zone lighting and the turbo glow come from the stored value and score. The needle
 * instead follows an AnimatedValue that springs towards the clamped value, and the score digits
 * roll through NumericTextRoll. Both repaint the widget on every change. Angles share one mapping:
 * progress 0…1 spans 270° clockwise from the lower left.
 */
#include "kit/SpeedometerGauge.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/ShadowPainter.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {
const QString kTurbo = QStringLiteral("TURBO");
const QString kOf100 = QStringLiteral("of 100");
const QString kNoScore = QString::fromUtf16(u"\u2014");
// Stroke width of the track and the zones, and the width of the stroke outline that the last
// zone's glow is cast from.
constexpr double kLineWidth = 14;

// The needle's outline in `r`: a slim spike from the top middle to a slightly rounded base.
QPainterPath needleShape(const QRectF& r)
{
    QPainterPath p;
    p.moveTo(r.center().x(), r.top());
    p.lineTo(r.right(), r.bottom());
    // The base curves through a control point 4 px below the rectangle, so it bulges slightly
    // downwards.
    p.quadTo(QPointF(r.center().x(), r.bottom() + 4), r.bottomLeft());
    p.closeSubpath();
    return p;
}

// A piece of the circle in `box` from fraction `from` to `to` of the arc, clockwise from the
// arc's start.
QPainterPath arcPath(const QRectF& box, double from, double to)
{
    // Qt's arc angles run counterclockwise from 3 o'clock, so negating them makes the sweep
    // clockwise. Example: 0…0.75 starts 135° clockwise from 3 o'clock (lower left) and sweeps 270°
    // over the top to the lower right.
    const double start = SpeedometerGauge::kStartAngle + 360.0 * from;
    QPainterPath p;
    // arcMoveTo starts the path on the arc itself, with no line from the box's centre.
    p.arcMoveTo(box, -start);
    p.arcTo(box, -start, -360.0 * (to - from));
    return p;
}

QFont scoreFont() { return AppFonts::font(40, QFont::Black); }
QFont dashFont() { return AppFonts::font(34, QFont::Black); }
QFont captionFont() { return AppFonts::font(10, QFont::Medium); }
QFont turboFont()
{
    QFont f = AppFonts::font(9, QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return f;
}

QPainterPath textPath(const QFont& font, const QString& text, const QPointF& baselineStart)
{
    QPainterPath p;
    // Text as a path, so ShadowPainter can cast a shadow of the glyph outlines.
    p.addText(baselineStart, font, text);
    return p;
}
}  // namespace

const QList<SpeedometerGauge::Zone>& SpeedometerGauge::zones()
{
    // The zones are built on first use and cover 0…1 end to end; their bounds are fractions of
    // progress, scaled to the arc when painted.
    static const QList<Zone> z = {{0.0, 0.3, SystemColors::red()},
                                  {0.3, 0.55, SystemColors::orange()},
                                  {0.55, 0.75, SystemColors::yellow()},
                                  {0.75, 0.88, SystemColors::green()},
                                  {0.88, 1.0, SystemColors::mint()}};
    return z;
}

// The needle starts at rest on the initial value; with no score, the roll holds empty text.
SpeedometerGauge::SpeedometerGauge(double value, std::optional<int> score, double size, QWidget* parent)
    : QWidget(parent), value_(value), score_(score), size_(size),
      needle_(new AnimatedValue(clampedProgress(value), this)),
      scoreText_(new NumericTextRoll(score ? QString::number(*score) : QString(), this))
{
    setFixedSize(sizeHint());
    // qOverload picks the no-argument update(), since QWidget has several.
    connect(needle_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(scoreText_, &NumericTextRoll::changed, this, qOverload<>(&QWidget::update));
}

double SpeedometerGauge::clampedProgress(double value)
{
    const double progress = value / 100.0;
    // Checked before the clamp because std::clamp passes NaN through: every comparison with it is
    // false.
    if (std::isnan(progress)) return 0.0;
    return std::clamp(progress, 0.0, 1.0);
}

// Example: value 50 gives 0.5 × 270 − 135 = 0°, straight up; value 30 gives −54°.
double SpeedometerGauge::needleAngle(double value) { return clampedProgress(value) * 270.0 - 135.0; }

bool SpeedometerGauge::isTurbo(std::optional<int> score) { return score && *score >= 85; }

// Thresholds are checked from the top down. Example: 70 fails 85 and passes 65, giving green.
QColor SpeedometerGauge::scoreColor(int score)
{
    if (score >= 85) return SystemColors::mint();
    if (score >= 65) return SystemColors::green();
    if (score >= 40) return SystemColors::orange();
    return SystemColors::red();
}

bool SpeedometerGauge::isZoneLit(int index, double value)
{
    // A zone is lit once the progress reaches its lower bound, so zone 0 is lit even at 0.
    // Example: value 55 lights zones 0, 1 and 2, since 0.55 ≤ 0.55.
    return index >= 0 && index < zones().size() && zones()[index].lower <= clampedProgress(value);
}

double SpeedometerGauge::shownNeedleAngle() const { return needle_->value() * 270.0 - 135.0; }

void SpeedometerGauge::setValue(double value)
{
    value_ = value;
    // value_ keeps the raw input, while the needle springs towards its clamped progress.
    needle_->animateTo(clampedProgress(value), Motion::spring(0.8, 0.65));
    update();
}

void SpeedometerGauge::setScore(std::optional<int> score)
{
    const bool hadScore = score_.has_value();
    score_ = score;
    const QString text = score ? QString::number(*score) : QString();
    // The digits roll only from one score to another. A score appearing or going away switches at
    // once.
    if (hadScore && score) scoreText_->setText(text, Motion::spring(0.4, 0.85));
    else scoreText_->setTextImmediately(text);
    update();
}

QSize SpeedometerGauge::sizeHint() const
{
    // Example: size 200 gives 200 + 32 by ceil(184) + 32, that is 232 × 216.
    return {static_cast<int>(std::ceil(size_)) + 2 * kOverflow, static_cast<int>(std::ceil(size_ * 0.92)) + 2 * kOverflow};
}

void SpeedometerGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF frame(kOverflow, kOverflow, size_, size_ * 0.92);
    const QPointF c = frame.center();
    // The frame is 0.92 size tall, so the circle's diameter is 0.92 size, centred in the frame.
    const double d = std::min(frame.width(), frame.height());
    const QRectF circle(c.x() - d / 2, c.y() - d / 2, d, d);
    const bool turbo = isTurbo(score_);
    // Zones use the stored value, not the springing needle, so they light at the target at once.
    const double progress = clampedProgress(value_);

    // 1. Track.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.06), kLineWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arcPath(circle, 0.0, kArcFraction));

    // 2. Zones; the last one glows while turbo.
    const QList<Zone>& zs = zones();
    for (int i = 0; i < zs.size(); ++i) {
        const QPainterPath arc = arcPath(circle, zs[i].lower * kArcFraction, zs[i].upper * kArcFraction);
        const QColor color = SystemColors::opacity(zs[i].color, zs[i].lower <= progress ? 0.85 : 0.18);
        // The glow is a shadow of the stroke's outline, drawn before the zone so the zone's stroke
        // lies over it.
        if (i == zs.size() - 1 && turbo) {
            QPainterPathStroker stroker;
            stroker.setWidth(kLineWidth);
            stroker.setCapStyle(Qt::FlatCap);
            ShadowPainter::drawShadow(p, stroker.createStroke(arc), SystemColors::opacity(SystemColors::mint(), 0.7), 10);
        }
        p.setPen(QPen(color, kLineWidth, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(arc);
    }

    // 3. Ticks.
    p.setPen(Qt::NoPen);
    // Eleven ticks, with the major ones at 0, 5 and 10. The rotation uses the needle's mapping, so
    // i = 5 sits at 0°, straight up.
    for (int i = 0; i <= 10; ++i) {
        const bool major = i % 5 == 0;
        const double w = major ? 2.5 : 1.5, h = major ? 12 : 7;
        p.save();
        p.translate(c);
        p.rotate(i / 10.0 * 270.0 - 135.0);
        // Moves outwards along the rotated vertical, placing the tick at size/2 − 24 from the
        // centre.
        p.translate(0, -(size_ / 2.0 - 24));
        p.fillRect(QRectF(-w / 2, -h / 2, w, h), SystemColors::opacity(Qt::white, major ? 0.45 : 0.2));
        p.restore();
    }

    // 4. Turbo mark, next to the high end of the arc.
    {
        const QFont font = turboFont();
        const QFontMetricsF fm(font);
        // Example: size 200 puts the mark's centre 60 px right of and 60 px below the dial's
        // centre.
        const QPointF at = c + QPointF(0.3 * size_, 0.3 * size_);
        const double w = fm.horizontalAdvance(kTurbo);
        // Centres the word on `at`: half its advance to the left, and half the line height up to
        // the top, then down by the ascent to the baseline.
        const QPointF baseline(at.x() - w / 2.0, at.y() - fm.height() / 2.0 + fm.ascent());
        if (turbo)
            ShadowPainter::drawShadow(p, textPath(font, kTurbo, baseline), SystemColors::opacity(SystemColors::mint(), 0.8), 6);
        p.setFont(font);
        p.setPen(turbo ? SystemColors::mint() : SystemColors::opacity(Qt::white, 0.25));
        p.drawText(baseline, kTurbo);
    }

    // 5. Needle, base at the centre, tip outwards.
    {
        const double length = size_ / 2.0 - 30;
        // The rectangle runs from −length to 0, so its base sits on the origin, which the
        // transform moves to the centre with the tip outwards.
        const QRectF r(-3, -length, 6, length);
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(shownNeedleAngle());
        // The shadow needs the outline in widget coordinates; the fill below reaches the same
        // place through the painter's transform instead.
        const QPainterPath needle = t.map(needleShape(r));
        ShadowPainter::drawShadow(p, needle, SystemColors::opacity(Qt::black, 0.5), 3);
        p.save();
        p.setTransform(t, true);
        // Fades from white at the tip to 60% white at the base.
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, SystemColors::opacity(Qt::white, 0.6));
        p.fillPath(needleShape(r), g);
        p.restore();
    }

    // 6. Hub.
    {
        QRadialGradient g(c, 12);
        g.setColorAt(0, QColor::fromRgbF(0.25f, 0.25f, 0.32f));
        g.setColorAt(1, QColor::fromRgbF(0.12f, 0.12f, 0.17f));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, 11.0, 11.0);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(SystemColors::opacity(Qt::white, 0.15), 1));
        p.drawEllipse(c, 11.0, 11.0);
    }

    // 7. Score, low in the open part of the arc: the stack's bottom is 0.06 size above the
    // bottom of a 0.86 size frame centred on the dial.
    {
        // That puts the bottom at c.y + 0.37 size. Example: size 200 gives 74 px below the centre.
        const double bottom = c.y() + 0.43 * size_ - 0.06 * size_;
        if (score_) {
            const QFont sf = scoreFont(), cf = captionFont();
            const QFontMetricsF sm(sf), cm(cf);
            const double captionTop = bottom - cm.height();
            const double scoreTop = captionTop - sm.height();
            const QColor color = scoreColor(*score_);
            // The roll's own width, so the shadow path is centred the same way the roll paints its
            // text.
            const double w = scoreText_->width(sf);
            const QPointF baseline(c.x() - w / 2.0, scoreTop + sm.ascent());
            ShadowPainter::drawShadow(p, textPath(sf, scoreText_->text(), baseline), SystemColors::opacity(color, 0.4), 8);
            // The roll paints into a band as wide as the frame, centred, one score line tall.
            scoreText_->paint(p, QRectF(frame.left(), scoreTop, frame.width(), sm.height()), Qt::AlignHCenter, sf, color);
            p.setFont(cf);
            p.setPen(ColorPalette::subtleText());
            p.drawText(QRectF(frame.left(), captionTop, frame.width(), cm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                       kOf100);
        } else {
            // Without a score, a dimmed placeholder stands alone, with its bottom on the same
            // line.
            const QFont df = dashFont();
            const QFontMetricsF dm(df);
            p.setFont(df);
            p.setPen(SystemColors::opacity(Qt::white, 0.15));
            p.drawText(QRectF(frame.left(), bottom - dm.height(), frame.width(), dm.height()),
                       Qt::AlignHCenter | Qt::AlignVCenter, kNoScore);
        }
    }
}
