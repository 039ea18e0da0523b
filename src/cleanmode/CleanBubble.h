// One decorative soap bubble of the running Clean Mode session: where it starts, how it rises,
// wobbles and fades. Plain value; the Clean Mode screen keeps the live ones and its view draws them.
#pragma once

#include <QColor>
#include <QPointF>
#include <QUuid>
#include <array>

class QRandomGenerator;

struct CleanBubble {
    QUuid id;
    double size = 0;          // diameter in points
    QColor color;
    double xPosition = 0;     // centre, from the bubble layer's left edge
    double baseOpacity = 0;
    double wobbleSpeed = 0;   // radians per second
    double wobbleAmount = 0;  // points
    double riseDuration = 0;  // seconds to cross the layer
    double startTime = 0;     // seconds since the reference date

    // Where and how a bubble is drawn at a moment.
    struct Placement {
        QPointF center;
        double opacity = 0;
        double scale = 1;
    };

    static const std::array<QColor, 6>& colors();
    // A new bubble rising from now (the shared clock's), its measures drawn at random.
    static CleanBubble random(double screenWidth);
    static CleanBubble random(double screenWidth, double now, QRandomGenerator& generator);

    double age(double now) const { return now - startTime; }
    // Done once its age is past its rise; a bubble exactly at the end of its rise stays.
    bool hasFinished(double now) const { return age(now) > riseDuration; }
    // The bubble at `now` in a layer `layerHeight` tall: it starts 40 points below the bottom
    // edge and ends 80 above the top, fading in over its first half second and out over the last
    // 15 % of its rise while it swells by up to 30 %.
    Placement placement(double now, double layerHeight) const;
};
