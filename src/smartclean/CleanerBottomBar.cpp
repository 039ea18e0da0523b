/*
 * Paints a fixed-height bar with two figures at its leading end, the selected amount (a rolling
 * NumericTextRoll) and a total, divided by a thin rule, with a painted gradient Remove button at
 * its trailing end. setState changes what shows: it feeds the rolling figure, stores the total and
 * the live flag, and enables or disables the button. The figures are painted in paintEvent instead
 * of laid out, so the layout holds only a stretch and the button. sizeHint adds up the same
 * constants the painter uses.
 */
#include "smartclean/CleanerBottomBar.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/NumericTextRoll.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "smartclean/CleanerPaintedButton.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {
// Shared by sizeHint, the button's size function and paintEvent, so one padding change moves
// painting and size together.
constexpr double kPadH = 24, kPadV = 14, kSpacing = 20, kSeparatorHeight = 36, kRemovePadH = 28, kRemovePadV = 10,
                 kRemoveSpacing = 8;
QFont figureFont() { return AppFonts::font(24, QFont::Bold); }
QFont labelFont() { return AppFonts::font(10, QFont::Medium); }
QFont removeFont() { return AppFonts::font(14, QFont::DemiBold); }
QColor removeStart() { return ColorPalette::fromHsb(0.02, 0.8, 0.85); }
QColor removeEnd() { return ColorPalette::fromHsb(0.95, 0.7, 0.8); }
// Height of one figure column: the value line over its label line.
double figureHeight() { return QFontMetricsF(figureFont()).height() + QFontMetricsF(labelFont()).height(); }
}  // namespace

CleanerBottomBar::CleanerBottomBar(std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), selected_(new NumericTextRoll(QString(), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rolling number is painted by this bar, so each of its ticks repaints the bar.
    connect(selected_, &NumericTextRoll::changed, this, qOverload<>(&QWidget::update));
    remove_ = new CleanerPaintedButton(
        [] {
            const QFontMetricsF fm(removeFont());
            return QSizeF(kRemovePadH + Symbols::size(13).width() + kRemoveSpacing + fm.horizontalAdvance(kRemoveLabel) + kRemovePadH,
                          kRemovePadV + std::max(fm.height(), Symbols::size(13).height()) + kRemovePadV);
        },
        [this](QPainter& p, const QRectF& r) {
            QLinearGradient fill(r.topLeft(), r.topRight());
            // When not live both stops are the same translucent gray, so the disabled button looks
            // flat.
            fill.setColorAt(0, live_ ? removeStart() : SystemColors::opacity(SystemColors::gray(), 0.3));
            fill.setColorAt(1, live_ ? removeEnd() : SystemColors::opacity(SystemColors::gray(), 0.3));
            p.fillPath(Shapes::continuousRoundedRect(r, 10), fill);
            const double symbol = Symbols::size(13).width();
            Symbols::paint(p, QPointF(r.left() + kRemovePadH + symbol / 2, r.center().y()), QStringLiteral("trash.fill"), 13, Qt::white);
            p.setFont(removeFont());
            p.setPen(Qt::white);
            // The label box starts after the leading padding, symbol and gap, matching the width
            // the size function adds up.
            p.drawText(r.adjusted(kRemovePadH + symbol + kRemoveSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       kRemoveLabel);
        },
        std::move(onRemove), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(kPadH), static_cast<int>(kPadV), static_cast<int>(kPadH), static_cast<int>(kPadV));
    row->addStretch(1);  // the figures are painted at the leading end
    row->addWidget(remove_);
    // Starts with empty figures and a disabled button.
    setState(QString(), QString(), false);
}

QSize CleanerBottomBar::sizeHint() const
{
    // Height is the tallest of figure column, separator and button plus vertical padding; 600 is
    // only a preferred width, since the policy lets the bar expand.
    const double content = std::max({figureHeight(), kSeparatorHeight, remove_->sizeHint().height() * 1.0});
    return {600, static_cast<int>(std::ceil(kPadV + content + kPadV))};
}

QString CleanerBottomBar::selectedText() const { return selected_->text(); }

void CleanerBottomBar::setState(const QString& selected, const QString& total, bool live)
{
    // The first figure lands at once; later ones roll as when counting.
    if (shown_) selected_->setText(selected, Motion::spring(0.35, 0.85));
    else selected_->setTextImmediately(selected);
    shown_ = true;
    total_ = total;
    live_ = live;
    // The button is enabled exactly when the state is live, matching its gradient.
    remove_->setEnabled(live);
    update();
    // The button paints itself, so it needs its own update for its fill to switch.
    remove_->update();
}

void CleanerBottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillRect(r, ColorPalette::surface());
    QLinearGradient line(r.topLeft(), r.topRight());
    line.setColorAt(0, SystemColors::opacity(ColorPalette::accent(), 0.15));
    line.setColorAt(0.5, SystemColors::opacity(SystemColors::purple(), 0.1));
    line.setColorAt(1, Qt::transparent);
    // A one-pixel hairline along the top fades from accent through purple to transparent.
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), line);

    const QFontMetricsF figureFm(figureFont()), labelFm(labelFont());
    // Both columns share one top, so the figure block is centred vertically.
    const double top = r.center().y() - figureHeight() / 2;
    double x = kPadH;
    // Each figure is a column aligned to its trailing edge: the value over its label.
    const auto figure = [&](double valueWidth, const QString& label, const std::function<void(const QRectF&)>& paintValue) {
        // A column is as wide as the wider of value and label, and x moves past it; e.g. a 60 px
        // value over a 45 px label gives a 60 px column, both right-aligned.
        const double w = std::max(valueWidth, labelFm.horizontalAdvance(label));
        paintValue(QRectF(x, top, w, figureFm.height()));
        p.setFont(labelFont());
        p.setPen(ColorPalette::subtleText());
        p.drawText(QRectF(x, top + figureFm.height(), w, labelFm.height()), Qt::AlignRight | Qt::AlignVCenter, label);
        x += w;
    };
    figure(selected_->width(figureFont()), kSelectedLabel, [&](const QRectF& box) {
        selected_->paint(p, box, Qt::AlignRight, figureFont(), ColorPalette::accent());
    });
    x += kSpacing;
    // After one spacing, a 1 px rule of separator height centred vertically, then another spacing
    // before the total.
    p.fillRect(QRectF(x, r.center().y() - kSeparatorHeight / 2, 1, kSeparatorHeight), SystemColors::opacity(Qt::white, 0.1));
    x += 1 + kSpacing;
    figure(figureFm.horizontalAdvance(total_), kTotalLabel, [&](const QRectF& box) {
        p.setFont(figureFont());
        p.setPen(ColorPalette::secondaryText());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, total_);
    });

    // The bar draws the button's shadow beneath the child's geometry, and only when live, so a
    // disabled button casts none.
    if (live_)
        ShadowPainter::drawShadow(p, Shapes::continuousRoundedRect(QRectF(remove_->geometry()), 10),
                                  SystemColors::opacity(removeStart(), 0.3), 8, QPointF(0, 4));
}
