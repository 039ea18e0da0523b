/*
 * Draws the privacy screen's bottom bar: a dark strip with the selection status painted at its
 * leading end and a rounded remove button pushed to the trailing end by a stretch. The bar's
 * setState rewrites the status and passes selection and cleaning on to the button. The button
 * enables itself only with a selection and no cleaning, swaps its trash symbol for a spinner
 * driven by an AnimatedValue, and asks for a new layout because its label changes.
 */
#include "privacy/PrivacyBottomBar.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPadH = 16, kPadV = 8, kSpacing = 5, kSymbolSize = 11, kRadius = 8;
constexpr double kPressedOpacity = 0.7;
QFont labelFont() { return AppFonts::font(12, QFont::DemiBold); }
QColor barFill() { return QColor::fromRgbF(0.07f, 0.07f, 0.11f); }
}  // namespace

// spin_ is a child of the button; each change of its value repaints the button so the spinner
// turns.
PrivacyBottomBar::RemoveButton::RemoveButton(QWidget* parent) : QAbstractButton(parent), spin_(new AnimatedValue(0.0, this))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(spin_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void PrivacyBottomBar::RemoveButton::setState(bool hasSelection, bool cleaning)
{
    hasSelection_ = hasSelection;
    cleaning_ = cleaning;
    // Disabled while cleaning, so a press cannot start a second removal, and with nothing
    // selected.
    setEnabled(hasSelection && !cleaning);
    syncSpinner();
    // The label switches between kRemoveLabel and kCleaningLabel and the lead between symbol and
    // spinner, so the size hint changes.
    updateGeometry();
    update();
}

void PrivacyBottomBar::RemoveButton::syncSpinner()
{
    // The spin runs only while the button is shown; a hidden button starts it from showEvent. A
    // spin already running is left alone, so repeated setState calls do not restart it.
    if (cleaning_ && isVisible()) {
        if (!spin_->isAnimating()) spin_->repeatForever(0.0, 1.0, Motion::linear(Spinner::kPeriod), false);
    } else {
        // Outside cleaning the value goes back to 0, the spinner's starting phase for the next
        // removal.
        spin_->jumpTo(0.0);
    }
}

void PrivacyBottomBar::RemoveButton::showEvent(QShowEvent*) { syncSpinner(); }

QColor PrivacyBottomBar::RemoveButton::fill() const
{
    return hasSelection_ ? SystemColors::opacity(SystemColors::pink(), 0.7) : SystemColors::opacity(SystemColors::gray(), 0.25);
}

QSize PrivacyBottomBar::RemoveButton::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    // Width is padding on both sides, the lead (mini spinner or symbol), the gap and the label;
    // height is padding plus the taller of the text line and the lead.
    const double lead = cleaning_ ? Spinner::side(Spinner::ControlSize::Mini) : Symbols::size(kSymbolSize).width();
    return {static_cast<int>(std::ceil(2 * kPadH + lead + kSpacing + fm.horizontalAdvance(shownText()))),
            static_cast<int>(std::ceil(2 * kPadV + std::max(fm.height(), lead)))};
}

void PrivacyBottomBar::RemoveButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) p.setOpacity(kPressedOpacity);
    p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), kRadius), fill());
    // The same lead as sizeHint, so the label starts where the width was measured for.
    const double lead = cleaning_ ? Spinner::side(Spinner::ControlSize::Mini) : Symbols::size(kSymbolSize).width();
    const QPointF leadCenter(kPadH + lead / 2, height() / 2.0);
    if (cleaning_) Spinner::paint(p, leadCenter, Spinner::ControlSize::Mini, Qt::white, spin_->value());
    else Symbols::paint(p, leadCenter, QStringLiteral("trash.slash.fill"), kSymbolSize, Qt::white);
    p.setFont(labelFont());
    p.setPen(Qt::white);
    const double x = kPadH + lead + kSpacing;
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

QString PrivacyBottomBar::statusText(int selected)
{
    // 0 or any negative count gives kNothingSelected; 3 gives "3 selected".
    return selected < 1 ? kNothingSelected : QString::number(selected) + kSelectedSuffix;
}

PrivacyBottomBar::PrivacyBottomBar(std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), status_(statusText(0)), remove_(new RemoveButton(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->addStretch(1);  // the status is painted at the leading end
    row->addWidget(remove_);
    // An empty onRemove throws std::bad_function_call when the button is clicked.
    connect(remove_, &QAbstractButton::clicked, this, [onRemove] { onRemove(); });
    // Starts disabled with the trash symbol and no spin.
    remove_->setState(false, false);
}

void PrivacyBottomBar::setState(int selected, bool cleaning)
{
    status_ = statusText(selected);
    remove_->setState(selected >= 1, cleaning);
    update();
}

void PrivacyBottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), barFill());
    p.setFont(AppFonts::font(11));
    p.setPen(ColorPalette::subtleText());
    // The status box starts at the layout's left margin of 24 and ends 8 before the button (24 + 8
    // = 32); the width is clamped at 0 when the button sits further left.
    p.drawText(QRect(24, 0, std::max(0, remove_->geometry().left() - 32), height()), Qt::AlignLeft | Qt::AlignVCenter,
               status_);
}
