/*
 * Paints the health check's card surface, a gauge over a soft radial glow, and small helpers the
 * health cards share. healthHeroCard fills a rounded rectangle in the surface colour and outlines
 * it in a faint tint. HealthHeroCard keeps the tint and runs that painter on each paint event.
 * HealthGlowGauge moves the given gauge into a fixed-size block. It keeps a glow layer, owned by
 * the block's parent, centred under the block whenever the block moves or resizes. The HealthLook
 * functions turn points ratios and scores into colours and text.
 */
#include "healthcheck/HealthHeroCard.h"

#include "foundation/ColorPalette.h"
#include "healthcheck/HealthTint.h"
#include "kit/Shapes.h"
#include "kit/SpeedometerGauge.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

void healthHeroCard(QPainter& painter, const QRectF& rect, const QColor& tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline uses the tint at 8 % with a 1 px pen, and its path is built from
    // Shapes::strokeRect(rect, 1) rather than from rect. save/restore keep the caller's pen, brush
    // and render hints.
    painter.fillPath(Shapes::continuousRoundedRect(rect, 14), ColorPalette::surface());
    painter.setPen(QPen(SystemColors::opacity(tint, 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(rect, 1), 14));
    painter.restore();
}

HealthHeroCard::HealthHeroCard(const QColor& tint, QWidget* parent) : QWidget(parent), tint_(tint) {}

void HealthHeroCard::setTint(const QColor& tint)
{
    tint_ = tint;
    // Only schedules a repaint, so the new tint shows on the next paint event.
    update();
}

void HealthHeroCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    healthHeroCard(painter, rect(), tint_);
}

namespace {
class GlowLayer : public QWidget {
public:
    GlowLayer(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
    {
        // Mouse events pass through the glow to the widgets below it, which matters because the
        // glow may cover neighbouring content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        // The gradient runs from the full colour at the centre to transparent at half the width.
        // placeGlow always gives a square, so the ellipse is a circle.
        QRadialGradient glow(c, width() / 2.0);
        glow.setColorAt(0, color_);
        glow.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, width() / 2.0, height() / 2.0);
    }

private:
    QColor color_;
};
}  // namespace

HealthGlowGauge::HealthGlowGauge(SpeedometerGauge* gauge, QSize blockSize, double glowDiameter, const QColor& glowColor,
                                 double glowOpacity, QWidget* parent)
    : QWidget(parent), glow_(new GlowLayer(SystemColors::opacity(glowColor, glowOpacity), parent)),
      glowDiameter_(glowDiameter)
{
    // Lowering puts the glow below all its siblings, this block included, so the gauge paints over
    // it.
    glow_->lower();
    gauge->setParent(this);
    const QSize hint = gauge->sizeHint();
    // The block is at least blockSize and at least the gauge's hint. Example: block 200×120 with
    // hint 160×160 gives 200×160, and the gauge lands at (20, 0).
    setFixedSize(std::max(blockSize.width(), hint.width()), std::max(blockSize.height(), hint.height()));
    gauge->move((width() - hint.width()) / 2, (height() - hint.height()) / 2);
}

void HealthGlowGauge::moveEvent(QMoveEvent*) { placeGlow(); }
void HealthGlowGauge::resizeEvent(QResizeEvent*) { placeGlow(); }

void HealthGlowGauge::placeGlow()
{
    // geometry() is in the parent's coordinates, the same ones the glow uses. Example: diameter
    // 181.5 gives d 182, placed at centre minus 91 on both axes.
    const int d = static_cast<int>(std::ceil(glowDiameter_));
    const QPoint c = geometry().center();
    glow_->setGeometry(c.x() - d / 2, c.y() - d / 2, d, d);
}

namespace HealthLook {

void paintTile(QPainter& painter, const QRectF& rect, double radius, const QString& icon, double symbolPointSize,
               const QColor& color, double fillOpacity, double symbolOpacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::continuousRoundedRect(rect, radius), SystemColors::opacity(color, fillOpacity));
    Symbols::paint(painter, rect.center(), icon, symbolPointSize, SystemColors::opacity(color, symbolOpacity));
    painter.restore();
}

QColor ratioColor(int64_t points, int64_t maxPoints)
{
    // A maximum below 1 means red, which also avoids dividing by zero. Example: 22/30 ≈ 0.73 is
    // green, 10/15 ≈ 0.67 is orange, 5/15 ≈ 0.33 is red.
    if (maxPoints < 1) return SystemColors::red();
    const double ratio = static_cast<double>(points) / static_cast<double>(maxPoints);
    if (ratio >= 0.7) return SystemColors::green();
    if (ratio >= 0.4) return SystemColors::orange();
    return SystemColors::red();
}

bool isWeak(int64_t points, int64_t maxPoints)
{
    // True exactly when ratioColor would not return green: the same maximum test and the same 0.7
    // threshold.
    return maxPoints < 1 || static_cast<double>(points) / static_cast<double>(maxPoints) < 0.7;
}

QString pointsText(int64_t points, int64_t maxPoints) { return QStringLiteral("%1/%2").arg(points).arg(maxPoints); }

QColor verdictColor(std::optional<int> score)
{
    // No score (none yet, or a scan in progress) gives gray.
    return score ? healthTintColor(HealthScoreService::verdict(*score).color) : SystemColors::gray();
}

}  // namespace HealthLook
