/*
 * Lays out a centred column: a glowing emblem with a gradient symbol, a title, a wrapped message,
 * a gradient scan button, and a label over a line of folders. contentHeight sums the same pieces
 * paintEvent draws, and the column starts at half the leftover height. buttonRect, paintEvent and
 * contentHeight must therefore agree on order and sizes. The button is not a child widget: the
 * mouse handlers hit-test buttonRect and run onScan only when a left press and its release both
 * fall inside it.
 */
#include "kit/ScanPromptPanel.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/WrappedText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <utility>

namespace D = Painting;

namespace {
// Message line gap, symbol-to-label gap in the button, button symbol size, and gap between the
// folders label and the folder list.
constexpr double kMessageLineSpacing = 4, kButtonSpacing = 8, kButtonSymbol = 14, kFoldersSpacing = 4;
// Wide enough for any of the screens' two-line messages; they break only where the text does.
constexpr double kMessageWidth = 600;
QFont titleFont() { return AppFonts::font(20, QFont::DemiBold); }
QFont messageFont() { return AppFonts::font(13); }
QFont buttonFont() { return AppFonts::font(14, QFont::DemiBold); }
QFont foldersLabelFont() { return AppFonts::font(10, QFont::Medium); }
QFont foldersFont() { return AppFonts::font(10); }
}  // namespace

ScanPromptPanel::ScanPromptPanel(const Look& look, const QString& title, const QString& message, const QString& buttonLabel,
                                 std::function<void()> onScan, QWidget* parent)
    : QWidget(parent), look_(look), title_(title), message_(message), buttonLabel_(buttonLabel), onScan_(std::move(onScan))
{
}

void ScanPromptPanel::setMessage(const QString& message)
{
    // Only a change repaints; the message height, and with it the button position, is worked out
    // again on the next paint.
    if (message == message_) return;
    message_ = message;
    update();
}

double ScanPromptPanel::messageHeight() const
{
    // The message wraps to kMessageWidth, or to the panel width when that is narrower, so a narrow
    // panel makes the message taller.
    return WrappedText::size(message_, messageFont(), std::min<double>(kMessageWidth, width()), kMessageLineSpacing).height();
}

QSizeF ScanPromptPanel::buttonSize() const
{
    // Width is padding, symbol, gap, label and padding; height is vertical padding around the
    // taller of the symbol and one label line.
    const double content = Symbols::size(kButtonSymbol).width() + kButtonSpacing + D::textWidth(buttonFont(), buttonLabel_);
    return {kButtonPadH + content + kButtonPadH,
            kButtonPadV + std::max(Symbols::size(kButtonSymbol).height(), D::lineHeight(buttonFont())) + kButtonPadV};
}

double ScanPromptPanel::contentHeight() const
{
    // Adds up emblem, title, message, button and both folder lines with their gaps, in the same
    // order paintEvent advances y.
    return kEmblem + kSpacing + D::lineHeight(titleFont()) + kSpacing + messageHeight() + kSpacing + buttonSize().height() +
           kSpacing + kFoldersGap + D::lineHeight(foldersLabelFont()) + kFoldersSpacing + D::lineHeight(foldersFont());
}

QRectF ScanPromptPanel::buttonRect() const
{
    // Starts where paintEvent starts its column, e.g. height 500 and content 380 put the top at
    // 60, then adds emblem, title and message with their gaps.
    const double top = (height() - contentHeight()) / 2 + kEmblem + kSpacing + D::lineHeight(titleFont()) + kSpacing +
                       messageHeight() + kSpacing;
    const QSizeF size = buttonSize();
    return {(width() - size.width()) / 2, top, size.width(), size.height()};
}

// Width is the message width; height is the summed content rounded up.
QSize ScanPromptPanel::sizeHint() const { return {static_cast<int>(kMessageWidth), static_cast<int>(std::ceil(contentHeight()))}; }

void ScanPromptPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double y = (height() - contentHeight()) / 2;

    const QPointF center(width() / 2.0, y + kEmblem / 2);
    // The glow fades from look_.glow at the centre to transparent at the emblem's edge.
    QRadialGradient glow(center, kEmblem / 2);
    glow.setColorAt(0, look_.glow);
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(center, kEmblem / 2, kEmblem / 2);
    QLinearGradient symbolFill(0, 0, 0, 1);
    symbolFill.setColorAt(0, look_.symbolTop);
    symbolFill.setColorAt(1, look_.symbolBottom);
    D::gradientSymbol(p, center, look_.symbol, kSymbolSize, symbolFill);
    y += kEmblem + kSpacing;

    D::text(p, QRectF(0, y, width(), D::lineHeight(titleFont())), title_, titleFont(), ColorPalette::primaryText(),
            Qt::AlignCenter);
    y += D::lineHeight(titleFont()) + kSpacing;

    const double messageW = std::min<double>(kMessageWidth, width());
    WrappedText::paint(p, QRectF((width() - messageW) / 2, y, messageW, messageHeight()), message_, messageFont(),
                       ColorPalette::subtleText(), kMessageLineSpacing);

    const QRectF button = buttonRect();
    const QPainterPath shape = Shapes::continuousRoundedRect(button, kButtonRadius);
    // save and restore confine the pressed opacity to the button, so the folder lines below draw
    // at full opacity.
    p.save();
    if (pressed_) p.setOpacity(D::kPressedOpacity);
    ShadowPainter::drawShadow(p, shape, look_.buttonShadow, kShadowRadius, QPointF(0, kShadowOffsetY));
    QLinearGradient fill(button.topLeft(), button.topRight());
    fill.setColorAt(0, look_.buttonLeading);
    fill.setColorAt(1, look_.buttonTrailing);
    p.fillPath(shape, fill);
    const double symbolW = Symbols::size(kButtonSymbol).width();
    const double labelW = D::textWidth(buttonFont(), buttonLabel_);
    // Symbol, gap and label are centred together as one run on the button's centre.
    const double contentX = button.center().x() - (symbolW + kButtonSpacing + labelW) / 2;
    Symbols::paint(p, QPointF(contentX + symbolW / 2, button.center().y()), kScanSymbol, kButtonSymbol, Qt::white);
    D::text(p, QRectF(contentX + symbolW + kButtonSpacing, button.top(), labelW + 1, button.height()), buttonLabel_,
            buttonFont(), Qt::white);
    p.restore();
    // The folders section starts from the button's actual bottom and adds kFoldersGap to the usual
    // spacing, as contentHeight does.
    y = button.bottom() + kSpacing + kFoldersGap;

    D::text(p, QRectF(0, y, width(), D::lineHeight(foldersLabelFont())), kFoldersLabel, foldersLabelFont(),
            SystemColors::opacity(ColorPalette::subtleText(), 0.7), Qt::AlignCenter);
    y += D::lineHeight(foldersLabelFont()) + kFoldersSpacing;
    D::text(p, QRectF(0, y, width(), D::lineHeight(foldersFont())), kHomeFolders, foldersFont(),
            SystemColors::opacity(ColorPalette::subtleText(), 0.5), Qt::AlignCenter);
}

void ScanPromptPanel::mousePressEvent(QMouseEvent* e)
{
    // A press counts only with the left button inside buttonRect; any other press clears the
    // pressed state.
    pressed_ = e->button() == Qt::LeftButton && buttonRect().contains(e->position());
    update();
}

void ScanPromptPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // exchange reads and clears the flag in one step, so every release ends the pressed look; the
    // action runs only when the release is also a left-button release inside the button.
    const bool pressed = std::exchange(pressed_, false);
    update();
    if (pressed && e->button() == Qt::LeftButton && buttonRect().contains(e->position()) && onScan_) onScan_();
}
