#include "kit/ConicGradient.h"

#include <algorithm>

namespace ConicGradient {

QConicalGradient clockwise(const QPointF& center, double startDegrees, const QGradientStops& stops)
{
    // Qt's angle grows counter-clockwise on screen: clockwise position t sits at Qt position 1 - t.
    QConicalGradient g(center, -startDegrees);
    QGradientStops mirrored;
    mirrored.reserve(stops.size());
    for (auto it = stops.crbegin(); it != stops.crend(); ++it)
        mirrored.append({std::clamp(1.0 - it->first, 0.0, 1.0), it->second});
    g.setStops(mirrored);
    return g;
}

}  // namespace ConicGradient
