/*
 * Shows the health check's tips as one clickable row per tip under a header with a bulb, the title
 * and a count badge. showTips runs on every service change and matches rows to tips by id: it
 * keeps the rows it can, creates the missing ones, retires the rest and re-adds the survivors to
 * the layout in tip order. A row's height and its painting come from the same text-column
 * arithmetic, so the height reserved for a row matches what it draws. A row paints itself only
 * while its entrance effect holds the widget's single graphics effect. Once that effect is
 * destroyed, a new hover style paints the row.
 */
#include "dashboard/DashboardRecommendationsSection.h"

#include "dashboard/DashboardStyle.h"
#include "foundation/ColorPalette.h"
#include "healthcheck/HealthTint.h"
#include "kit/AppFonts.h"
#include "kit/HoverPillButtonStyle.h"
#include "kit/Shapes.h"
#include "kit/SlideFade.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace DashboardStyle;

namespace {
constexpr double kRowPadding = 12, kRowSpacing = 12, kTile = 34, kTileRadius = 8, kRowRadius = 10, kTextSpacing = 2;
constexpr double kHeaderSpacing = 6, kBadgePadH = 7, kBadgePadV = 2;
constexpr int kStackSpacing = 12;

QFont tipTitleFont() { return AppFonts::font(12.5, QFont::DemiBold); }
QFont tipDetailFont() { return AppFonts::font(10.5); }
QFont titleFont() { return AppFonts::font(14, QFont::DemiBold); }
QFont countFont() { return AppFonts::font(10, QFont::Bold); }

double chevronWidth() { return Symbols::size(11).width(); }
// The row's width minus both paddings, the 34 tile, the gaps on either side of the text and the
// chevron. For example, at 600 wide this is 518 minus the chevron's width. It never drops below 1,
// so text wrapping never gets a zero or negative width.
double textColumnWidth(double rowWidth) { return std::max(1.0, rowWidth - 2 * kRowPadding - kTile - 2 * kRowSpacing - chevronWidth()); }
double wrappedHeight(const QFont& font, const QString& text, double width)
{
    // The 1e6-tall rectangle leaves the height open, so only the width decides the wrapping.
    // Rounding up keeps heightForWidth and painting on whole pixels.
    return std::ceil(QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height());
}
// The taller of the title line and the badge (count line plus 2 above and below). The card's
// spacer and its painted header both use this height.
double headerHeight() { return std::max(lineHeight(titleFont()), lineHeight(countFont()) + 2 * kBadgePadV); }
}  // namespace

// --- row ----------------------------------------------------------------------------------------

DashboardTipRow::DashboardTipRow(HealthScoreService::Tip tip, QWidget* parent)
    : QAbstractButton(parent), tip_(std::move(tip)),
      style_(new HoverPillButtonStyle(this, [this](QPainter& p) { paintLabel(p); }))
{
    setFocusPolicy(Qt::NoFocus);
    // Fixed vertically with height-for-width, so the layout asks heightForWidth at the row's real
    // width rather than using the size hint's height.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DashboardTipRow::heightForWidth(int width) const
{
    const double column = textColumnWidth(width);
    const double text = wrappedHeight(tipTitleFont(), tip_.title, column) + kTextSpacing +
                        wrappedHeight(tipDetailFont(), tip_.detail, column);
    // The text block or the tile, whichever is taller, plus the padding. For example, if the title
    // wraps to 16 and the detail to 14, the text is 32, below the 34 tile, so the row is 24 + 34 =
    // 58 high.
    return int(std::ceil(2 * kRowPadding + std::max(kTile, text)));
}

// Only a nominal size. The layout sizes the row through heightForWidth.
QSize DashboardTipRow::sizeHint() const { return QSize(600, heightForWidth(600)); }

HoverPillButtonStyle* DashboardTipRow::hoverStyle() const { return style_; }
// style_ is a QPointer, so it reads null once the hover style object is gone. That is how the row
// knows it is still entering.
bool DashboardTipRow::isEntering() const { return !style_; }

void DashboardTipRow::enter(const Motion& motion, qreal distance)
{
    // A widget has one effect: the entrance takes the hover style's place while it runs.
    SlideFadeEffect* entrance = SlideFadeEffect::enter(this, motion, distance);
    // When no entrance is returned, the row is left as it is.
    if (!entrance) return;
    // Queued: the entrance is dropped from inside setGraphicsEffect, which must finish first.
    connect(entrance, &QObject::destroyed, this, [this] {
        // The null check keeps a second hover style from being made if one already exists.
        if (!style_) style_ = new HoverPillButtonStyle(this, [this](QPainter& p) { paintLabel(p); });
    }, Qt::QueuedConnection);
}

void DashboardTipRow::paintEvent(QPaintEvent*)
{
    // With its hover style the row is painted by the style; without it, while entering, by itself.
    if (style_) return;
    QPainter p(this);
    paintLabel(p);
}

void DashboardTipRow::paintLabel(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QColor color = healthTintColor(tip_.color);
    paintTile(p, r, kRowRadius, SystemColors::opacity(color, 0.05), SystemColors::opacity(color, 0.12));
    // The icon tile is square and vertically centred, inset by the row padding from the left.
    const QRectF tile(r.left() + kRowPadding, r.center().y() - kTile / 2, kTile, kTile);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(color, 0.12));
    p.drawPath(Shapes::continuousRoundedRect(tile, kTileRadius));
    Symbols::paint(p, tile.center(), tip_.icon, 15, color);

    const double column = textColumnWidth(r.width());
    const double titleH = wrappedHeight(tipTitleFont(), tip_.title, column);
    const double detailH = wrappedHeight(tipDetailFont(), tip_.detail, column);
    // Title and detail are centred as one block. For example, in a 58-high row with 32 of text,
    // top = 29 − 16 = 13.
    const double top = r.center().y() - (titleH + kTextSpacing + detailH) / 2;
    const double left = tile.right() + kRowSpacing;
    // Tips are shown as they are: plain text, wrapping.
    p.setFont(tipTitleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(left, top, column, titleH), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, tip_.title);
    p.setFont(tipDetailFont());
    p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.8));
    p.drawText(QRectF(left, top + titleH + kTextSpacing, column, detailH), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               tip_.detail);
    // The chevron is centred in the width textColumnWidth reserved for it at the right padding.
    Symbols::paint(p, QPointF(r.right() - kRowPadding - chevronWidth() / 2, r.center().y()), QStringLiteral("chevron.right"),
                   11, SystemColors::opacity(ColorPalette::subtleText(), 0.5));
}

// --- card ---------------------------------------------------------------------------------------

DashboardRecommendationsSection::DashboardRecommendationsSection(HealthScoreService& healthScore,
                                                                 std::function<void(AppMode)> selectMode, QWidget* parent)
    : QWidget(parent), health_(healthScore), selectMode_(std::move(selectMode)), column_(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const int pad = int(kCardPadding);
    column_->setContentsMargins(pad, pad, pad, pad);
    column_->setSpacing(kStackSpacing);
    // A spacer takes no layout spacing of its own, so the header's gap is added to it.
    column_->addSpacing(int(headerHeight()) + kStackSpacing);
    // Each change of the service rebuilds the rows from its current tips.
    connect(&health_, &HealthScoreService::changed, this, [this] { showTips(health_.tips()); });
    // Fills the card once at construction, before any change arrives.
    showTips(health_.tips());
}

void DashboardRecommendationsSection::showTips(const std::vector<HealthScoreService::Tip>& tips)
{
    // A change the card shows moves its rows; the card's own coming and going does not.
    const bool animated = isVisible() && !tips.empty();
    // Without tips the card is absent and leaves no gap.
    setVisible(!tips.empty());
    // If the ids match one for one and in order, the rows stay as they are. A tip whose id is
    // unchanged keeps its row, together with the tip copy that row was built with.
    bool same = tips.size() == rows_.size();
    for (size_t i = 0; same && i < tips.size(); ++i) same = tips[i].id == rows_[i]->tip().id;
    if (same) return;

    std::vector<DashboardTipRow*> rows, entering;
    for (const HealthScoreService::Tip& tip : tips) {
        // Claimed rows are set to null, so a second tip with the same id finds no match and gets a
        // new row.
        const auto kept = std::find_if(rows_.begin(), rows_.end(), [&](DashboardTipRow* r) { return r && r->tip().id == tip.id; });
        if (kept != rows_.end()) {
            rows.push_back(*kept);
            *kept = nullptr;
            continue;
        }
        auto* row = new DashboardTipRow(tip, this);
        // The tip's mode is captured by value, so the click still works after the tips vector is
        // gone.
        connect(row, &QAbstractButton::clicked, this, [this, mode = tip.mode] { selectMode_(mode); });
        rows.push_back(row);
        entering.push_back(row);
    }
    // Entries still non-null here are rows whose tips are gone. Each is removed from the layout
    // and deleted later, after its leaving picture is taken.
    for (DashboardTipRow* gone : rows_) {
        if (!gone) continue;
        if (animated) LeavingPicture::leave(gone, rowMotion(), gone->height());  // sinks by its own height
        column_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // The rows in the tips' order, after the header's spacer.
    for (DashboardTipRow* row : rows) column_->removeWidget(row);
    // Removing and then re-adding moves every row to the layout's end, so the order follows the
    // tips.
    for (DashboardTipRow* row : rows) column_->addWidget(row);
    rows_ = std::move(rows);
    if (animated) {
        // Each rises by its own height; the card grows to take it once the page is laid out again.
        const int width = std::max(1, static_cast<int>(this->width() - 2 * kCardPadding));
        for (DashboardTipRow* row : entering) {
            // Shown before enter, so the entrance runs on a visible widget.
            row->show();
            row->enter(rowMotion(), row->heightForWidth(width));
        }
    }
    // Repaints the header, since the count badge reads rows_.size().
    update();
}

void DashboardRecommendationsSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()));
    const QRectF header(kCardPadding, kCardPadding, width() - 2 * kCardPadding, headerHeight());
    const double bulb = Symbols::size(12).width();
    Symbols::paint(p, QPointF(header.left() + bulb / 2, header.center().y()), QStringLiteral("lightbulb.fill"), 12,
                   SystemColors::opacity(SystemColors::yellow(), 0.8));
    const QString count = QString::number(rows_.size());
    // For example, a count whose text is 7 wide gets a badge 7 + 14 = 21 wide, rounded up.
    const double badgeW = std::ceil(textWidth(countFont(), count) + 2 * kBadgePadH);
    const double badgeH = lineHeight(countFont()) + 2 * kBadgePadV;
    const QRectF badge(header.right() - badgeW, header.center().y() - badgeH / 2, badgeW, badgeH);
    // The title fills the space between the bulb and the badge, with kHeaderSpacing on each side
    // of it.
    drawLine(p, QRectF(header.left() + bulb + kHeaderSpacing, header.top(), badge.left() - header.left() - bulb - 2 * kHeaderSpacing,
                       header.height()),
             titleFont(), ColorPalette::primaryText(), kTitle);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(Qt::white, 0.06));
    p.drawPath(Shapes::capsule(badge));
    drawLine(p, badge, countFont(), ColorPalette::subtleText(), count, Qt::AlignCenter);
}
