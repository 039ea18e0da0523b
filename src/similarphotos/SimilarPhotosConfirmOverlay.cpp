/*
 * Draws a modal confirmation over its parent and turns left clicks into one of two callbacks. The
 * card's height is summed from fixed paddings, the symbol, one title line, the word-wrapped
 * message and two buttons. cardRect, cancelRect and confirmRect all derive from that one sum, so
 * painting and hit-testing agree on where things are. Cancel sits at the card's bottom, and
 * confirm sits one button height plus kButtonSpacing above it. A click acts only when press and
 * release land on the same target. presence_ fades the backdrop, card and buttons in together
 * through the painter's opacity.
 */
#include "similarphotos/SimilarPhotosConfirmOverlay.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineService.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPad = 24, kSpacing = 16, kRadius = 16, kSymbolSize = 30, kButtonSpacing = 8, kButtonPadV = 10, kButtonRadius = 8;
QFont titleFont() { return AppFonts::font(16, QFont::Bold); }
QFont messageFont() { return AppFonts::font(12); }
QFont confirmFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont cancelFont() { return AppFonts::font(12, QFont::Medium); }
QColor cardFill() { return QColor::fromRgbF(0.10f, 0.10f, 0.16f); }
// The width shared by the title, the message and both buttons: 320 - 2 * 24 = 272.
double textWidth() { return SimilarPhotosConfirmOverlay::kCardWidth - 2 * kPad; }
}  // namespace

SimilarPhotosConfirmOverlay::SimilarPhotosConfirmOverlay(qsizetype count, std::function<void()> onConfirm,
                                                         std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), count_(count), presence_(new AnimatedValue(0, this)), onConfirm_(std::move(onConfirm)),
      onCancel_(std::move(onCancel))
{
    // Each step of the fade schedules a repaint; qOverload picks the no-argument update because
    // QWidget::update is overloaded.
    connect(presence_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    presence_->animateTo(1, Motion::easeOut(0.2));
    // With a parent, the overlay covers all of it and follows its later resizes through
    // eventFilter; without one, no geometry is set and no filter is installed.
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

bool SimilarPhotosConfirmOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Only the parent's resizes are acted on, and every event is still passed on, so the parent
    // handles its own resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

QString SimilarPhotosConfirmOverlay::message() const { return kMessageFormat.arg(QuarantineService::purgePeriodDays()); }

double SimilarPhotosConfirmOverlay::messageHeight() const
{
    // The 1000-high box only bounds the measurement; the flags must match the ones paintEvent
    // draws the message with, or the reserved height and the drawn text would differ.
    return QFontMetricsF(messageFont()).boundingRect(QRectF(0, 0, textWidth(), 1000), Qt::AlignHCenter | Qt::TextWordWrap, message()).height();
}

// Both buttons get this height, although the cancel label is drawn in a different weight.
double SimilarPhotosConfirmOverlay::buttonHeight() const { return kButtonPadV + QFontMetricsF(confirmFont()).height() + kButtonPadV; }

QRectF SimilarPhotosConfirmOverlay::cardRect() const
{
    // Example: 24 + symbol + 16 + title line + 16 + message + 16 + button + 8 + button + 24; the
    // card is then centred both ways in the overlay.
    const double h = kPad + Symbols::size(kSymbolSize).height() + kSpacing + QFontMetricsF(titleFont()).height() + kSpacing +
                     messageHeight() + kSpacing + buttonHeight() + kButtonSpacing + buttonHeight() + kPad;
    return {(width() - kCardWidth) / 2, (height() - h) / 2, kCardWidth, h};
}

QRectF SimilarPhotosConfirmOverlay::cancelRect() const
{
    const QRectF card = cardRect();
    // The cancel button's bottom edge sits kPad above the card's bottom, spanning the same width
    // as the text.
    return {card.left() + kPad, card.bottom() - kPad - buttonHeight(), textWidth(), buttonHeight()};
}

QRectF SimilarPhotosConfirmOverlay::confirmRect() const { return cancelRect().translated(0, -buttonHeight() - kButtonSpacing); }

SimilarPhotosConfirmOverlay::Target SimilarPhotosConfirmOverlay::targetAt(const QPointF& pos) const
{
    // The buttons are tested before the card because they lie inside it; a click elsewhere on the
    // card yields Target::card, which no callback follows, so it does not dismiss.
    if (confirmRect().contains(pos)) return Target::confirm;
    if (cancelRect().contains(pos)) return Target::cancel;
    if (cardRect().contains(pos)) return Target::card;
    // Anything outside the card but inside the overlay counts as backdrop, which mouseReleaseEvent
    // treats like Cancel.
    return rect().contains(pos.toPoint()) ? Target::backdrop : Target::none;
}

void SimilarPhotosConfirmOverlay::mousePressEvent(QMouseEvent* e)
{
    // The remembered target also drives the dimmed look of a pressed button in paintEvent; a press
    // with another button remembers nothing.
    pressed_ = e->button() == Qt::LeftButton ? targetAt(e->position()) : Target::none;
    update();
}

void SimilarPhotosConfirmOverlay::mouseReleaseEvent(QMouseEvent* e)
{
    const Target target = e->button() == Qt::LeftButton ? targetAt(e->position()) : Target::none;
    // Pressing on one target and releasing on another does nothing, so dragging off a button
    // abandons the click.
    const bool same = target == pressed_;
    // The press state is cleared and a repaint scheduled before any callback runs.
    pressed_ = Target::none;
    update();
    if (!same) return;
    // The callbacks may delete this overlay: nothing touches it after them.
    if (target == Target::confirm) onConfirm_();
    else if (target == Target::cancel || target == Target::backdrop) onCancel_();
}

void SimilarPhotosConfirmOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted afterwards, so backdrop, card and buttons fade as
    // one.
    p.setOpacity(std::clamp(presence_->value(), 0.0, 1.0));
    p.fillRect(rect(), SystemColors::opacity(Qt::black, 0.6));

    const QRectF card = cardRect();
    const QPainterPath shape = Shapes::continuousRoundedRect(card, kRadius);
    ShadowPainter::drawShadow(p, shape, SystemColors::opacity(Qt::black, 0.5), 20);
    p.fillPath(shape, cardFill());
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.08), 1));
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(card, 1), kRadius - 0.5));

    // y walks down the card with the same parts and gaps that cardRect summed, so each part lands
    // in the space reserved for it.
    double y = card.top() + kPad;
    const double symbolH = Symbols::size(kSymbolSize).height();
    Symbols::paint(p, QPointF(card.center().x(), y + symbolH / 2), kSymbol, kSymbolSize, SystemColors::pink());
    y += symbolH + kSpacing;
    const double titleH = QFontMetricsF(titleFont()).height();
    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(card.left() + kPad, y, textWidth(), titleH), Qt::AlignCenter | Qt::TextSingleLine, title());
    y += titleH + kSpacing;
    p.setFont(messageFont());
    p.setPen(ColorPalette::subtleText());
    p.drawText(QRectF(card.left() + kPad, y, textWidth(), messageHeight()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, message());

    // The two buttons are described in a table so one loop paints both; each label refers to a
    // static string that outlives the array.
    const struct {
        QRectF rect;
        const QString& label;
        QFont font;
        QColor text, fill;
        Target target;
    } buttons[] = {
        {confirmRect(), kConfirmLabel, confirmFont(), Qt::white, SystemColors::opacity(SystemColors::pink(), 0.8), Target::confirm},
        {cancelRect(), kCancelLabel, cancelFont(), ColorPalette::secondaryText(), SystemColors::opacity(Qt::white, 0.06), Target::cancel},
    };
    for (const auto& b : buttons) {
        // save and restore keep the pressed button's reduced opacity from reaching the other
        // button.
        p.save();
        if (pressed_ == b.target) p.setOpacity(0.7);
        p.fillPath(Shapes::continuousRoundedRect(b.rect, kButtonRadius), b.fill);
        p.setFont(b.font);
        p.setPen(b.text);
        p.drawText(b.rect, Qt::AlignCenter | Qt::TextSingleLine, b.label);
        p.restore();
    }
}
