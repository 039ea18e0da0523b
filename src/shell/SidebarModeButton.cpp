/*
 * Draws and drives one navigation row. Four AnimatedValues carry its transitions: selection_ and
 * hover_ blend the row and tile colours, selectionDot_ scales the trailing selection dot, and
 * activityPresence_ grows or shrinks a child PulsingDot. setSelected, setHovered and
 * setHasActivity ignore repeated values and only start animations. updateTrailing creates the
 * activity dot when it is needed and deletes it once its presence has shrunk to zero. A click is
 * emitted only for a left press followed by a left release inside the row.
 */
#include "shell/SidebarModeButton.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Motion.h"
#include "kit/PulsingDot.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr double kTile = 32;
constexpr double kPadX = 10;

// Linear interpolation: t = 0 gives a, and t = 1 gives b.
double mix(double a, double b, double t) { return a + (b - a) * t; }
QColor withAlpha(const QColor& c, double alpha) { return SystemColors::opacity(c, alpha); }
// The look of a row at a state: the selected values win over the hovered ones.
double pick(double normal, double hovered, double selected, double hoverT, double selectT)
{
    // The hover blend is applied first, and the selection blend is applied to that result. At
    // selectT 1 the hover no longer matters. For example, pick(0.12, 0.2, 0.4, 0.5, 0.5) gives
    // 0.16 after the hover blend, then 0.28.
    return mix(mix(normal, hovered, hoverT), selected, selectT);
}
}  // namespace

SidebarModeButton::SidebarModeButton(AppMode mode, QColor accent, QWidget* parent)
    : QWidget(parent), mode_(mode), accent_(std::move(accent))
{
    // The "mode:" prefix plus the mode's raw value gives each row a distinct object name.
    setObjectName(QStringLiteral("mode:") + mode.rawValue());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(46);
    selection_ = new AnimatedValue(0, this);
    hover_ = new AnimatedValue(0, this);
    selectionDot_ = new AnimatedValue(0, this);
    activityPresence_ = new AnimatedValue(0, this);
    // activityPresence_ is left out of this loop because its changes drive the child dot rather
    // than repainting the row.
    for (AnimatedValue* v : {selection_, hover_, selectionDot_})
        connect(v, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(activityPresence_, &AnimatedValue::changed, this, [this] {
        // activityDot_ is a QPointer and becomes null once the dot is deleted, so later animation
        // steps stop here.
        if (!activityDot_) return;
        activityDot_->setPresence(activityPresence_->value());
        // Gone once it has shrunk away.
        if (activityPresence_->target() == 0 && activityPresence_->value() <= 0.001) delete activityDot_;
    });
}

void SidebarModeButton::setSelected(bool selected)
{
    // Returning early keeps a repeated setAppMode from restarting the spring of a row that is
    // already selected.
    if (selected == selected_) return;
    selected_ = selected;
    selection_->animateTo(selected ? 1 : 0, Motion::spring(0.3, 0.7));
    selectionDot_->animateTo(selected ? 1 : 0, Motion::spring(0.3, 0.7));
    // Selection decides which trailing dot is allowed, so the activity dot is reconsidered here.
    updateTrailing();
    update();
}

void SidebarModeButton::setHovered(bool hovered)
{
    if (hovered == hovered_) return;
    hovered_ = hovered;
    hover_->animateTo(hovered ? 1 : 0, Motion::easeOut(0.15));
    update();
}

void SidebarModeButton::setHasActivity(bool activity)
{
    if (activity == hasActivity_) return;
    hasActivity_ = activity;
    updateTrailing();
}

void SidebarModeButton::updateTrailing()
{
    // Both dots grow from their centre and fade in as they come, and shrink away as they go.
    const bool wantDot = hasActivity_ && !selected_;
    // A new dot starts at the current presence value, which is near 0 after a previous dot was
    // removed, so it grows in.
    if (wantDot && !activityDot_) {
        activityDot_ = new PulsingDot(accent_, this);
        activityDot_->setAttribute(Qt::WA_TransparentForMouseEvents);
        activityDot_->setPresence(activityPresence_->value());
        // This call only places the new dot at the trailing edge, since resizeEvent never reads
        // its argument.
        resizeEvent(nullptr);
        activityDot_->show();
    }
    activityPresence_->animateTo(wantDot ? 1 : 0, Motion::spring(0.3, 0.7));
    // This removes the dot at once when it is no longer wanted and its presence already sits at
    // zero.
    if (!wantDot && activityDot_ && activityPresence_->value() <= 0.001) delete activityDot_;
}

void SidebarModeButton::resizeEvent(QResizeEvent*)
{
    // The dot's right edge sits kPadX from the row's right edge, centred vertically. For example,
    // in a 196 px row its x is 186 − kSize.
    if (activityDot_)
        activityDot_->move(width() - static_cast<int>(kPadX) - PulsingDot::kSize,
                           (height() - PulsingDot::kSize) / 2);
}

void SidebarModeButton::enterEvent(QEnterEvent*)
{
    setHovered(true);
    emit hoverChanged(mode_, true);
}

void SidebarModeButton::leaveEvent(QEvent*)
{
    setHovered(false);
    emit hoverChanged(mode_, false);
}

void SidebarModeButton::mousePressEvent(QMouseEvent* e)
{
    // Only a left press arms a click; every release clears pressed_ again.
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

void SidebarModeButton::mouseReleaseEvent(QMouseEvent* e)
{
    // A release outside the row cancels the click, so dragging off a pressed row does not choose
    // it.
    const bool inside = rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton && pressed_ && inside) emit clicked(mode_);
    pressed_ = false;
}

void SidebarModeButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = selection_->value();
    const double h = hover_->value();

    // Row background: clear, white 4 % on hover, accent 8 % when selected.
    const QRectF row = QRectF(rect());
    // This white layer depends on hover alone, rising from 0 to 4 %.
    QColor background = withAlpha(Qt::white, pick(0, 0.04, 0, h, 0));
    if (s > 0) {
        const QColor sel = withAlpha(accent_, 0.08);
        // Every channel, alpha included, moves toward 8 % accent by s. At s = 1 the hover white is
        // fully replaced.
        background = QColor::fromRgbF(mix(background.redF(), sel.redF(), s), mix(background.greenF(), sel.greenF(), s),
                                      mix(background.blueF(), sel.blueF(), s),
                                      mix(background.alphaF(), sel.alphaF(), s));
    }
    // A fully transparent background is not painted at all.
    if (background.alphaF() > 0.001) p.fillPath(Shapes::continuousRoundedRect(row, 10), background);

    // Icon tile.
    const QRectF tile(kPadX, (height() - kTile) / 2.0, kTile, kTile);
    const QPainterPath tilePath = Shapes::continuousRoundedRect(tile, 8);
    // The shadow and the outline fade in with selection, up to 30 % accent.
    if (s > 0.001) ShadowPainter::drawShadow(p, tilePath, withAlpha(accent_, 0.3 * s), 6);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, withAlpha(accent_, pick(0.12, 0.2, 0.4, h, s)));
    gradient.setColorAt(1, withAlpha(accent_, pick(0.05, 0.1, 0.2, h, s)));
    p.fillPath(tilePath, gradient);
    if (s > 0.001) {
        p.setPen(QPen(withAlpha(accent_, 0.3 * s), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(tile, 1), 8));
    }
    // The icon's opacity is 0.5 normally, 0.8 when hovered and 1 when selected, blended by the two
    // animations.
    Symbols::paint(p, tile.center(), mode_.iconName(), 14, withAlpha(accent_, pick(0.5, 0.8, 1.0, h, s)));

    // Title.
    const double titleX = tile.right() + 10;
    // The font weight and the title colour switch at once on the boolean states; they are not
    // animated.
    QFont font = AppFonts::font(13, selected_ ? QFont::DemiBold : QFont::Medium);
    p.setFont(font);
    const QColor titleColor = selected_ ? ColorPalette::primaryText()
                              : hovered_ ? withAlpha(ColorPalette::primaryText(), 0.8)
                                         : ColorPalette::secondaryText();
    p.setPen(titleColor);
    // The title leaves kPadX plus 14 px at the right for the trailing dots.
    p.drawText(QRectF(titleX, 0, width() - titleX - kPadX - 14, height()), Qt::AlignVCenter | Qt::AlignLeft,
               mode_.rawValue());

    // Selection dot with its glow, growing from the centre as it appears.
    const double dot = selectionDot_->value();
    if (dot > 0.001) {
        // The diameter is 6 px times the animated value, which may reach 7.2 px if the value
        // passes 1. The opacity is capped at 1 separately.
        const double d = 6 * std::clamp(dot, 0.0, 1.2);
        // The centre lies 3 px inside the kPadX margin, so a 6 px dot ends exactly at the padding.
        const QPointF c(width() - kPadX - 3, height() / 2.0);
        QPainterPath circle;
        circle.addEllipse(c, d / 2, d / 2);
        const double alpha = std::clamp(dot, 0.0, 1.0);
        ShadowPainter::drawShadow(p, circle, withAlpha(accent_, 0.6 * alpha), 4);
        p.fillPath(circle, withAlpha(accent_, alpha));
    }
}
