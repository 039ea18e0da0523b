#include "kit/HoverPillButtonStyle.h"

#include "kit/AnimatedValue.h"

#include <QAbstractButton>
#include <QEvent>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

HoverPillButtonStyle::HoverPillButtonStyle(QAbstractButton* button, std::function<void(QPainter&)> paintLabel)
    : QGraphicsEffect(button), button_(button), paintLabel_(std::move(paintLabel)),
      scale_(new AnimatedValue(1.0, this)), brightness_(new AnimatedValue(0.0, this))
{
    for (AnimatedValue* v : {scale_, brightness_}) connect(v, &AnimatedValue::changed, this, [this] { update(); });
    connect(button, &QAbstractButton::pressed, this, &HoverPillButtonStyle::syncPressed);
    connect(button, &QAbstractButton::released, this, &HoverPillButtonStyle::syncPressed);
    button->installEventFilter(this);
    button->setGraphicsEffect(this);
}

HoverPillButtonStyle::~HoverPillButtonStyle()
{
    if (button_) button_->removeEventFilter(this);
}

double HoverPillButtonStyle::scale() const { return scale_->value(); }
double HoverPillButtonStyle::brightness() const { return brightness_->value(); }

double HoverPillButtonStyle::scaleFor(bool pressed, bool hovered)
{
    if (pressed) return kPressedScale;
    return hovered ? kHoveredScale : 1.0;
}

QRectF HoverPillButtonStyle::boundingRectFor(const QRectF& rect) const
{
    // Where `rect` of the button is drawn: at the scale last drawn (so a change of scale repaints
    // what that frame covered), at the scale now and at the one it travels to. Only a rect that
    // reaches the button's edge spills past it, by the label's own overflow: a repaint inside the
    // button at rest stays the size it was asked for.
    if (!button_) return rect;
    const QRectF whole(button_->rect());
    const QPointF c = whole.center();
    auto scaled = [&](double s) { return QRectF(c + (rect.topLeft() - c) * s, c + (rect.bottomRight() - c) * s); };
    const double now = scale_->value(), target = scale_->target();
    QRectF r = rect.united(scaled(drawnScale_)).united(scaled(now)).united(scaled(target));
    const double spill = overflow_ * std::max({1.0, drawnScale_, now, target});
    if (spill > 0) {
        if (rect.left() <= whole.left()) r.setLeft(r.left() - spill);
        if (rect.top() <= whole.top()) r.setTop(r.top() - spill);
        if (rect.right() >= whole.right()) r.setRight(r.right() + spill);
        if (rect.bottom() >= whole.bottom()) r.setBottom(r.bottom() + spill);
    }
    // Antialiased edges of a scaled label reach into the next pixel.
    return r.adjusted(-1, -1, 1, 1);
}

void HoverPillButtonStyle::setLabelOverflow(double overflow)
{
    overflow_ = std::max(0.0, overflow);
    updateBoundingRect();
}

void HoverPillButtonStyle::setHovered(bool hovered)
{
    if (hovered == hovered_) return;
    hovered_ = hovered;
    brightness_->animateTo(hovered ? kHoveredBrightness : 0.0, hoverMotion());
    retarget(hoverMotion());
}

void HoverPillButtonStyle::syncPressed()
{
    const auto* button = qobject_cast<QAbstractButton*>(button_.data());
    const bool pressed = button && button->isDown();
    if (pressed == pressed_) return;
    pressed_ = pressed;
    retarget(pressMotion());
}

void HoverPillButtonStyle::retarget(const Motion& motion) { scale_->animateTo(scaleFor(pressed_, hovered_), motion); }

bool HoverPillButtonStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == button_) {
        switch (event->type()) {
        case QEvent::Enter: setHovered(true); break;
        case QEvent::Leave:
        case QEvent::Hide: setHovered(false); break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            // The button decides whether a drag still holds it down once it has seen the event.
            QTimer::singleShot(0, this, &HoverPillButtonStyle::syncPressed);
            break;
        default: break;
        }
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

void HoverPillButtonStyle::brighten(QImage& image, double amount)
{
    if (amount <= 0) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int add = static_cast<int>(std::lround(std::min(amount, 1.0) * 255.0));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (a == 0) continue;
            const int lift = (add * a + 127) / 255;
            line[x] = qRgba(std::min(a, qRed(p) + lift), std::min(a, qGreen(p) + lift), std::min(a, qBlue(p) + lift), a);
        }
    }
}

void HoverPillButtonStyle::draw(QPainter* painter)
{
    if (!button_ || !paintLabel_) return;
    const QRectF r(button_->rect());
    const double s = scale_->value();
    drawnScale_ = s;
    QTransform about;
    about.translate(r.center().x(), r.center().y());
    about.scale(s, s);
    about.translate(-r.center().x(), -r.center().y());

    const double light = brightness_->value();
    if (light <= 0.0) {
        painter->save();
        painter->setTransform(about, true);
        paintLabel_(*painter);
        painter->restore();
        return;
    }
    // Brightening works on pixels: the label is drawn into a layer at the device's pixel ratio.
    const QRectF bounds = boundingRectFor(r);
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage layer((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.translate(-bounds.topLeft());
        p.setTransform(about, true);
        paintLabel_(p);
    }
    brighten(layer, light);
    painter->drawImage(bounds.topLeft(), layer);
}
