// Paints sunburst segments (filled annular sectors with a thin outline) into an image. Each pixel's
// coverage of the sector and of its outline is computed from its distances to the sector's edges,
// with a one-pixel ramp for antialiasing, and only the pixels along each sector are visited, so a
// ring of thousands of thin segments costs about what its pixels cost. A segment that later
// segments of its ring cover so many times over that it could change no pixel by a colour level is
// painted only where those cannot cover it (its outline just outside the ring). Used by
// SunburstChart for its cached picture and by the chart benchmark; main thread or any one thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <vector>

class SunburstRenderer {
public:
    // One shape to paint, in the image's logical coordinates (device pixels ÷ ratio).
    struct Shape {
        double inner = 0;  // radii as drawn (hover expansion included)
        double outer = 0;
        double startAngle = 0;  // degrees, clockwise from the positive x axis
        double sweep = 0;       // degrees as shown, at most 360
        QColor fill;            // opacity included
        QColor stroke;
        double strokeWidth = 0;
        // Shapes of one group share their radii and fill opacity; only they may cover each other
        // for the skipping rule. A negative group never skips and covers nothing.
        int group = -1;
    };
    struct Stats {
        size_t painted = 0;  // shapes painted whole
        size_t rimOnly = 0;  // shapes painted only along the ring's edges
        size_t pixels = 0;   // pixels visited
    };

    // Paints `shapes` in order over `image` (Format_ARGB32_Premultiplied); `center` is logical,
    // `ratio` the image's device pixels per logical unit. `skipCovered` false paints every shape
    // whole (the reference the skipping is checked against).
    static Stats paint(QImage& image, double ratio, const QPointF& center, const std::vector<Shape>& shapes,
                       bool skipCovered = true);
};
