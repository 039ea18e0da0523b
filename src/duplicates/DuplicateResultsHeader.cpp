/*
 * Lays out the results header as a top row, a full-width search field under it and a one-pixel
 * divider at the bottom. The top row holds the gradient tile, the title lines, three stat cards,
 * the keep button and the round rescan button. resizeEvent places the child widgets inward from
 * the right edge, and the painted stat cards are then placed leftward from the keep button's
 * geometry, so painting relies on resizeEvent having run. setFigures calls it for that reason. The
 * titles get whatever width is left between the tile and the leftmost card.
 */
#include "duplicates/DuplicateResultsHeader.h"

#include "foundation/ColorPalette.h"
#include "foundation/FileStyleByteFormatter.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/ProminentActionButton.h"
#include "kit/SearchField.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TintedButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <limits>

namespace D = Painting;

namespace {
constexpr double kPadH = 16, kPadV = 12, kRowSpacing = 12, kItemSpacing = 8, kTile = 44, kTileRadius = 12;
constexpr double kTitleSpacing = 3, kCardSpacing = 8, kCardPadH = 10, kCardPadV = 6, kCardLineSpacing = 2, kCardRadius = 8;
constexpr double kRescanSide = 32, kDivider = 1;
QFont titleFont() { return AppFonts::font(18, QFont::Bold); }
QFont subtitleFont() { return AppFonts::font(12); }
QFont cardValueFont() { return AppFonts::font(12, QFont::Bold); }
QFont cardCaptionFont() { return AppFonts::font(9, QFont::Medium); }

// Height of the title over the subtitle, used both to centre them on the row and to size the row.
double titlesHeight() { return D::lineHeight(titleFont()) + kTitleSpacing + D::lineHeight(subtitleFont()); }
double cardHeight() { return kCardPadV + D::lineHeight(cardValueFont()) + kCardLineSpacing + D::lineHeight(cardCaptionFont()) + kCardPadV; }

TintedButton::Look rescanLook()
{
    TintedButton::Look look;
    look.symbol = DuplicateResultsHeader::kRescanSymbol;
    look.symbolSize = 14;
    look.font = AppFonts::font(12);
    look.radius = -1;
    look.fill = SystemColors::opacity(SystemColors::indigo(), 0.12);
    look.content = SystemColors::indigo();
    look.fixedSize = QSizeF(kRescanSide, kRescanSide);
    return look;
}

SearchField::Look searchLook()
{
    return {12, ColorPalette::subtleText(), AppFonts::font(12), 6, 10, 6, 6, ColorPalette::surfaceLight()};
}
}  // namespace

QColor DuplicateResultsHeader::fill() { return SystemColors::opacity(ColorPalette::cardBackground(), 0.5); }

DuplicateResultsHeader::DuplicateResultsHeader(QWidget* parent)
    : QWidget(parent),
      keepOne_(new ProminentActionButton(kKeepOneLabel, kKeepOneSymbol, {SystemColors::indigo(), SystemColors::purple()},
                                         [this] { emit keepOneRequested(); }, this)),
      rescan_(new TintedButton(QString(), rescanLook(), this)),
      search_(new SearchField(kSearchPlaceholder, searchLook(), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    keepOne_->setToolTip(kKeepOneToolTip);
    rescan_->setToolTip(kRescanToolTip);
    connect(rescan_, &QAbstractButton::clicked, this, &DuplicateResultsHeader::rescanRequested);
    connect(search_, &SearchField::textChanged, this, &DuplicateResultsHeader::searchChanged);
    setFigures(0, 0, 0, 0);
}

void DuplicateResultsHeader::setFigures(qsizetype groups, int64_t duplicates, uint64_t wastedBytes, double scanSeconds)
{
    // The formatter takes a signed count, so a byte total above the largest int64_t is clamped to
    // it and does not wrap to a negative value.
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    const QString wasted = FileStyleByteFormatter::format(static_cast<int64_t>(std::min(wastedBytes, kMax)));
    // Each arg fills the lowest remaining placeholder: 3 groups and 5 duplicates give "3 groups •
    // 5 duplicates • " followed by the wasted text and " wasted".
    subtitle_ = kSubtitleFormat.arg(groups).arg(duplicates).arg(wasted);
    // Card order is Wasted, Groups, Time. statCardRect lays them out from the last one leftward,
    // so index 0 ends up leftmost.
    cards_ = {{{wasted, kWastedCaption, SystemColors::red()},
               {QString::number(groups), kGroupsCaption, SystemColors::indigo()},
               {kTimeFormat.arg(scanSeconds, 0, 'f', 1), kTimeCaption, SystemColors::cyan()}}};
    // Card widths follow their new text, so the children are placed again before the repaint.
    // resizeEvent never reads its event, which is why a null pointer is passed.
    resizeEvent(nullptr);
    update();
}

double DuplicateResultsHeader::rowHeight() const
{
    // The row is as tall as its tallest item, and every item is centred on the row's middle line.
    return std::max({kTile, titlesHeight(), cardHeight(), static_cast<double>(keepOne_->sizeHint().height()), kRescanSide});
}

QSize DuplicateResultsHeader::sizeHint() const
{
    // Padding, the row, the spacing, the search field, padding and the divider, rounded up so the
    // last pixel row is not cut off. The width of 600 is only a preferred value.
    const double h = kPadV + rowHeight() + kRowSpacing + search_->sizeHint().height() + kPadV + kDivider;
    return {600, static_cast<int>(std::ceil(h))};
}

// The height never goes below the hint; only the width may shrink, to 200.
QSize DuplicateResultsHeader::minimumSizeHint() const { return {200, sizeHint().height()}; }

QSizeF DuplicateResultsHeader::statCardSize(size_t index) const
{
    const StatCard& c = cards_[index];
    // A card is as wide as its wider line plus padding on both sides.
    const double w = std::max(D::textWidth(cardValueFont(), c.value), D::textWidth(cardCaptionFont(), c.caption));
    return {kCardPadH + w + kCardPadH, cardHeight()};
}

QRectF DuplicateResultsHeader::statCardRect(size_t index) const
{
    // Right to left from the keep button: Time, Groups, Wasted.
    double right = keepOne_->geometry().left() - kItemSpacing;
    // Walks from the last card down to index, moving right leftward past each card and its
    // spacing. Example: keep's left at 500 and cards 60, 50 and 40 wide give right = 492, so Time
    // spans 452–492, Groups 394–444 and Wasted 326–386. An index of 3 or more gets an empty
    // rectangle.
    for (size_t i = cards_.size(); i-- > index;) {
        const QSizeF size = statCardSize(i);
        if (i == index) return {right - size.width(), kPadV + (rowHeight() - size.height()) / 2, size.width(), size.height()};
        right -= size.width() + kCardSpacing;
    }
    return {};
}

void DuplicateResultsHeader::resizeEvent(QResizeEvent*)
{
    const double row = rowHeight();
    const double cy = kPadV + row / 2;
    // Rescan is pinned inside the right padding and the keep button sits one item spacing left of
    // it, both centred on the row's middle line.
    const QRectF rescan(width() - kPadH - kRescanSide, cy - kRescanSide / 2, kRescanSide, kRescanSide);
    rescan_->setGeometry(rescan.toRect());
    const QSize keep = keepOne_->sizeHint();
    keepOne_->setGeometry(QRectF(rescan.left() - kItemSpacing - keep.width(), cy - keep.height() / 2.0, keep.width(), keep.height())
                              .toRect());
    const double searchTop = kPadV + row + kRowSpacing;
    // The search field spans the width between the side paddings, one row spacing below the top
    // row.
    search_->setGeometry(QRectF(kPadH, searchTop, width() - 2 * kPadH, search_->sizeHint().height()).toRect());
}

void DuplicateResultsHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The background stops above the last pixel row, where the faint white divider is drawn.
    const double dividerTop = height() - kDivider;
    p.fillRect(QRectF(0, 0, width(), dividerTop), fill());
    p.fillRect(QRectF(0, dividerTop, width(), kDivider), SystemColors::opacity(Qt::white, 0.06));

    const double cy = kPadV + rowHeight() / 2;
    const QColor indigo = SystemColors::indigo(), purple = SystemColors::purple();
    const QRectF tile(kPadH, cy - kTile / 2, kTile, kTile);
    QLinearGradient tileFill(tile.topLeft(), tile.bottomRight());
    tileFill.setColorAt(0, SystemColors::opacity(indigo, 0.2));
    tileFill.setColorAt(1, SystemColors::opacity(purple, 0.1));
    // The tile's gradient runs diagonally, from a stronger indigo at the top-left to a fainter
    // purple at the bottom-right.
    p.fillPath(Shapes::continuousRoundedRect(tile, kTileRadius), tileFill);
    Symbols::paint(p, tile.center(), kTileSymbol, 20, indigo);

    const double titlesX = tile.right() + kItemSpacing;
    // The titles end one spacing before the Wasted card. On a narrow header their width is held at
    // zero rather than going negative.
    const double titlesRight = statCardRect(0).left() - kItemSpacing;
    const double titlesW = std::max(0.0, titlesRight - titlesX);
    const double top = cy - titlesHeight() / 2;
    D::text(p, QRectF(titlesX, top, titlesW, D::lineHeight(titleFont())), kTitle, titleFont(), ColorPalette::primaryText());
    D::text(p, QRectF(titlesX, top + D::lineHeight(titleFont()) + kTitleSpacing, titlesW, D::lineHeight(subtitleFont())),
            subtitle_, subtitleFont(), ColorPalette::subtleText());

    for (size_t i = 0; i < cards_.size(); ++i) {
        const QRectF r = statCardRect(i);
        const StatCard& c = cards_[i];
        p.fillPath(Shapes::continuousRoundedRect(r, kCardRadius), SystemColors::opacity(c.color, 0.08));
        p.setPen(QPen(SystemColors::opacity(c.color, 0.15), 1));
        p.setBrush(Qt::NoBrush);
        // The outline uses the rectangle Shapes::strokeRect gives for a 1-pixel pen and a radius
        // half a pixel smaller, so it follows the curve of the fill.
        p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), kCardRadius - 0.5));
        const double valueTop = r.top() + kCardPadV;
        D::text(p, QRectF(r.left(), valueTop, r.width(), D::lineHeight(cardValueFont())), c.value, cardValueFont(), c.color,
                Qt::AlignCenter);
        D::text(p, QRectF(r.left(), valueTop + D::lineHeight(cardValueFont()) + kCardLineSpacing, r.width(),
                          D::lineHeight(cardCaptionFont())),
                c.caption, cardCaptionFont(), ColorPalette::subtleText(), Qt::AlignCenter);
    }
}
