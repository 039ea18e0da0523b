// The common setup of the painted lists (rows drawn by a painter, only those in view): no frame, no
// sideways scrolling, slim quiet scroll indicators over the dark screen, a transparent viewport that
// follows the pointer, and a running-sum index for rows of differing heights.
#pragma once

#include <cstddef>
#include <vector>

class QAbstractScrollArea;

namespace PaintedList {
void setUp(QAbstractScrollArea* list);
// Sets the scroll range for content of `height` and a step of `step`.
void setContentHeight(QAbstractScrollArea* list, double height, double step);
// The index of the last of `tops` (ascending) at or above `y`; 0 when `y` is above them all.
size_t indexAt(const std::vector<double>& tops, double y);
}  // namespace PaintedList
