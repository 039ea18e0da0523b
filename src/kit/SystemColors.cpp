#include "kit/SystemColors.h"

#include <algorithm>

namespace SystemColors {

QColor red() { return QColor(255, 69, 58); }
QColor orange() { return QColor(255, 159, 10); }
QColor yellow() { return QColor(255, 214, 10); }
QColor green() { return QColor(48, 209, 88); }
QColor mint() { return QColor(99, 230, 226); }
QColor teal() { return QColor(64, 200, 224); }
QColor cyan() { return QColor(100, 210, 255); }
QColor blue() { return QColor(10, 132, 255); }
QColor indigo() { return QColor(94, 92, 230); }
QColor purple() { return QColor(191, 90, 242); }
QColor pink() { return QColor(255, 55, 95); }
QColor brown() { return QColor(172, 142, 104); }
QColor gray() { return QColor(152, 152, 157); }

QColor opacity(const QColor& color, double opacity)
{
    QColor c = color;
    c.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

}  // namespace SystemColors
