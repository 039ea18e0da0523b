/*
 * Lays a toast over its parent widget that ignores the mouse, tracks the parent's size and stays
 * above children added later, all through an event filter. setMessage shows each new present
 * message by springing presence to 1 and scheduling a hide on Clock::shared after kHideDelay. Any
 * earlier hide is cancelled first, so the latest message gets the full delay. Painting reads
 * drawnText_ rather than visibleMessage_, so the text stays drawn while presence fades back to 0,
 * and it is cleared only once that fade ends with no message visible.
 */
#include "kit/ResultToastModifier.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// Padding, the symbol-to-text gap and the symbol size; toastRect and paintEvent use the same
// values.
constexpr double kPadH = 16, kPadV = 10, kSpacing = 8, kSymbolSize = 13;
QFont textFont() { return AppFonts::font(12, QFont::Medium); }
QColor background() { return QColor::fromRgbF(0.1f, 0.1f, 0.15f); }
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
double oneLineHeight()
{
    // Height of a one-line toast: vertical padding around the taller of the symbol and one text
    // line.
    return kPadV + std::max(Symbols::size(kSymbolSize).height(), QFontMetricsF(textFont()).height()) + kPadV;
}
// A capsule while the message fits on one line; taller, the same corners on a rounded box.
QPainterPath outline(const QRectF& r)
{
    const double line = oneLineHeight();
    // The 0.5 slack absorbs rounding in the measured text height, so a one-line toast still gets
    // the capsule; a taller toast keeps a corner radius of half a line.
    return r.height() <= line + 0.5 ? Shapes::capsule(r) : Shapes::continuousRoundedRect(r, line / 2.0);
}
}  // namespace

ResultToastModifier::ResultToastModifier(QWidget* content, std::optional<QString> message, const QString& icon,
                                         const QColor& tint)
    : QWidget(content), message_(std::move(message)), icon_(icon), tint_(tint), presence_(new AnimatedValue(0.0, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(content->rect());
    // Filtering the content's events lets the overlay follow resizes and raise itself above
    // children added later.
    content->installEventFilter(this);
    connect(presence_, &AnimatedValue::changed, this, [this] {
        // When the hide fade reaches 0 with no visible message, the text is dropped and paintEvent
        // skips all drawing; a new message arriving mid-fade keeps it.
        if (presence_->value() <= 0.0 && !visibleMessage_) drawnText_.clear();
        update();
    });
    raise();
}

bool ResultToastModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded) raise();
    }
    return QWidget::eventFilter(watched, event);
}

void ResultToastModifier::setMessage(const std::optional<QString>& message, const QString& icon, const QColor& tint)
{
    // Icon and tint change only for a present message that differs from the current one; unchanged
    // or absent messages go to the one-argument overload.
    if (message == message_ || !message) return setMessage(message);
    icon_ = icon;
    tint_ = tint;
    setMessage(message);
}

void ResultToastModifier::setMessage(const std::optional<QString>& message)
{
    // Equal optionals, including two absent ones, change nothing.
    if (message == message_) return;
    message_ = message;
    // An absent message leaves a shown toast to its own timer.
    if (!message) return;
    // Cancelling the pending hide restarts the countdown from the latest message.
    hideTask_.cancel();
    visibleMessage_ = message;
    drawnText_ = *message;
    presence_->animateTo(1.0, Motion::spring(0.4, 0.8));
    hideTask_ = Clock::shared().schedule(kHideDelay, this, [this] {
        visibleMessage_.reset();
        presence_->animateTo(0.0, Motion::easeOut(0.4));
    });
    update();
}

QRectF ResultToastModifier::toastRect() const
{
    const QFontMetricsF fm(textFont());
    const QSizeF symbol = Symbols::size(kSymbolSize);
    const double chrome = kPadH + symbol.width() + kSpacing + kPadH;
    // The text gets the width left after the side margins and chrome, never less than 1. With a
    // 13-wide symbol, chrome is 16+13+8+16 = 53, so a width of 400 leaves 400-40-53 = 307.
    const double room = std::max(1.0, width() - 2 * kSideMargin - chrome);
    const QSizeF text = fm.boundingRect(QRectF(0, 0, room, 1e6), kTextFlags, drawnText_).size();
    const double w = chrome + std::ceil(text.width());
    const double h = kPadV + std::max(symbol.height(), std::ceil(text.height())) + kPadV;
    // Centred horizontally, with its bottom kBottomPadding above the overlay's bottom edge.
    return {(width() - w) / 2.0, height() - kBottomPadding - h, w, h};
}

void ResultToastModifier::paintEvent(QPaintEvent*)
{
    const double shown = presence_->value();
    if (drawnText_.isEmpty() || shown <= 0.0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves in from (and out to) the bottom edge while fading.
    const QRectF full = toastRect();
    // travel is the distance from the toast's top to the bottom edge, so at 0 the toast sits just
    // below the widget and slides up as presence rises.
    const double travel = height() - full.top();
    const QRectF r = full.translated(0, (1.0 - shown) * travel);
    p.setOpacity(std::clamp(shown, 0.0, 1.0));

    const QPainterPath shape = outline(r);
    ShadowPainter::drawShadow(p, shape, SystemColors::opacity(Qt::black, 0.4), 12, {0, 4});
    p.fillPath(shape, background());
    p.setPen(QPen(SystemColors::opacity(tint_, 0.3), 1));
    p.setBrush(Qt::NoBrush);
    // The 1-point border follows the stroke-adjusted rect, with its outline chosen for that rect's
    // height.
    p.drawPath(outline(Shapes::strokeRect(r, 1)));

    const double symbol = Symbols::size(kSymbolSize).width();
    Symbols::paint(p, {r.left() + kPadH + symbol / 2.0, r.center().y()}, icon_, kSymbolSize, tint_);
    p.setFont(textFont());
    p.setPen(ColorPalette::primaryText());
    const double textLeft = r.left() + kPadH + symbol + kSpacing;
    // The text box starts right of the symbol inside the padding and wraps with the same flags
    // toastRect measured with.
    p.drawText(QRectF(textLeft, r.top() + kPadV, r.right() - kPadH - textLeft, r.height() - 2 * kPadV), kTextFlags,
               drawnText_);
}
