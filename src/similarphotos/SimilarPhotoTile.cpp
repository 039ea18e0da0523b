/*
 * Builds one tile from three layers. The thumbnail sits at the top-left, a Mark child above it
 * draws the outline and the corner mark, and the tile paints the resolution and size captions
 * below the square. A selection change dims the thumbnail and repaints only the Mark. A left press
 * and release, both on the square, emit toggleRequested for any tile but the best.
 */
#include "similarphotos/SimilarPhotoTile.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "similarphotos/PhotoThumbnail.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kCaptionSpacing = 4, kOutlineWidth = 2, kRadius = 6, kMarkInset = 4, kSelectedOpacity = 0.55;
constexpr double kCheckSize = 16, kBadgePadH = 5, kBadgePadV = 2;
QFont resolutionFont() { return AppFonts::font(8, QFont::Medium); }
QFont sizeFont() { return AppFonts::font(8); }
QFont badgeFont() { return AppFonts::font(8, QFont::Bold); }
}  // namespace

// Draws the outline and the corner mark above the thumbnail.
class SimilarPhotoTile::Mark : public QWidget {
public:
    // The Mark covers only the square and lets presses through to the tile.
    explicit Mark(SimilarPhotoTile* tile) : QWidget(tile), tile_(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, static_cast<int>(kSide), static_cast<int>(kSide));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Unselected copies get a transparent colour, which skips the outline.
        if (const QColor outline = tile_->outlineColor(); outline.alpha() > 0) {
            p.save();
            // A selected outline is dimmed to 0.55, the same as the thumbnail.
            p.setOpacity(tile_->isSelected() ? kSelectedOpacity : 1.0);
            p.setPen(QPen(outline, kOutlineWidth));
            p.setBrush(Qt::NoBrush);
            // The rectangle is inset by the stroke width, so the 2 px stroke stays inside the
            // square.
            p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(QRectF(0, 0, kSide, kSide), kOutlineWidth), kRadius));
            p.restore();
        }
        const QRectF mark = tile_->cornerMarkRect();
        // The best photo always shows the badge and never the check, whatever its selection.
        if (tile_->isBest()) {
            p.fillPath(Shapes::capsule(mark), SystemColors::opacity(SystemColors::green(), 0.8));
            p.setFont(badgeFont());
            p.setPen(Qt::white);
            p.drawText(mark, Qt::AlignCenter, kBestBadge);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::opacity(Qt::black, 0.35));
        p.drawEllipse(mark);
        Symbols::paint(p, mark.center(), tile_->isSelected() ? kSelectedSymbol : kUnselectedSymbol, kCheckSize,
                       tile_->isSelected() ? SystemColors::red() : SystemColors::opacity(Qt::white, 0.8));
    }

private:
    SimilarPhotoTile* tile_;
};

SimilarPhotoTile::SimilarPhotoTile(const SimilarPhoto& photo, bool isBest, bool isSelected, QWidget* parent)
    : QWidget(parent), photo_(photo), best_(isBest), selected_(isSelected)
{
    // An identity is passed only when its device or inode is nonzero; all zeros means there is
    // none.
    thumbnail_ = new PhotoThumbnail(photo.path, kSide, this, photo.identity.device || photo.identity.inode
                                                                   ? std::optional<FileIdentity>(photo.identity)
                                                                   : std::nullopt);
    thumbnail_->move(0, 0);
    thumbnail_->setOpacity(selected_ ? kSelectedOpacity : 1.0);
    // The Mark is created after the thumbnail, so it stacks above it.
    mark_ = new Mark(this);
    // The tile is kSide wide and tileHeight() tall.
    setFixedSize(sizeHint());
    // There is no hand cursor on the best photo, because it ignores clicks.
    if (!best_) setCursor(Qt::PointingHandCursor);
}

int SimilarPhotoTile::tileHeight()
{
    return static_cast<int>(std::ceil(kSide + kCaptionSpacing + QFontMetricsF(resolutionFont()).height() + kCaptionSpacing +
                                      QFontMetricsF(sizeFont()).height()));
}

QSize SimilarPhotoTile::sizeHint() const { return {static_cast<int>(kSide), tileHeight()}; }

void SimilarPhotoTile::setSelected(bool selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    // Only the thumbnail's opacity and the Mark depend on the selection; the captions do not.
    thumbnail_->setOpacity(selected_ ? kSelectedOpacity : 1.0);
    mark_->update();
}

QColor SimilarPhotoTile::outlineColor() const
{
    // Selection is checked before best.
    if (selected_) return SystemColors::red();
    if (best_) return SystemColors::opacity(SystemColors::green(), 0.7);
    return Qt::transparent;
}

QRectF SimilarPhotoTile::cornerMarkRect() const
{
    if (best_) {
        const QFontMetricsF fm(badgeFont());
        const QSizeF size(kBadgePadH + fm.horizontalAdvance(kBestBadge) + kBadgePadH, kBadgePadV + fm.height() + kBadgePadV);
        // The badge is right-aligned, 4 px in from the top-right corner.
        return {kSide - kMarkInset - size.width(), kMarkInset, size.width(), size.height()};
    }
    // The circle is sized by the symbol's painted size at kCheckSize.
    const double d = Symbols::size(kCheckSize).width();
    return {kSide - kMarkInset - d, kMarkInset, d, d};
}

void SimilarPhotoTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The captions start 4 px below the square.
    double y = kSide + kCaptionSpacing;
    const double resolutionHeight = QFontMetricsF(resolutionFont()).height();
    p.setFont(resolutionFont());
    p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.6));
    p.drawText(QRectF(0, y, kSide, resolutionHeight), Qt::AlignHCenter | Qt::AlignTop, photo_.resolutionLabel());
    y += resolutionHeight + kCaptionSpacing;
    p.setFont(sizeFont());
    p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.5));
    p.drawText(QRectF(0, y, kSide, QFontMetricsF(sizeFont()).height()), Qt::AlignHCenter | Qt::AlignTop,
               ByteFormatter::format(photo_.size));
}

void SimilarPhotoTile::mousePressEvent(QMouseEvent* e)
{
    // Presses on the captions do not count.
    pressed_ = e->button() == Qt::LeftButton && e->position().y() < kSide;
}

void SimilarPhotoTile::mouseReleaseEvent(QMouseEvent* e)
{
    // The release must also land on the square; pressed_ is reset either way.
    const bool click = pressed_ && e->button() == Qt::LeftButton && QRectF(0, 0, kSide, kSide).contains(e->position());
    pressed_ = false;
    // One toggle per click, wherever on the square it lands (the corner mark included).
    if (click && !best_) emit toggleRequested(photo_.path);
}
