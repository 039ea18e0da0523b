/*
 * Paints a capsule track and splits its width equally into one pill per option. Whether a pill is
 * selected is recomputed on every call by comparing its value with the binding's getter, so the
 * widget keeps no selection of its own. Fill, stroke, text colour and font all follow from
 * isSelected. Labels shrink toward 85 % and are elided past that. A left press records the pill
 * under the pointer, and a left release on that same pill writes its value through the binding's
 * setter.
 */
#include "kit/SegmentedPills.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kTrackPad = 3, kSpacing = 3, kPadH = 12, kPadV = 6, kMinScale = 0.85;
QFont baseFont(bool selected) { return AppFonts::font(11, selected ? QFont::DemiBold : QFont::Medium); }
}  // namespace

SegmentedPills::SegmentedPills(QList<Option> options, Binding selection, const QColor& accent, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)), accent_(accent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool SegmentedPills::isSelected(int index) const
{
    // An index out of range, or a binding with no getter, counts as not selected; the test itself
    // uses QVariant equality.
    if (index < 0 || index >= options_.size() || !selection_.get) return false;
    return options_[index].value == selection_.get();
}

QSize SegmentedPills::sizeHint() const
{
    double w = 2 * kTrackPad;
    for (int i = 0; i < options_.size(); ++i)
        w += QFontMetricsF(baseFont(true)).horizontalAdvance(options_[i].label) + 2 * kPadH + (i ? kSpacing : 0);
    const double h = 2 * kTrackPad + (options_.isEmpty() ? 0 : 2 * kPadV + QFontMetricsF(baseFont(true)).height());
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize SegmentedPills::minimumSizeHint() const
{
    // The minimum leaves only each pill's padding, with no room for text; labels are then shrunk
    // and elided.
    return {static_cast<int>(2 * kTrackPad + options_.size() * 2 * kPadH), sizeHint().height()};
}

QRectF SegmentedPills::pillRect(int index) const
{
    // The pills share the width offered equally.
    const int n = static_cast<int>(options_.size());
    if (index < 0 || index >= n) return {};
    // Example: width 300 with three options gives inner = 300 − 6 − 6 = 288, so each pill is 96
    // wide and the second starts at 3 + 99 = 102.
    const double inner = width() - 2 * kTrackPad - kSpacing * (n - 1);
    const double each = std::max(0.0, inner / n);
    return {kTrackPad + index * (each + kSpacing), kTrackPad, each, height() - 2 * kTrackPad};
}

QFont SegmentedPills::labelFont(int index) const
{
    QFont font = baseFont(isSelected(index));
    const double room = pillRect(index).width() - 2 * kPadH;
    const double natural = QFontMetricsF(font).horizontalAdvance(options_[index].label);
    if (natural > room && natural > 0) {
        // With an 11-pixel font, 60 of room and a natural width of 80, the scale 0.75 is raised to
        // 0.85 and floor(9.35) = 9; the next step then lifts that to ceil(9.35) = 10.
        const double scale = std::max(kMinScale, room / natural);
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
        if (font.pixelSize() < 11 * kMinScale) font.setPixelSize(static_cast<int>(std::ceil(11 * kMinScale)));
    }
    return font;
}

QColor SegmentedPills::pillFill(int index) const
{
    return isSelected(index) ? SystemColors::opacity(accent_, 0.28) : QColor(Qt::transparent);
}

QColor SegmentedPills::pillStroke(int index) const
{
    return isSelected(index) ? SystemColors::opacity(accent_, 0.5) : QColor(Qt::transparent);
}

QColor SegmentedPills::textColor(int index) const
{
    return isSelected(index) ? accent_ : ColorPalette::subtleText();
}

void SegmentedPills::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    p.fillPath(Shapes::capsule(track), SystemColors::opacity(Qt::white, 0.05));
    for (int i = 0; i < options_.size(); ++i) {
        const QRectF r = pillRect(i);
        p.fillPath(Shapes::capsule(r), pillFill(i));
        // Unselected pills have a clear stroke, so drawing their outline is skipped.
        if (pillStroke(i).alpha() > 0) {
            p.setPen(QPen(pillStroke(i), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Shapes::capsule(Shapes::strokeRect(r, 1)));
        }
        const QFont font = labelFont(i);
        const QFontMetricsF fm(font);
        const QRectF text = r.adjusted(kPadH, 0, -kPadH, 0);
        p.setFont(font);
        p.setPen(textColor(i));
        // Text that still overflows at the smallest size is cut with an ellipsis.
        p.drawText(text, Qt::AlignCenter, fm.elidedText(options_[i].label, Qt::ElideRight, text.width()));
    }
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.06), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::capsule(Shapes::strokeRect(track, 1)));
}

int SegmentedPills::pillAt(const QPointF& pos) const
{
    for (int i = 0; i < options_.size(); ++i)
        if (Shapes::capsule(pillRect(i)).contains(pos)) return i;
    return -1;
}

void SegmentedPills::mousePressEvent(QMouseEvent* event)
{
    // Any other button clears the record, so its release cannot select anything.
    pressed_ = event->button() == Qt::LeftButton ? pillAt(event->position()) : -1;
}

void SegmentedPills::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = pillAt(event->position());
    // Pressing on one pill and releasing on another, or outside all pills, selects nothing.
    if (event->button() == Qt::LeftButton && index >= 0 && index == pressed_ && selection_.set) {
        // Writes even when the pill is already selected.
        selection_.set(options_[index].value);
        // The repaint shows the new tint; the widget has no other notice that the bound value
        // changed.
        update();
    }
    pressed_ = -1;
}
