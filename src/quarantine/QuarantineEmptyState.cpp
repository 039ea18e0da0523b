/*
 * Paints the quarantine list's empty state: a glowing badge with a gradient shield, a title and a
 * wrapped message, stacked and centred in the widget. The presence value, clamped to 0..1, fades
 * and scales the whole drawing together from 96% up to full size, and nothing is painted at 0. A
 * non-empty unrecorded line replaces both the title and the message and is drawn in a smaller
 * font; otherwise the message joins a fixed first line with the period text. Mouse events pass
 * through to whatever lies beneath.
 */
#include "quarantine/QuarantineEmptyState.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/WrappedText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>

namespace {
constexpr double kSpacing = 20, kBadge = 120, kSymbolSize = 44, kTextWidth = 380, kLineSpacing = 4;
constexpr double kEnterScale = 0.96;
QFont titleFont() { return AppFonts::font(20, QFont::DemiBold); }
QFont textFont() { return AppFonts::font(13); }

// The shield painted with a top-to-bottom gradient instead of one colour.
void paintGradientSymbol(QPainter& p, const QPointF& center)
{
    // The shield is rendered at the painter's device pixel ratio so it stays sharp; without a
    // device it falls back to 1.
    const double ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    // The premultiplied format gives a QPainter an image with alpha to draw into.
    QImage image = Symbols::pixmap(QStringLiteral("checkmark.shield.fill"), kSymbolSize, Qt::white, ratio)
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter ip(&image);
        // SourceIn keeps the shield's alpha and replaces its white with the gradient, from green
        // at 0.7 on top to mint at 0.5 at the bottom.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient g(0, 0, 0, image.height());
        g.setColorAt(0, SystemColors::opacity(SystemColors::green(), 0.7));
        g.setColorAt(1, SystemColors::opacity(SystemColors::mint(), 0.5));
        ip.fillRect(image.rect(), g);
    }
    // With the ratio set, deviceIndependentSize gives the logical size used to centre the image.
    image.setDevicePixelRatio(ratio);
    const QSizeF size = image.deviceIndependentSize();
    p.drawImage(QPointF(center.x() - size.width() / 2, center.y() - size.height() / 2), image);
}
}  // namespace

QuarantineEmptyState::QuarantineEmptyState(const QString& periodText, QWidget* parent)
    : QWidget(parent), periodText_(periodText)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuarantineEmptyState::setPeriodText(const QString& periodText)
{
    periodText_ = periodText;
    update();
}

void QuarantineEmptyState::setUnrecordedLine(const QString& line)
{
    unrecordedLine_ = line;
    update();
}

QString QuarantineEmptyState::title() const { return unrecordedLine_.isEmpty() ? kTitle : kIncompleteTitle; }

QString QuarantineEmptyState::message() const
{
    // A store whose records were lost never looks empty.
    if (!unrecordedLine_.isEmpty()) return unrecordedLine_;
    // For example the first line, a line break, then the second line with the period text
    // substituted for its placeholder.
    return kFirstLine + QLatin1Char('\n') + kSecondLineFormat.arg(periodText_);
}

void QuarantineEmptyState::setPresence(double presence)
{
    presence_ = std::clamp(presence, 0.0, 1.0);
    update();
}

void QuarantineEmptyState::paintEvent(QPaintEvent*)
{
    // At presence 0 the widget paints nothing at all.
    if (presence_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(presence_);
    const QPointF center = QRectF(rect()).center();
    // Presence 0.5 gives 0.96 + 0.04 × 0.5 = 0.98; the two translations make the scaling happen
    // around the widget's centre.
    const double scale = kEnterScale + (1 - kEnterScale) * presence_;
    p.translate(center);
    p.scale(scale, scale);
    p.translate(-center);

    const QString text = message();
    // The unrecorded line is drawn at 11 points instead of the usual 13.
    const QFont font = unrecordedLine_.isEmpty() ? textFont() : AppFonts::font(11);
    const QSizeF textSize = WrappedText::size(text, font, kTextWidth, kLineSpacing);
    const double titleH = QFontMetricsF(titleFont()).height();
    // The whole stack is measured first so that y can start half its height above the centre.
    const double total = kBadge + kSpacing + titleH + kSpacing + textSize.height();
    double y = center.y() - total / 2;

    const QPointF badgeCenter(center.x(), y + kBadge / 2);
    QRadialGradient glow(badgeCenter, kBadge / 2);
    glow.setColorAt(0, SystemColors::opacity(SystemColors::green(), 0.08));
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(badgeCenter, kBadge / 2, kBadge / 2);
    paintGradientSymbol(p, badgeCenter);
    y += kBadge + kSpacing;

    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(0, y, width(), titleH), Qt::AlignHCenter | Qt::AlignVCenter, title());
    y += titleH + kSpacing;

    // The text box takes its measured width, at most 380, and is centred on the widget's middle.
    WrappedText::paint(p, QRectF(center.x() - textSize.width() / 2, y, textSize.width(), textSize.height()), text, font,
                       ColorPalette::subtleText(), kLineSpacing);
}
