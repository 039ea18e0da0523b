/*
 * Lays out the welcome screen as a column held in the middle by two stretches: the painted emblem,
 * the title, the centred description, a custom-painted scan button and the list of scanned places.
 * The button gets a size function and a paint function. Both use the same font, paddings and
 * 14-point symbol, so the painted content fits the size it reports. A click goes straight to
 * onScan. paintEvent draws the button's shadow on this widget, behind the button, and leaves it
 * out while the button is hidden or disabled.
 */
#include "smartclean/CleanerWelcomeView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/PlainLabel.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"
#include "smartclean/CleanerPaintedButton.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace {
// Sizes and paddings in pixels; the button's size function and its paint function both read these.
constexpr double kEmblem = 120, kSparkles = 48, kButtonPadH = 24, kButtonPadV = 12, kButtonSpacing = 8,
                 kDescriptionLineSpacing = 4;
QFont buttonFont() { return AppFonts::font(14, QFont::DemiBold); }

// The emblem: a soft accent glow with the sparkles shaded from accent to purple.
class Emblem : public QWidget {
public:
    // Exactly kEmblem square, so the glow's ellipse fills the widget.
    Emblem() { setFixedSize(static_cast<int>(kEmblem), static_cast<int>(kEmblem)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // Radius kEmblem / 2 = 60: the glow fades from 15% accent at the centre to transparent at
        // the circle's edge.
        QRadialGradient glow(r.center(), kEmblem / 2);
        glow.setColorAt(0, SystemColors::opacity(ColorPalette::accent(), 0.15));
        glow.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(r);

        // The symbol's shape filled with a top-to-bottom gradient.
        const double ratio = devicePixelRatioF();
        const QSizeF s = Symbols::size(kSparkles);
        // Sized in device pixels and tagged with the ratio, so the symbol stays sharp on dense
        // screens while it is drawn at the logical size s.
        QImage shaded((s * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        shaded.setDevicePixelRatio(ratio);
        shaded.fill(Qt::transparent);
        {
            // q lives in its own block so it has finished with the image before drawImage reads
            // it.
            QPainter q(&shaded);
            Symbols::paint(q, QPointF(s.width() / 2, s.height() / 2), QStringLiteral("sparkles"), kSparkles, Qt::white);
            // SourceIn keeps the gradient only where the symbol left alpha, so the white serves
            // only as a mask.
            q.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient g(0, 0, 0, s.height());
            g.setColorAt(0, ColorPalette::accent());
            g.setColorAt(1, SystemColors::opacity(SystemColors::purple(), 0.7));
            q.fillRect(QRectF(QPointF(0, 0), s), g);
        }
        // Drawn centred in the emblem, over the glow.
        p.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), shaded);
    }
};
}  // namespace

CleanerWelcomeView::CleanerWelcomeView(std::function<void()> onScan, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->addStretch(1);
    column->addWidget(new Emblem, 0, Qt::AlignHCenter);
    column->addWidget(plainLabel(kTitle, AppFonts::font(20, QFont::DemiBold), ColorPalette::primaryText()), 0, Qt::AlignHCenter);
    auto* description = new TextBlock(kDescription, AppFonts::font(13), ColorPalette::subtleText());
    description->setCentered(true);
    description->setLineSpacing(kDescriptionLineSpacing);
    column->addWidget(description, 0, Qt::AlignHCenter);

    scan_ = new CleanerPaintedButton(
        [] {
            const QFontMetricsF fm(buttonFont());
            // Width is padding + symbol + gap + label + padding; with a 14-pixel symbol and a
            // 100-pixel label that is 24 + 14 + 8 + 100 + 24 = 170. Height is the taller of the
            // text line and the symbol, plus 12 above and below.
            return QSizeF(kButtonPadH + Symbols::size(14).width() + kButtonSpacing + fm.horizontalAdvance(kScanLabel) + kButtonPadH,
                          kButtonPadV + std::max(fm.height(), Symbols::size(14).height()) + kButtonPadV);
        },
        [this](QPainter& p, const QRectF& r) {
            // A disabled button paints at half opacity, and paintEvent drops its shadow.
            if (!scan_->isEnabled()) p.setOpacity(0.5);
            QLinearGradient fill(r.topLeft(), r.topRight());
            fill.setColorAt(0, ColorPalette::accent());
            fill.setColorAt(1, SystemColors::opacity(SystemColors::purple(), 0.8));
            p.fillPath(Shapes::continuousRoundedRect(r, 10), fill);
            const double symbol = Symbols::size(14).width();
            // The symbol sits one padding in from the left, and the label starts after it and
            // kButtonSpacing, matching the size function's sum.
            Symbols::paint(p, QPointF(r.left() + kButtonPadH + symbol / 2, r.center().y()), QStringLiteral("magnifyingglass"), 14, Qt::white);
            p.setFont(buttonFont());
            p.setPen(Qt::white);
            p.drawText(r.adjusted(kButtonPadH + symbol + kButtonSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       kScanLabel);
        },
        std::move(onScan));
    column->addWidget(scan_, 0, Qt::AlignHCenter);

    auto* locations = new QVBoxLayout;
    locations->setSpacing(4);
    locations->setContentsMargins(0, 8, 0, 0);
    locations->addWidget(plainLabel(kLocationsTitle, AppFonts::font(10, QFont::Medium), SystemColors::opacity(ColorPalette::subtleText(), 0.7)),
                         0, Qt::AlignHCenter);
    locations->addWidget(plainLabel(kLocations, AppFonts::font(10), SystemColors::opacity(ColorPalette::subtleText(), 0.5)), 0,
                         Qt::AlignHCenter);
    column->addLayout(locations);
    column->addStretch(1);
}

void CleanerWelcomeView::paintEvent(QPaintEvent*)
{
    // The scan button's shadow lies outside the button.
    if (!scan_->isVisible() || !scan_->isEnabled()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // geometry() is in this widget's coordinates because the layout makes the button its child;
    // the shadow follows the button's radius-10 shape, moved 4 pixels down.
    ShadowPainter::drawShadow(p, Shapes::continuousRoundedRect(QRectF(scan_->geometry()), 10),
                              SystemColors::opacity(ColorPalette::accent(), 0.3), 8, QPointF(0, 4));
}
