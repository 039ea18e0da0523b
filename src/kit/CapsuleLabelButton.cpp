/*
 * Paints a capsule tinted with the button's colour, holding a leading symbol (or, while busy, a
 * mini spinner) and a text, measured the same way in sizeHint and paintEvent. setBusy switches
 * enabled state, fill, font and text, and drives the spinner's AnimatedValue, which repeats only
 * while busy and visible and is parked at 0 otherwise. Each spinner change repaints through
 * changed().
 */
#include "kit/CapsuleLabelButton.h"

#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
// Pixels: horizontal padding at each end, vertical padding, and the gap between the lead and the
// text.
constexpr double kPadH = 14, kPadV = 6, kSpacing = 5;
// How the platform shows a disabled plain button's label.
constexpr double kDisabledOpacity = 0.5;
}  // namespace

CapsuleLabelButton::CapsuleLabelButton(const Style& style, QWidget* parent)
    : QAbstractButton(parent), style_(style), spin_(new AnimatedValue(0.0, this))
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(spin_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void CapsuleLabelButton::setContent(const QString& idleText, const QString& busyText, const QString& symbol,
                                    const QColor& color)
{
    idleText_ = idleText;
    busyText_ = busyText;
    symbol_ = symbol;
    color_ = color;
    updateGeometry();
    update();
}

void CapsuleLabelButton::setBusy(bool busy)
{
    // A repeated state returns early, with no relayout, repaint or spinner call.
    if (busy_ == busy) return;
    busy_ = busy;
    setEnabled(!busy);
    syncSpinner();
    // Busy and idle differ in text, font and lead, so the size hint changes and the layout must
    // hear of it.
    updateGeometry();
    update();
}

void CapsuleLabelButton::syncSpinner()
{
    // One turn from 0 to 1 per Spinner::kPeriod, repeated; a hidden button stays parked at 0 and
    // showEvent starts it later.
    if (busy_ && isVisible()) spin_->repeatForever(0.0, 1.0, Motion::linear(Spinner::kPeriod), false);
    else spin_->jumpTo(0.0);
}

void CapsuleLabelButton::showEvent(QShowEvent*) { syncSpinner(); }
void CapsuleLabelButton::hideEvent(QHideEvent*) { spin_->jumpTo(0.0); }

QColor CapsuleLabelButton::fillColor() const
{
    return SystemColors::opacity(color_, busy_ ? style_.busyFill : style_.idleFill);
}

QSize CapsuleLabelButton::sizeHint() const
{
    const QFont& font = busy_ ? style_.busyFont : style_.idleFont;
    const QFontMetricsF fm(font);
    const double lead = busy_ ? Spinner::side(Spinner::ControlSize::Mini) : Symbols::size(style_.symbolPointSize).width();
    // Width is 14 + lead + 5 + text advance + 14; a lead of 12 and text of 40 give 85, rounded up.
    const double w = kPadH + lead + kSpacing + fm.horizontalAdvance(shownText()) + kPadH;
    // Height takes the taller of the text line and the lead, with 6 above and below.
    const double h = kPadV + std::max(fm.height(), lead) + kPadV;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void CapsuleLabelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Disabled, which busy always is, draws everything at half opacity, the fill included.
    if (!isEnabled()) p.setOpacity(kDisabledOpacity);
    const QRectF r(rect());
    p.fillPath(Shapes::capsule(r), fillColor());

    const QFont& font = busy_ ? style_.busyFont : style_.idleFont;
    const QFontMetricsF fm(font);
    const double lead = busy_ ? Spinner::side(Spinner::ControlSize::Mini) : Symbols::size(style_.symbolPointSize).width();
    const double contentWidth = lead + kSpacing + fm.horizontalAdvance(shownText());
    // Lead, gap and text are centred as one block in whatever width the layout gave.
    const double x = r.left() + (r.width() - contentWidth) / 2.0;
    const double cy = r.center().y();
    if (busy_) Spinner::paint(p, {x + lead / 2.0, cy}, Spinner::ControlSize::Mini, color_, spin_->value());
    else Symbols::paint(p, {x + lead / 2.0, cy}, symbol_, style_.symbolPointSize, color_);
    p.setFont(font);
    p.setPen(color_);
    // Baseline placed so the text's line box is centred vertically on cy.
    p.drawText(QPointF(x + lead + kSpacing, cy - fm.height() / 2.0 + fm.ascent()), shownText());
}
