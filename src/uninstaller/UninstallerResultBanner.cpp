/*
 * Draws a rounded result pill at the bottom centre of the parent screen, as a child that covers
 * the whole parent and passes the mouse through. setResult keeps the current message and failures,
 * and copies them into the drawn fields only while a message is present. When the message goes
 * away, the last text is still drawn while a presence value eases to 0. pillRect sizes the pill
 * from the drawn lines and moves it by that presence. paintEvent fills and strokes the pill in a
 * success or warning tint and draws the symbol and lines inside it. An event filter on the parent
 * keeps the banner's geometry equal to the parent's rect.
 */
#include "uninstaller/UninstallerResultBanner.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace D = Painting;

namespace {
constexpr double kPadH = 20, kPadV = 12, kSpacing = 8, kRadius = 10, kBottom = 20, kSymbol = 13, kLineGap = 2;
// The platform's default animation.
constexpr double kMotionSeconds = 0.35;
QFont bannerFont() { return AppFonts::font(12, QFont::Medium); }
}  // namespace

UninstallerResultBanner::UninstallerResultBanner(QWidget* screen) : QWidget(screen), m_presence(new AnimatedValue(0, this))
{
    // The banner spans the whole screen, so without this it would take every click meant for the
    // screen beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each step of the presence animation repaints, which drives both the fade and the slide.
    connect(m_presence, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    if (screen) {
        setGeometry(screen->rect());
        // Resizes of the screen arrive in eventFilter, which keeps the banner matching them.
        screen->installEventFilter(this);
    }
}

bool UninstallerResultBanner::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed; the base class's answer is returned, so the parent still
    // handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void UninstallerResultBanner::setResult(const std::optional<QString>& message, const QStringList& failures)
{
    // A repeated identical result does nothing, so it neither restarts the animation nor repaints;
    // two absent messages with equal failures also count as unchanged.
    if (message == m_message && failures == m_failures) return;
    m_message = message;
    m_failures = failures;
    // The drawn copies are left alone when the message goes away. After setResult("3 items
    // removed", {}) then setResult(nullopt, {}), the pill still shows "3 items removed" as it
    // slides out.
    if (message) {
        m_drawnMessage = *message;
        m_drawnFailures = failures;
    }
    m_presence->animateTo(message ? 1 : 0, Motion::easeInOut(kMotionSeconds));
    update();
}

// Based on the drawn failures, so the symbol does not flip while the banner leaves.
QString UninstallerResultBanner::symbol() const { return m_drawnFailures.isEmpty() ? kSuccessSymbol : kFailureSymbol; }

QStringList UninstallerResultBanner::drawnLines() const
{
    QStringList lines{m_drawnMessage};
    if (!m_drawnFailures.isEmpty()) lines << kCouldNotRemovePrefix + m_drawnFailures.join(QStringLiteral(", "));
    return lines;
}

// Empty as soon as the message is gone, even though drawnLines still feeds the fading pill.
QStringList UninstallerResultBanner::shownLines() const { return m_message ? drawnLines() : QStringList(); }

QColor UninstallerResultBanner::tint() const
{
    return m_drawnFailures.isEmpty() ? ColorPalette::success() : ColorPalette::warning();
}

QRectF UninstallerResultBanner::pillRect() const
{
    const QStringList lines = drawnLines();
    // The text may use the width left after a 20-unit margin on each side, the padding, the symbol
    // and the spacing, never less than 0. A long failure list therefore widens the pill only up to
    // the screen.
    const double maxText = std::max(0.0, width() - 2 * kBottom - 2 * kPadH - Symbols::size(kSymbol).width() - kSpacing);
    double textW = 0;
    for (const QString& line : lines) textW = std::max(textW, D::textWidth(bannerFont(), line));
    textW = std::min(textW, maxText);
    // With a failure line, the text is two lines high plus one 2-unit gap; with none, it is one
    // line high and has no gap.
    const double textH = lines.size() * D::lineHeight(bannerFont()) + (lines.size() - 1) * kLineGap;
    const double w = kPadH + Symbols::size(kSymbol).width() + kSpacing + textW + kPadH;
    const double h = kPadV + std::max(textH, Symbols::size(kSymbol).height()) + kPadV;
    // Slides in from below the bottom edge.
    const double offset = (1 - m_presence->value()) * (h + kBottom);
    // At presence 1 the pill's bottom sits 20 above the screen's bottom. At presence 0 the offset
    // h + 20 puts its top exactly at height(), just out of view.
    return {(width() - w) / 2, height() - kBottom - h + offset, w, h};
}

void UninstallerResultBanner::paintEvent(QPaintEvent*)
{
    const double presence = m_presence->value();
    // Nothing is painted once fully gone, or if no non-empty message was ever shown.
    if (presence <= 0 || m_drawnMessage.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(presence);
    const QRectF pill = pillRect();
    const QColor color = tint();
    p.fillPath(Shapes::continuousRoundedRect(pill, kRadius), SystemColors::opacity(color, 0.12));
    p.setPen(QPen(SystemColors::opacity(color, 0.2), 1));
    p.setBrush(Qt::NoBrush);
    // The outline is drawn on the rect adjusted by Shapes::strokeRect for a 1-wide pen, with a
    // radius half a unit smaller than the fill's.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(pill, 1), kRadius - 0.5));

    const QStringList lines = drawnLines();
    const double symbolW = Symbols::size(kSymbol).width();
    Symbols::paint(p, QPointF(pill.left() + kPadH + symbolW / 2, pill.center().y()), symbol(), kSymbol, color);
    const double textX = pill.left() + kPadH + symbolW + kSpacing;
    const double lineH = D::lineHeight(bannerFont());
    // The first line starts so that the block of lines and their gaps is centred on the pill's
    // middle.
    double y = pill.center().y() - (lines.size() * lineH + (lines.size() - 1) * kLineGap) / 2;
    // Plain text: the second line names files.
    for (const QString& line : lines) {
        // Each line's box stops kPadH short of the pill's right edge, so text is not drawn into
        // the padding.
        D::text(p, QRectF(textX, y, pill.right() - kPadH - textX, lineH), line, bannerFont(), color);
        y += lineH + kLineGap;
    }
}
