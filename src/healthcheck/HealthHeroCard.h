// The card surface of the health check screen (result hero, tips, report history): a rounded
// rectangle of radius 14 in the surface colour with a faint outline in the card's tint, and the
// small painted pieces the health check's cards share (tinted symbol tiles, the points ratio
// colour). Owned by the screen that places it.
#pragma once

#include "healthcheck/HealthScoreService.h"

#include <QColor>
#include <QWidget>

class QPainter;

// Paints the card background in `rect`.
void healthHeroCard(QPainter& painter, const QRectF& rect, const QColor& tint);

// A widget whose background is healthHeroCard(tint).
class HealthHeroCard : public QWidget {
    Q_OBJECT
public:
    explicit HealthHeroCard(const QColor& tint, QWidget* parent = nullptr);
    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor tint_;
};

class SpeedometerGauge;

// A gauge centred in a block of a given size over a soft radial glow. The glow's circle may be
// larger than the block, as it reaches under the neighbouring content: it is painted by a layer of
// the parent, kept under the gauge. Takes the gauge; `parent` must be given.
class HealthGlowGauge : public QWidget {
    Q_OBJECT
public:
    HealthGlowGauge(SpeedometerGauge* gauge, QSize blockSize, double glowDiameter, const QColor& glowColor,
                    double glowOpacity, QWidget* parent);

protected:
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeGlow();
    QWidget* glow_;
    double glowDiameter_;
};

namespace HealthLook {
// A symbol on a rounded square: the fill is `color` at `fillOpacity`, the symbol `color` at
// `symbolOpacity`.
void paintTile(QPainter& painter, const QRectF& rect, double radius, const QString& icon, double symbolPointSize,
               const QColor& color, double fillOpacity, double symbolOpacity = 1.0);
// Red without a maximum; green from 70 % of it, orange from 40 %, red below.
QColor ratioColor(int64_t points, int64_t maxPoints);
// Whether an area still has points to win (its ratio colour is not green).
bool isWeak(int64_t points, int64_t maxPoints);
// "22/30".
QString pointsText(int64_t points, int64_t maxPoints);
// The verdict colour of a score, gray without one.
QColor verdictColor(std::optional<int> score);
}  // namespace HealthLook
