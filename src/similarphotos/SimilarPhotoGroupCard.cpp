/*
 * Shows one group as a card. The header texts are fixed at construction from the group, and each
 * photo becomes a SimilarPhotoTile in a horizontal row inside a QScrollArea; the tiles' toggle
 * requests are re-emitted as the card's own signal. Position and presence are two AnimatedValues:
 * top_ moves the card, and presence_ drives an opacity effect. The list calls place() on each
 * layout; leave() starts the exit, and the card deletes itself once presence reaches 0. "Keep
 * Best" is a painted capsule with its own press, release and tooltip handling.
 */
#include "similarphotos/SimilarPhotoGroupCard.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/SystemColors.h"
#include "similarphotos/SimilarPhotoTile.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

namespace {
constexpr double kPad = 14, kSpacing = 10, kRadius = 12, kTileSpacing = 10, kCapsulePadH = 8, kCapsulePadV = 3,
                 kBadgeGap = 8;
constexpr double kEnterOffset = 24;  // a card enters from, and leaves towards, the bottom
Motion settle() { return Motion::spring(0.4, 0.85); }
QFont titleFont() { return AppFonts::font(12, QFont::DemiBold); }
QFont badgeFont() { return AppFonts::font(10, QFont::DemiBold); }
QFont keepBestFont() { return AppFonts::font(10, QFont::Medium); }
// Padding surrounds the text on every side: a 60 px advance and a 14 px line give 76×20.
QSizeF capsuleSize(const QString& text, const QFont& font)
{
    const QFontMetricsF fm(font);
    return {kCapsulePadH + fm.horizontalAdvance(text) + kCapsulePadH, kCapsulePadV + fm.height() + kCapsulePadV};
}
}  // namespace

// The count comes from the number of photos, so three photos give "3 similar photos".
SimilarPhotoGroupCard::SimilarPhotoGroupCard(const SimilarPhotoGroup& group, const std::set<std::string>& selection, QWidget* parent)
    : QWidget(parent), groupId_(group.id), countText_(kCountFormat.arg(group.photos.size())),
      recoverableText_(kRecoverableFormat.arg(ByteFormatter::format(group.wastedSpace()))),
      top_(new AnimatedValue(0, this)), presence_(new AnimatedValue(1, this))
{
    // top_ animates only the vertical position; the x is left_, which place() sets.
    connect(top_, &AnimatedValue::changed, this, [this] { move(left_, static_cast<int>(std::lround(top_->value()))); });
    connect(presence_, &AnimatedValue::changed, this, [this] { applyFade(); });
    strip_ = new QScrollArea(this);
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip and its row paint nothing of their own: the card's fill is painted beneath them.
    strip_->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(kTileSpacing));
    // Index 0 is treated as the best photo, because the group lists its best first; selection is
    // matched by path.
    for (size_t i = 0; i < group.photos.size(); ++i) {
        const SimilarPhoto& photo = group.photos[i];
        auto* tile = new SimilarPhotoTile(photo, i == 0, selection.count(photo.path) > 0, row);
        // Tile toggles pass straight through as this card's signal.
        connect(tile, &SimilarPhotoTile::toggleRequested, this, &SimilarPhotoGroupCard::toggleRequested);
        layout->addWidget(tile);
        tiles_.push_back(tile);
    }
    layout->addStretch(1);
    strip_->setWidget(row);
    row->setAutoFillBackground(false);  // setWidget turns it on
    // The row keeps the size that adjustSize gives it instead of being fitted to the viewport, so
    // tiles past the strip's width lie outside the visible area.
    strip_->setWidgetResizable(false);
    row->adjustSize();
    // The height is fixed to cardHeight(), which matches the static value the list uses.
    setFixedHeight(cardHeight());
}

double SimilarPhotoGroupCard::titleRowHeight()
{
    // A capsule's height depends only on its font, so any text, here "0", gives the badge's
    // height.
    return std::max({QFontMetricsF(titleFont()).height(), capsuleSize(QStringLiteral("0"), badgeFont()).height(),
                     capsuleSize(kKeepBestLabel, keepBestFont()).height()});
}

int SimilarPhotoGroupCard::cardHeight()
{
    // Pad, title row, spacing, tile and pad, rounded up.
    return static_cast<int>(std::ceil(kPad + titleRowHeight() + kSpacing + SimilarPhotoTile::tileHeight() + kPad));
}

void SimilarPhotoGroupCard::place(const QRect& rect, bool animated)
{
    // A leaving card ignores layout, so its exit animation is not overridden.
    if (leaving_) return;
    left_ = rect.x();
    // Only the width follows `rect`; the height stays fixed.
    resize(rect.width(), height());
    if (!placed_) {
        placed_ = true;
        // On the first animated placement the card starts 24 px low: for rect.y 100 it starts at
        // 124 and springs up to 100.
        top_->jumpTo(rect.y() + (animated ? kEnterOffset : 0));
        move(left_, static_cast<int>(std::lround(top_->value())));
        if (animated) {
            // Only the first animated placement fades in from 0.
            presence_->jumpTo(0);
            presence_->animateTo(1, settle());
        }
    }
    if (animated) top_->animateTo(rect.y(), settle());
    else top_->jumpTo(rect.y());
    // The card is moved directly in both cases, rather than only through top_'s change signal.
    move(left_, static_cast<int>(std::lround(top_->value())));
}

void SimilarPhotoGroupCard::leave()
{
    leaving_ = true;
    // A leaving card stops taking clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    top_->animateTo(top_->value() + kEnterOffset, Motion::easeOut(0.25));
    presence_->animateTo(0, Motion::easeOut(0.25));
    // This covers presence_ being at 0 right after animateTo; otherwise applyFade deletes the card
    // when the fade ends.
    if (presence_->value() <= 0) deleteLater();
}

void SimilarPhotoGroupCard::applyFade()
{
    // presence_ is clamped to 0…1 before use.
    const double presence = std::clamp(presence_->value(), 0.0, 1.0);
    // The effect exists only while the card is partly transparent. setGraphicsEffect(nullptr)
    // deletes the old effect, which is why fade_ is reset to null.
    if (presence < 1.0) {
        if (!fade_) {
            fade_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade_);
        }
        fade_->setOpacity(presence);
    } else if (fade_) {
        setGraphicsEffect(nullptr);
        fade_ = nullptr;
    }
    if (leaving_ && presence <= 0) deleteLater();
}

void SimilarPhotoGroupCard::setSelection(const std::set<std::string>& selection)
{
    // Each tile is set from the new selection; tiles whose state is unchanged do nothing.
    for (SimilarPhotoTile* tile : tiles_) tile->setSelected(selection.count(tile->photo().path) > 0);
}

QRectF SimilarPhotoGroupCard::keepBestRect() const
{
    const QSizeF size = capsuleSize(kKeepBestLabel, keepBestFont());
    // The capsule sits against the right pad and is centred vertically in the title row.
    return {width() - kPad - size.width(), kPad + (titleRowHeight() - size.height()) / 2, size.width(), size.height()};
}

QRectF SimilarPhotoGroupCard::badgeRect() const
{
    const QSizeF size = capsuleSize(recoverableText_, badgeFont());
    const QRectF keep = keepBestRect();
    // The badge sits 8 px to the left of "Keep Best" on the same centre line.
    return {keep.left() - kBadgeGap - size.width(), kPad + (titleRowHeight() - size.height()) / 2, size.width(), size.height()};
}

void SimilarPhotoGroupCard::resizeEvent(QResizeEvent*)
{
    // The strip starts below the title row; its width is clamped at 0 for a card narrower than
    // both pads.
    const int top = static_cast<int>(std::ceil(kPad + titleRowHeight() + kSpacing));
    strip_->setGeometry(static_cast<int>(kPad), top, std::max(0, width() - 2 * static_cast<int>(kPad)), SimilarPhotoTile::tileHeight());
}

void SimilarPhotoGroupCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = rect();
    p.fillPath(Shapes::continuousRoundedRect(card, kRadius), SystemColors::opacity(ColorPalette::cardBackground(), 0.6));
    p.setPen(QPen(SystemColors::opacity(Qt::white, 0.05), 1));
    // The stroke is inset by its width and its radius reduced by half a pixel, so it follows the
    // fill's edge.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(card, 1), kRadius - 0.5));

    const QRectF title(kPad, kPad, width() - 2 * kPad, titleRowHeight());
    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, countText_);

    const QRectF badge = badgeRect();
    p.fillPath(Shapes::capsule(badge), SystemColors::opacity(SystemColors::pink(), 0.1));
    p.setFont(badgeFont());
    p.setPen(SystemColors::opacity(SystemColors::pink(), 0.85));
    p.drawText(badge, Qt::AlignCenter, recoverableText_);

    const QRectF keep = keepBestRect();
    p.save();
    // A pressed capsule draws at 70 %; save and restore keep that opacity from reaching later
    // painting.
    if (keepBestPressed_) p.setOpacity(0.7);
    p.fillPath(Shapes::capsule(keep), SystemColors::opacity(SystemColors::indigo(), 0.12));
    p.setFont(keepBestFont());
    p.setPen(SystemColors::indigo());
    p.drawText(keep, Qt::AlignCenter, kKeepBestLabel);
    p.restore();
}

void SimilarPhotoGroupCard::mousePressEvent(QMouseEvent* e)
{
    // Any press other than a left press inside the capsule clears the pressed state.
    keepBestPressed_ = e->button() == Qt::LeftButton && keepBestRect().contains(e->position());
    update();
}

void SimilarPhotoGroupCard::mouseReleaseEvent(QMouseEvent* e)
{
    // The click counts only when both press and release fall inside the capsule, so dragging off
    // cancels it.
    const bool click = keepBestPressed_ && e->button() == Qt::LeftButton && keepBestRect().contains(e->position());
    keepBestPressed_ = false;
    update();
    if (click) emit keepBestRequested(groupId_);
}

bool SimilarPhotoGroupCard::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (keepBestRect().contains(help->pos())) QToolTip::showText(help->globalPos(), kKeepBestTooltip, this);
        else QToolTip::hideText();
        // The event is consumed, so the base class shows no other tooltip.
        return true;
    }
    return QWidget::event(e);
}
