/*
 * Draws one category row and turns its clicks into the screen's callbacks. The constructor
 * subscribes to the category's changed signal and to the spin animation. Each category change
 * stores the total size and its formatted text, so painting reads stored values. The scanning
 * indicator runs only while the category scans and the row is visible; category changes and show
 * and hide events all pass through syncSpinner. A press records whether it hit the check mark or
 * the rest of the row, and the release calls a callback only when it lands on the same target.
 */
#include "smartclean/CleanerCategoryRow.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kTextSpacing = 3, kScanSpacing = 4, kBadgeSize = 10;
const auto kSpinnerSize = Spinner::ControlSize::Small;
QFont nameFont() { return AppFonts::font(12, QFont::Medium); }
QFont sizeFont() { return AppFonts::font(11, QFont::DemiBold); }
QFont scanningFont() { return AppFonts::font(10); }
double secondLineHeight()
{
    // The second line is as tall as the tallest of the size text, the scanning text and the
    // indicator at the half scale paintEvent draws it with. This keeps the row at one height
    // whether it scans or not.
    return std::max({QFontMetricsF(sizeFont()).height(), QFontMetricsF(scanningFont()).height(), Spinner::side(kSpinnerSize) / 2});
}
// Used both by sizeHint and by paintEvent, which centres this two-line block vertically in the
// row.
double textHeight() { return QFontMetricsF(nameFont()).height() + kTextSpacing + secondLineHeight(); }
}  // namespace

CleanerCategoryRow::CleanerCategoryRow(CleanerCategoryPtr category, bool isSelected, std::function<void()> onTap,
                                       std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), category_(std::move(category)), selected_(isSelected), onTap_(std::move(onTap)),
      onToggle_(std::move(onToggle)), spin_(new AnimatedValue(0.0, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    connect(spin_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(category_.get(), &CleanerCategory::changed, this, &CleanerCategoryRow::categoryChanged);
    // Called once here so that total_, sizeText_ and the indicator are set before the first paint,
    // not only after the category's first change.
    categoryChanged();
}

void CleanerCategoryRow::categoryChanged()
{
    total_ = category_->totalSize();
    sizeText_ = ByteFormatter::format(total_);
    syncSpinner();
    update();
}

void CleanerCategoryRow::syncSpinner()
{
    // Once frozen, neither category changes nor show and hide events move the indicator again;
    // nothing here clears the flag.
    if (spinnerFrozen_) return;
    if (category_->isScanning() && isVisible()) {
        // The isAnimating check keeps a second change signal during the same scan from restarting
        // the turn at phase 0. The value runs from 0 to 1 over Spinner::kPeriod.
        if (!spin_->isAnimating()) spin_->repeatForever(0.0, 1.0, Motion::linear(Spinner::kPeriod), false);
    } else {
        // Not scanning or not visible: the phase goes back to its start.
        spin_->jumpTo(0.0);
    }
}

void CleanerCategoryRow::freezeSpinner(double phase)
{
    spinnerFrozen_ = true;
    spin_->jumpTo(phase);
}

// isVisible has changed by the time these events arrive, so the indicator starts when the row
// appears and is reset when it is hidden.
void CleanerCategoryRow::showEvent(QShowEvent*) { syncSpinner(); }

void CleanerCategoryRow::hideEvent(QHideEvent*) { syncSpinner(); }

void CleanerCategoryRow::setSelected(bool selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void CleanerCategoryRow::setHovered(bool hovered)
{
    if (hovered == hovered_) return;
    hovered_ = hovered;
    update();
}

QColor CleanerCategoryRow::fillColor() const
{
    // Selection wins over hover: a selected row under the pointer keeps the category tint at 8%
    // and does not get the white hover fill.
    if (selected_) return SystemColors::opacity(category_->iconColor(), 0.08);
    return hovered_ ? SystemColors::opacity(Qt::white, 0.04) : QColor(Qt::transparent);
}

QColor CleanerCategoryRow::outlineColor() const
{
    return selected_ ? SystemColors::opacity(category_->iconColor(), 0.25) : QColor(Qt::transparent);
}

// Strictly above 1073741824 bytes: a total of exactly that many bytes is still drawn in the subtle
// colour.
QColor CleanerCategoryRow::sizeColor() const { return total_ > kLargeSize ? ColorPalette::warning() : ColorPalette::subtleText(); }

QSize CleanerCategoryRow::sizeHint() const
{
    // The width is only a hint, because the policy lets the row expand horizontally. The height is
    // the vertical padding above and below the tallest of the check box, the symbol circle and the
    // text block, rounded up; for example, a text block under 34 gives 10 + 34 + 10 = 54.
    return {280, static_cast<int>(std::ceil(kPadV + std::max({kCheck, kCircle, textHeight()}) + kPadV))};
}

QRectF CleanerCategoryRow::checkmarkRect() const { return {kPadH, (height() - kCheck) / 2.0, kCheck, kCheck}; }

QRectF CleanerCategoryRow::badgeRect() const
{
    const QSizeF s = Symbols::size(kBadgeSize);
    // Right-aligned kPadH from the right edge and centred vertically, sized by the symbol size for
    // kBadgeSize.
    return {width() - kPadH - s.width(), (height() - s.height()) / 2.0, s.width(), s.height()};
}

QString CleanerCategoryRow::toolTipAt(const QPointF& pos) const
{
    // While the category scans, no badge is drawn, so there is no tooltip even where the badge
    // would be.
    if (!showsBadge() || !badgeRect().contains(pos)) return {};
    return CleanerCategory::badge(category_->riskLevel()).tooltip();
}

bool CleanerCategoryRow::event(QEvent* e)
{
    // Tooltips are handled here. Over the badge, the risk text is shown with the badge rect, so Qt
    // hides it once the pointer leaves that rect; anywhere else a shown tip is hidden. Returning
    // true keeps QWidget's own tooltip handling from running.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, this, badgeRect().toAlignedRect());
        return true;
    }
    return QWidget::event(e);
}

CleanerCategoryRow::Target CleanerCategoryRow::targetAt(const QPointF& pos) const
{
    // The check mark lies inside the row, so it is tested first. Target::none is only for points
    // outside the widget, such as a release after dragging off the row.
    if (checkmarkRect().contains(pos)) return Target::checkmark;
    return rect().contains(pos.toPoint()) ? Target::row : Target::none;
}

void CleanerCategoryRow::enterEvent(QEnterEvent*) { setHovered(true); }

void CleanerCategoryRow::leaveEvent(QEvent*) { setHovered(false); }

void CleanerCategoryRow::mousePressEvent(QMouseEvent* e)
{
    // Only a left-button press arms a target; any other button clears one armed earlier.
    pressed_ = e->button() == Qt::LeftButton ? targetAt(e->position()) : Target::none;
}

void CleanerCategoryRow::mouseReleaseEvent(QMouseEvent* e)
{
    // The armed target is cleared before any early return, so a stale press can never fire on a
    // later release.
    const Target pressed = std::exchange(pressed_, Target::none);
    // Press and release must hit the same target: pressing the check mark and releasing on the row
    // body calls neither callback.
    if (e->button() != Qt::LeftButton || pressed == Target::none || targetAt(e->position()) != pressed) return;
    // The callbacks may rebuild the list this row belongs to: nothing touches the row after them.
    if (pressed == Target::checkmark) onToggle_();
    else onTap_();
}

void CleanerCategoryRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = category_->iconColor();
    const QRectF row(rect());
    const QPainterPath shape = Shapes::continuousRoundedRect(row, 10);
    p.fillPath(shape, fillColor());
    if (selected_) {
        p.setPen(QPen(outlineColor(), 1));
        p.setBrush(Qt::NoBrush);
        // The outline path is inset by the 1-pixel pen and its radius is half a pen width smaller
        // (10 - 0.5), so the line follows the inside of the filled shape.
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(row, 1), 9.5));
    }

    // The check mark shows the category's own flag, not whether its items happen to be selected.
    const bool checked = category_->isSelected();
    const QRectF check = checkmarkRect();
    p.fillPath(Shapes::continuousRoundedRect(check, 5),
               checked ? SystemColors::opacity(color, 0.2) : SystemColors::opacity(Qt::white, 0.05));
    p.setPen(QPen(checked ? SystemColors::opacity(color, 0.6) : SystemColors::opacity(Qt::white, 0.15), 1.5));
    p.setBrush(Qt::NoBrush);
    // The same inset as the row outline, for the 1.5-pixel pen: the radius is 5 - 0.75.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(check, 1.5), 5 - 0.75));
    if (checked) Symbols::paint(p, check.center(), QStringLiteral("checkmark"), 11, color);

    const QRectF circle(check.right() + kSpacing, (row.height() - kCircle) / 2, kCircle, kCircle);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(color, selected_ ? 0.2 : 0.1));
    p.drawEllipse(circle);
    Symbols::paint(p, circle.center(), category_->iconName(), 15, color);

    const double x = circle.right() + kSpacing;
    const bool scanning = category_->isScanning();
    // While scanning there is no badge, so the text may run to the right padding; otherwise it
    // stops kSpacing before the badge.
    const double textRight = scanning ? row.right() - kPadH : badgeRect().left() - kSpacing;
    // Clamped at 0 so that a very narrow row gives elision no negative width.
    const double textW = std::max(0.0, textRight - x);
    const QFontMetricsF nameFm(nameFont());
    double y = (row.height() - textHeight()) / 2;
    p.setFont(nameFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(x, y, textW, nameFm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               nameFm.elidedText(category_->name(), Qt::ElideRight, textW));
    y += nameFm.height() + kTextSpacing;
    const QRectF line(x, y, textW, secondLineHeight());
    if (scanning) {
        // The small indicator drawn at half its size about its centre; it keeps its place in the line.
        const double side = Spinner::side(kSpinnerSize);
        const QPointF centre(x + side / 2, line.center().y());
        p.save();
        p.translate(centre);
        p.scale(0.5, 0.5);
        Spinner::paint(p, QPointF(0, 0), kSpinnerSize, ColorPalette::subtleText(), spin_->value());
        p.restore();
        p.setFont(scanningFont());
        p.setPen(ColorPalette::subtleText());
        // The text starts a full indicator side plus kScanSpacing from x, although the indicator
        // is drawn at half that size.
        p.drawText(line.adjusted(side + kScanSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   kScanningText);
    } else {
        p.setFont(sizeFont());
        p.setPen(sizeColor());
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, sizeText_);
        // Reached only when not scanning, so the badge is drawn exactly when showsBadge is true.
        const auto& badge = CleanerCategory::badge(category_->riskLevel());
        Symbols::paint(p, badgeRect().center(), badge.symbol, kBadgeSize, badge.color);
    }
}
