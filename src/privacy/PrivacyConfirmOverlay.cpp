#include "privacy/PrivacyConfirmOverlay.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr double kPad = 24, kSpacing = 16, kIconSize = 30, kButtonGap = 8, kButtonPadV = 10, kRadius = 16;
constexpr double kPressedOpacity = 0.7;
QFont titleFont() { return AppFonts::font(16, QFont::Bold); }
QFont messageFont() { return AppFonts::font(12); }
QFont confirmFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont cancelFont() { return AppFonts::font(12, QFont::Medium); }
double buttonHeight(const QFont& font) { return 2 * kButtonPadV + QFontMetricsF(font).height(); }
}  // namespace

QString PrivacyConfirmOverlay::title(int count) { return QStringLiteral("Remove %1 Privacy Traces?").arg(count); }

PrivacyConfirmOverlay::PrivacyConfirmOverlay(int count, std::function<void()> onConfirm, std::function<void()> onCancel,
                                             QWidget* parent)
    : QWidget(parent), title_(title(count)), onConfirm_(std::move(onConfirm)), onCancel_(std::move(onCancel))
{
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

bool PrivacyConfirmOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

double PrivacyConfirmOverlay::messageHeight() const
{
    TextBlock measure(kMessage, messageFont(), Qt::white);
    return measure.heightForWidth(static_cast<int>(kCardWidth - 2 * kPad));
}

QRectF PrivacyConfirmOverlay::cardRect() const
{
    const double h = kPad + Symbols::size(kIconSize).height() + kSpacing + QFontMetricsF(titleFont()).height() + kSpacing +
                     messageHeight() + kSpacing + buttonHeight(confirmFont()) + kButtonGap + buttonHeight(cancelFont()) + kPad;
    return {(width() - kCardWidth) / 2, (height() - h) / 2, kCardWidth, h};
}

QRectF PrivacyConfirmOverlay::cancelRect() const
{
    const QRectF card = cardRect();
    const double h = buttonHeight(cancelFont());
    return {card.left() + kPad, card.bottom() - kPad - h, card.width() - 2 * kPad, h};
}

QRectF PrivacyConfirmOverlay::confirmRect() const
{
    const QRectF cancel = cancelRect();
    const double h = buttonHeight(confirmFont());
    return {cancel.left(), cancel.top() - kButtonGap - h, cancel.width(), h};
}

PrivacyConfirmOverlay::Target PrivacyConfirmOverlay::targetAt(const QPointF& pos) const
{
    if (confirmRect().contains(pos)) return Target::confirm;
    if (cancelRect().contains(pos)) return Target::cancel;
    if (cardRect().contains(pos)) return Target::card;
    return rect().contains(pos.toPoint()) ? Target::backdrop : Target::none;
}

void PrivacyConfirmOverlay::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton ? targetAt(e->position()) : Target::none;
    update();
}

void PrivacyConfirmOverlay::mouseReleaseEvent(QMouseEvent* e)
{
    const Target target = targetAt(e->position());
    const bool same = e->button() == Qt::LeftButton && target == pressed_;
    pressed_ = Target::none;
    update();
    if (!same) return;
    // The callbacks may delete this overlay: nothing touches it after them.
    if (target == Target::confirm) onConfirm_();
    else if (target == Target::cancel || target == Target::backdrop) onCancel_();
}

void PrivacyConfirmOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), SystemColors::opacity(Qt::black, 0.6));

    const QRectF card = cardRect();
    const QPainterPath shape = Shapes::continuousRoundedRect(card, kRadius);
    ShadowPainter::drawShadow(p, shape, SystemColors::opacity(Qt::black, 0.5), 20);
    p.fillPath(shape, QColor::fromRgbF(0.1f, 0.1f, 0.16f));
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.08), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(card, 1), kRadius - 0.5));

    const QSizeF icon = Symbols::size(kIconSize);
    double y = card.top() + kPad;
    Symbols::paint(p, QPointF(card.center().x(), y + icon.height() / 2), QStringLiteral("lock.shield.fill"), kIconSize,
                   SystemColors::pink());
    y += icon.height() + kSpacing;
    const double titleH = QFontMetricsF(titleFont()).height();
    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(card.left() + kPad, y, card.width() - 2 * kPad, titleH), Qt::AlignCenter | Qt::TextSingleLine, title_);
    y += titleH + kSpacing;

    TextBlock message(kMessage, messageFont(), ColorPalette::subtleText());
    message.setCentered(true);
    p.setFont(messageFont());
    p.setPen(ColorPalette::subtleText());
    const QFontMetricsF fm(messageFont());
    for (const QString& line : message.lines(card.width() - 2 * kPad)) {
        p.drawText(QPointF(card.center().x() - fm.horizontalAdvance(line) / 2, y + fm.ascent()), line);
        y += fm.height();
    }

    const struct {
        QRectF rect;
        const QString& label;
        QFont font;
        QColor text, fill;
        Target target;
    } buttons[] = {
        {confirmRect(), kConfirmLabel, confirmFont(), Qt::white, SystemColors::opacity(SystemColors::pink(), 0.8), Target::confirm},
        {cancelRect(), kCancelLabel, cancelFont(), ColorPalette::secondaryText(), SystemColors::opacity(Qt::white, 0.06),
         Target::cancel},
    };
    for (const auto& b : buttons) {
        p.save();
        if (pressed_ == b.target) p.setOpacity(kPressedOpacity);
        p.fillPath(Shapes::continuousRoundedRect(b.rect, 8), b.fill);
        p.setFont(b.font);
        p.setPen(b.text);
        p.drawText(b.rect, Qt::AlignCenter | Qt::TextSingleLine, b.label);
        p.restore();
    }
}
