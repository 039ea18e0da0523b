/*
 * Draws one snapshot as a row: a camera tile, the date over the elided name, an age capsule and a
 * trash button at the right edge. The texts are fixed at construction. Afterwards only the hover
 * amount changes, an AnimatedValue running between 0 and 1, and each step of it repaints both the
 * row and the button, whose symbol colour follows the same amount. The row never lights itself:
 * pointer entry and exit go out through Actions::hover, and the owner answers by calling setLit,
 * which starts the animation.
 */
#include "snapshots/SnapshotRow.h"

#include "foundation/ColorPalette.h"
#include "foundation/DateFormats.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "snapshots/SnapshotView.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

namespace {
// rowHeight, the layout and paintEvent all take their geometry from these, so changing one moves
// the others with it.
constexpr double kPadH = 14, kPadV = 10, kSpacing = 12, kTile = 32, kTextGap = 3, kDeleteSize = 18;
QFont dateFont() { return AppFonts::font(13, QFont::DemiBold); }
QFont badgeFont() { return AppFonts::font(10, QFont::Medium); }
QFont nameFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(10);
    return f;
}
// Height of the two-line block (date line, kTextGap, name line), used both to size the row and to
// centre the block when painting.
double textHeight() { return QFontMetricsF(dateFont()).height() + kTextGap + QFontMetricsF(nameFont()).height(); }
// Linear blend per channel, alpha included: t = 0 gives a, t = 1 gives b, and red 0.2 and 0.8 at t
// = 0.5 give 0.5.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
}  // namespace

SnapshotRow::SnapshotRow(const SnapshotInfo& snapshot, Date now, Actions actions, QWidget* parent)
    : QWidget(parent),
      snapshot_(snapshot),
      dateText_(DateFormats::mediumDateShortTime(snapshot.date, QLocale::system())),
      ageText_(SnapshotView::ageString(snapshot.date, now)),
      actions_(std::move(actions)),
      hover_(new AnimatedValue(0, this))
{
    setAttribute(Qt::WA_Hover);
    const QSize deleteSize = Symbols::size(kDeleteSize).toSize();
    delete_ = new PaintedButton(
        deleteSize,
        [this](QPainter& p, const QRectF& r, PaintedButton::State) {
            // The symbol reads the row's hover amount, not the button's own state, so lighting the
            // whole row also lights the trash icon, from half-opaque subtle text up to mostly
            // opaque danger.
            const QColor idle = SystemColors::opacity(ColorPalette::subtleText(), 0.5);
            const QColor lit = SystemColors::opacity(ColorPalette::danger(), 0.8);
            Symbols::paint(p, r.center(), QStringLiteral("trash.circle.fill"), kDeleteSize, mix(idle, lit, hover_->value()));
        },
        [this] {
            // The remove action is optional; with none set a click does nothing.
            if (actions_.remove) actions_.remove();
        },
        this);
    delete_->setToolTip(kDeleteTooltip);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(kPadH), 0, static_cast<int>(kPadH), 0);
    row->addStretch(1);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
    // The button must repaint too: its colour is computed from hover_, and without this it would
    // keep the old shade.
    connect(hover_, &AnimatedValue::changed, this, [this] {
        update();
        delete_->update();
    });
}

void SnapshotRow::setLit(bool lit)
{
    // Repeating the current value returns here, so the 0.15 s ease is never restarted needlessly.
    if (lit == lit_) return;
    lit_ = lit;
    hover_->animateTo(lit ? 1 : 0, Motion::easeOut(0.15));
}

// Vertical padding plus the taller of tile and text, rounded up: a 36.4-pixel text block gives
// ceil(20 + 36.4) = 57, and one under 32 gives 52. Being static, it lets SnapshotRowList place
// rows not yet built.
int SnapshotRow::rowHeight() { return static_cast<int>(std::ceil(2 * kPadV + std::max(kTile, textHeight()))); }

QSize SnapshotRow::sizeHint() const { return {360, rowHeight()}; }

QSize SnapshotRow::minimumSizeHint() const { return {200, sizeHint().height()}; }

QRectF SnapshotRow::badgeRect() const
{
    const QFontMetricsF fm(badgeFont());
    // Capsule is the text plus 8 on each side and 3 above and below, centred vertically, its right
    // edge 12 left of wherever the layout put the delete button.
    const double w = fm.horizontalAdvance(ageText_) + 16, h = fm.height() + 6;
    const double right = delete_->geometry().left() - kSpacing;
    return {right - w, (height() - h) / 2, w, h};
}

void SnapshotRow::enterEvent(QEnterEvent* e)
{
    if (actions_.hover) actions_.hover(true);
    QWidget::enterEvent(e);
}

void SnapshotRow::leaveEvent(QEvent* e)
{
    if (actions_.hover) actions_.hover(false);
    QWidget::leaveEvent(e);
}

void SnapshotRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = hover_->value();
    const QRectF box = QRectF(rect());
    p.fillPath(Shapes::continuousRoundedRect(box, 10), SystemColors::opacity(Qt::white, 0.02 + 0.02 * t));
    // The accent outline exists only while lit or fading; strokeRect insets it with radius 9.5 so
    // the 1-pixel line stays inside the 10-radius card.
    if (t > 0) {
        p.setPen(QPen(SystemColors::opacity(ColorPalette::accent(), 0.15 * t), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1), 9.5));
    }

    const QRectF tile(kPadH, (height() - kTile) / 2, kTile, kTile);
    p.fillPath(Shapes::continuousRoundedRect(tile, 7), SystemColors::opacity(ColorPalette::accent(), 0.08 + 0.07 * t));
    Symbols::paint(p, tile.center(), QStringLiteral("camera.fill"), 13,
                   SystemColors::opacity(ColorPalette::accent(), 0.6 + 0.3 * t));

    const QRectF badge = badgeRect();
    const double textLeft = tile.right() + kSpacing;
    // The name ends 12 before the badge; the clamp at 0 keeps a very narrow row from passing a
    // negative width to elidedText.
    const double textWidth = std::max(0.0, badge.left() - kSpacing - textLeft);
    const QFontMetricsF dateMetrics(dateFont()), nameMetrics(nameFont());
    double y = (height() - textHeight()) / 2;
    p.setFont(dateFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QPointF(textLeft, y + dateMetrics.ascent()), dateText_);
    y += dateMetrics.height() + kTextGap;
    p.setFont(nameFont());
    p.setPen(ColorPalette::subtleText());
    p.drawText(QPointF(textLeft, y + nameMetrics.ascent()), nameMetrics.elidedText(snapshot_.name, Qt::ElideRight, textWidth));

    const QPainterPath capsule = Shapes::capsule(badge);
    p.fillPath(capsule, SystemColors::opacity(Qt::white, 0.06));
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.06), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::capsule(Shapes::strokeRect(badge, 1)));
    p.setFont(badgeFont());
    p.setPen(ColorPalette::secondaryText());
    p.drawText(badge, Qt::AlignCenter, ageText_);
}
