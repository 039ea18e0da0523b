/*
 * Paints a loading ring and a caption itself; no child widgets are used. The rotation value
 * triggers a repaint on every change, and showEvent starts an endless linear turn from 0 to 360
 * degrees. paintEvent centres the ring and one line of text as a single block, so both stay
 * together when the view is resized.
 */
#include "scanner/ScanInitializingView.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr double kSide = 80, kLine = 3, kSpacing = 16, kTurnSeconds = 1.5, kArc = 0.3;
QFont textFont() { return AppFonts::font(12); }
}  // namespace

ScanInitializingView::ScanInitializingView(QWidget* parent) : QWidget(parent), rotation_(new AnimatedValue(0.0, this))
{
    connect(rotation_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

double ScanInitializingView::rotation() const { return rotation_->value(); }

// Runs on every show event, not only the first; each turn takes kTurnSeconds at an even speed.
void ScanInitializingView::showEvent(QShowEvent*) { rotation_->repeatForever(0.0, 360.0, Motion::linear(kTurnSeconds), false); }

void ScanInitializingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(textFont());
    // Height of the block: with a line height of 16, 80 + 16 + 16 = 112, so in a view 400 high the
    // ring's top is at 144.
    const double total = kSide + kSpacing + fm.height();
    const double top = (height() - total) / 2.0;
    // Inset by half the line width, so the 3-wide stroke stays inside the 80-square.
    const QRectF circle = QRectF(width() / 2.0 - kSide / 2.0, top, kSide, kSide).adjusted(kLine / 2, kLine / 2, -kLine / 2, -kLine / 2);
    p.setPen(QPen(SystemColors::opacity(ColorPalette::accent(), 0.15), kLine));
    p.drawEllipse(circle);
    // The arc starts at three o'clock and runs clockwise; the whole turns about its centre.
    p.save();
    p.translate(circle.center());
    p.rotate(rotation());
    p.translate(-circle.center());
    p.setPen(QPen(ColorPalette::accent(), kLine, Qt::SolidLine, Qt::FlatCap));
    // Qt's arc angles are in sixteenths of a degree and positive counter-clockwise, so the
    // negative span of 0.3 * 360 * 16 = 1728 covers 108 degrees clockwise.
    p.drawArc(circle, 0, -int(kArc * 360 * 16));
    p.restore();
    p.setFont(textFont());
    p.setPen(ColorPalette::subtleText());
    const QString text = QString::fromLatin1(kText);
    // The baseline lies one ascent below the gap, so the caption's top sits kSpacing under the
    // ring and the text is centred on the view's middle.
    p.drawText(QPointF(width() / 2.0 - fm.horizontalAdvance(text) / 2.0, top + kSide + kSpacing + fm.ascent()), text);
}
