/*
 * Draws each sort order as a text pill, left to right, inside a rounded track, and turns a
 * left-button press and release on the same pill into a chosen signal. Pill widths depend on the
 * font, and the current order gets a heavier one, so setCurrent recomputes geometry as well as
 * repainting. Sizing, hit testing and painting all take their rectangles from optionRect, which
 * sums optionWidth in allSortOrders order. A click does not move the highlight by itself: the
 * owner must call setCurrent.
 */
#include "quarantine/QuarantineSortSelector.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kTrackPad = 2, kSpacing = 2, kPadH = 8, kPadV = 4, kTrackRadius = 7, kOptionRadius = 5;
QFont optionFont(bool current) { return AppFonts::font(10, current ? QFont::DemiBold : QFont::Medium); }
const auto& orders() { return QuarantineView::allSortOrders(); }
}  // namespace

QuarantineSortSelector::QuarantineSortSelector(QuarantineView::SortOrder current, QWidget* parent)
    : QWidget(parent), current_(current)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuarantineSortSelector::setCurrent(QuarantineView::SortOrder order)
{
    if (order == current_) return;
    current_ = order;
    updateGeometry();
    update();
}

double QuarantineSortSelector::optionWidth(int index) const
{
    const auto order = orders()[static_cast<size_t>(index)];
    // The width is the padded text advance in the option's own font. For example, a label 40 wide
    // gives 8 + 40 + 8 = 56. The current option's demibold font can make the same label wider than
    // in medium.
    return kPadH + QFontMetricsF(optionFont(order == current_)).horizontalAdvance(QuarantineView::rawValue(order)) + kPadH;
}

QRectF QuarantineSortSelector::optionRect(int index) const
{
    double x = kTrackPad;
    // Each option starts after every earlier width plus one gap each, so index 2 starts at 2 + w0
    // + 2 + w1 + 2.
    for (int i = 0; i < index; ++i) x += optionWidth(i) + kSpacing;
    // The height follows the widget's actual height, not the hint, so the pills fill the track
    // inset by kTrackPad at top and bottom.
    return {x, kTrackPad, optionWidth(index), height() - 2 * kTrackPad};
}

QSize QuarantineSortSelector::sizeHint() const
{
    const auto n = static_cast<int>(orders().size());
    // With four orders this is 4 + 3 * 2 = 10 before the option widths are added.
    double w = 2 * kTrackPad + (n - 1) * kSpacing;
    for (int i = 0; i < n; ++i) w += optionWidth(i);
    // The height always uses the demibold font, so the hint does not change with which option is
    // current.
    const double h = 2 * kTrackPad + 2 * kPadV + QFontMetricsF(optionFont(true)).height();
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

int QuarantineSortSelector::optionAt(const QPointF& pos) const
{
    for (int i = 0; i < static_cast<int>(orders().size()); ++i)
        if (optionRect(i).contains(pos)) return i;
    return -1;
}

void QuarantineSortSelector::mousePressEvent(QMouseEvent* e)
{
    // Any other button clears the press, so a later left release cannot complete a click.
    pressed_ = e->button() == Qt::LeftButton ? optionAt(e->position()) : -1;
}

void QuarantineSortSelector::mouseReleaseEvent(QMouseEvent* e)
{
    const int option = optionAt(e->position());
    // A click counts only when it is pressed and released over the same option; dragging off the
    // option cancels it.
    const bool same = e->button() == Qt::LeftButton && option >= 0 && option == pressed_;
    pressed_ = -1;
    if (same) emit chosen(orders()[static_cast<size_t>(option)]);
}

void QuarantineSortSelector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), kTrackRadius), SystemColors::opacity(Qt::white, 0.03));
    for (int i = 0; i < static_cast<int>(orders().size()); ++i) {
        const auto order = orders()[static_cast<size_t>(i)];
        const bool current = order == current_;
        const QRectF r = optionRect(i);
        if (current) p.fillPath(Shapes::continuousRoundedRect(r, kOptionRadius), SystemColors::opacity(Qt::white, 0.08));
        p.setFont(optionFont(current));
        p.setPen(current ? ColorPalette::primaryText() : SystemColors::opacity(ColorPalette::subtleText(), 0.6));
        p.drawText(r, Qt::AlignCenter, QuarantineView::rawValue(order));
    }
}
