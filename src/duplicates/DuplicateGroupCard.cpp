/*
 * Draws one duplicate group as a card and answers clicks on it, from geometry it works out on each
 * call. The trailing capsules are laid out right to left: Keep Newest at the header's padding, the
 * wasted bytes to its left, then the selected badge. keepNewestRect, wastedRect and badgeRect each
 * derive from the one before, and the name column ends where the leftmost capsule begins. Rows
 * stack under the header at a fixed stride. paint, hitTest and height all rely on that same
 * stride, so they stay in step.
 */
#include "duplicates/DuplicateGroupCard.h"

#include "duplicates/DuplicateFileRow.h"
#include "duplicates/FileTypeIcon.h"
#include "foundation/ColorPalette.h"
#include "foundation/FileStyleByteFormatter.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace D = Painting;

namespace {
constexpr double kStackSpacing = 2, kBadgePadH = 6, kBadgePadV = 2, kWastedPadH = 8, kWastedPadV = 3;
constexpr double kKeepPadH = 8, kKeepPadV = 3;
QFont nameFont() { return AppFonts::font(12, QFont::Medium); }
QFont subtitleFont() { return AppFonts::font(10); }
QFont badgeFont() { return AppFonts::font(10); }
QFont wastedFont() { return AppFonts::font(10, QFont::DemiBold); }
QFont keepFont() { return AppFonts::font(10, QFont::Medium); }

// The name line and the subtitle line, stacked with kStackSpacing between them; the header centres
// this block.
double stackHeight() { return D::lineHeight(nameFont()) + kStackSpacing + D::lineHeight(subtitleFont()); }

QString bytes(uint64_t value)
{
    // Sizes above the int64 range are clamped before the signed conversion, so they cannot turn
    // negative.
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return FileStyleByteFormatter::format(static_cast<int64_t>(std::min(value, kMax)));
}

// A capsule of `text` with its padding, its trailing edge at `right`, centred on `cy`.
QRectF capsuleBefore(double right, double cy, const QString& text, const QFont& font, double padH, double padV)
{
    // Padding on both sides of the text and above and below the line. The capsule's right edge
    // lands exactly on `right`.
    const double w = padH + D::textWidth(font, text) + padH, h = padV + D::lineHeight(font) + padV;
    return {right - w, cy - h / 2, w, h};
}
}  // namespace

DuplicateGroupCard::DuplicateGroupCard(const DuplicateGroup& group, const std::set<std::string>& selection, bool isOpen,
                                       double openness, const std::optional<QUuid>& hoveredFile)
    : group_(group), selection_(selection), open_(isOpen), openness_(std::clamp(openness, 0.0, 1.0)), hovered_(hoveredFile),
      selected_(selectedInGroup(group, selection))
{
}

int DuplicateGroupCard::selectedInGroup(const DuplicateGroup& group, const std::set<std::string>& selection)
{
    // Skips the scan over the group's files when nothing is ticked anywhere.
    if (selection.empty()) return 0;
    return static_cast<int>(std::count_if(group.files.begin(), group.files.end(),
                                          [&](const DuplicateFile& f) { return selection.count(f.path) > 0; }));
}

Date DuplicateGroupCard::latestDate(const DuplicateGroup& group)
{
    // Starts from the distant past, so an empty group yields that date and no row matches it.
    Date latest = Date::distantPast();
    for (const DuplicateFile& f : group.files) latest = std::max(latest, f.modDate);
    return latest;
}

double DuplicateGroupCard::headerHeight()
{
    // Computed on the first call and cached for the process, using the fonts as they are at that
    // moment.
    static const double h = std::ceil(kPadV + std::max({FileTypeIcon::kSide, stackHeight(), kChevronBox}) + kPadV);
    return h;
}

double DuplicateGroupCard::height(size_t files, double openness)
{
    // A closed card, or one with no files, is header only. With 3 files at openness 0.5, the card
    // adds half of (3 row heights + 2 × kRowSpacing + kRowsBottom).
    if (files == 0 || openness <= 0) return headerHeight();
    const double n = static_cast<double>(files);
    const double rows = n * DuplicateFileRow::height() + (n - 1) * kRowSpacing + kRowsBottom;
    return headerHeight() + std::clamp(openness, 0.0, 1.0) * rows;
}

// The card is named after its first member, which is the first in walk order.
QString DuplicateGroupCard::name() const { return group_.files.empty() ? kUnknownName : group_.files.front().name; }

// The copy count fills %1 and the formatted size of one copy fills %2.
QString DuplicateGroupCard::subtitle() const { return kCopiesFormat.arg(group_.files.size()).arg(bytes(group_.size)); }

QString DuplicateGroupCard::wastedText() const { return kWastedFormat.arg(bytes(group_.wastedSpace())); }

QString DuplicateGroupCard::selectedBadgeText() const { return selected_ > 0 ? kSelectedFormat.arg(selected_) : QString(); }

QString DuplicateGroupCard::chevronSymbol() const
{
    return open_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

QRectF DuplicateGroupCard::headerRect(const QRectF& card) const { return {card.left(), card.top(), card.width(), headerHeight()}; }

QRectF DuplicateGroupCard::keepNewestRect(const QRectF& card) const
{
    const QRectF header = headerRect(card);
    return capsuleBefore(header.right() - kPadH, header.center().y(), kKeepNewestLabel, keepFont(), kKeepPadH, kKeepPadV);
}

QRectF DuplicateGroupCard::wastedRect(const QRectF& card) const
{
    return capsuleBefore(keepNewestRect(card).left() - kSpacing, headerRect(card).center().y(), wastedText(), wastedFont(),
                         kWastedPadH, kWastedPadV);
}

QRectF DuplicateGroupCard::badgeRect(const QRectF& card) const
{
    // An empty rect when no copy is ticked; paint draws no badge in that case.
    if (selected_ == 0) return {};
    return capsuleBefore(wastedRect(card).left() - kSpacing, headerRect(card).center().y(), selectedBadgeText(), badgeFont(),
                         kBadgePadH, kBadgePadV);
}

QRectF DuplicateGroupCard::rowRect(const QRectF& card, size_t file) const
{
    const double stride = DuplicateFileRow::height() + kRowSpacing;
    // The row width is clamped at zero, so a card narrower than the row insets still gives a valid
    // rect.
    return {card.left() + kRowsLeft, card.top() + headerHeight() + static_cast<double>(file) * stride,
            std::max(0.0, card.width() - kRowsLeft - kRowsRight), DuplicateFileRow::height()};
}

DuplicateGroupCard::Hit DuplicateGroupCard::hitTest(const QRectF& card, const QPointF& pos) const
{
    // The header is tested before the rows, and within it the Keep Newest capsule takes precedence
    // over the rest of the header.
    if (!card.contains(pos)) return {};
    if (headerRect(card).contains(pos))
        return {keepNewestRect(card).contains(pos) ? Hit::Part::keepNewest : Hit::Part::header};
    // Rows answer only when the card is both headed open and fully open, so a click during the
    // animation hits nothing.
    if (!open_ || openness_ < 1) return {};
    for (size_t i = 0; i < group_.files.size(); ++i) {
        const QRectF row = rowRect(card, i);
        if (!row.contains(pos)) continue;
        const DuplicateFile& f = group_.files[i];
        const bool hovered = hovered_ == f.id;
        // A row painter is built just to test geometry; both tick flags are passed false and only
        // the hover state is passed through.
        switch (DuplicateFileRow(f, false, false, hovered).hitTest(row, pos)) {
        case DuplicateFileRow::Part::tickBox: return {Hit::Part::tickBox, static_cast<int>(i)};
        case DuplicateFileRow::Part::revealButton: return {Hit::Part::revealButton, static_cast<int>(i)};
        case DuplicateFileRow::Part::body: return {Hit::Part::row, static_cast<int>(i)};
        case DuplicateFileRow::Part::none: break;
        }
    }
    return {};
}

void DuplicateGroupCard::paint(QPainter& p, const QRectF& card, const QRectF& visible) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = SystemColors::opacity(ColorPalette::cardBackground(), 0.6), edge = SystemColors::opacity(Qt::white, 0.05);
    // The cache key includes both colours' ARGB names, so a different fill or edge is drawn under
    // a different key.
    D::cached(p, card, QStringLiteral("duplicate card %1 %2").arg(fill.name(QColor::HexArgb), edge.name(QColor::HexArgb)),
              [&](QPainter& q, const QRectF& r) {
                  q.fillPath(Shapes::continuousRoundedRect(r, kRadius), fill);
                  q.setPen(QPen(edge, 1));
                  q.setBrush(Qt::NoBrush);
                  q.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), kRadius - 0.5));
              });

    // Header, leading side: chevron, type tile, name over copies and size.
    const QRectF header = headerRect(card);
    const double cy = header.center().y();
    double x = header.left() + kPadH;
    // x moves left to right across the chevron and the type tile, and ends where the name column
    // starts.
    Symbols::paint(p, {x + kChevronBox / 2, cy}, chevronSymbol(), 10, ColorPalette::subtleText());
    x += kChevronBox + kSpacing;
    FileTypeIcon(group_.files.empty() ? QString() : group_.files.front().name).paint(p, {x, cy - FileTypeIcon::kSide / 2});
    x += FileTypeIcon::kSide + kSpacing;

    // Trailing side, right to left: Keep Newest, wasted bytes, the selected badge.
    const QColor red = SystemColors::red(), indigo = SystemColors::indigo();
    const QRectF keep = keepNewestRect(card);
    D::fillCapsule(p, keep, SystemColors::opacity(indigo, 0.12));
    D::text(p, keep, kKeepNewestLabel, keepFont(), indigo, Qt::AlignCenter);
    const QRectF wasted = wastedRect(card);
    D::fillCapsule(p, wasted, SystemColors::opacity(red, 0.1));
    D::text(p, wasted, wastedText(), wastedFont(), SystemColors::opacity(red, 0.9), Qt::AlignCenter);
    // The name column stops before the leftmost capsule drawn: the wasted one, or the badge when
    // something is ticked.
    double textRight = wasted.left() - kSpacing;
    if (selected_ > 0) {
        const QRectF badge = badgeRect(card);
        D::fillCapsule(p, badge, SystemColors::opacity(red, 0.1));
        D::text(p, badge, selectedBadgeText(), badgeFont(), SystemColors::opacity(red, 0.8), Qt::AlignCenter);
        textRight = badge.left() - kSpacing;
    }
    // Clamped at zero on cards too narrow for the text.
    const double textW = std::max(0.0, textRight - x);
    const double top = cy - stackHeight() / 2;
    D::text(p, QRectF(x, top, textW, D::lineHeight(nameFont())), name(), nameFont(), ColorPalette::primaryText());
    D::text(p, QRectF(x, top + D::lineHeight(nameFont()) + kStackSpacing, textW, D::lineHeight(subtitleFont())), subtitle(),
            subtitleFont(), ColorPalette::subtleText());

    // The copies, fading in as the card opens; the card's edge cuts what is not yet uncovered.
    if (openness_ > 0 && !group_.files.empty()) {
        // Clipping to the rounded card cuts rows that are only partly uncovered. Multiplying the
        // opacity fades every row in with openness.
        p.setClipPath(Shapes::continuousRoundedRect(card, kRadius));
        p.setOpacity(p.opacity() * openness_);
        // Every copy carrying the latest date is marked newest, so ties show several newest rows.
        const Date latest = latestDate(group_);
        const double stride = DuplicateFileRow::height() + kRowSpacing;
        const double firstTop = card.top() + headerHeight();
        // Skips the rows above the visible area. With firstTop 50, stride 51 and visible top 200,
        // floor(150/51) makes the first drawn row 2.
        const auto first = static_cast<size_t>(std::max(0.0, std::floor((visible.top() - firstTop) / stride)));
        for (size_t i = first; i < group_.files.size(); ++i) {
            const QRectF row = rowRect(card, i);
            // Stops at the first row that starts below either the card's bottom or the visible
            // bottom.
            if (row.top() >= std::min(card.bottom(), visible.bottom())) break;
            const DuplicateFile& f = group_.files[i];
            DuplicateFileRow(f, selection_.count(f.path) > 0, f.modDate == latest, hovered_ == f.id).paint(p, row);
        }
    }
    // Undoes the clip and opacity set above, so the next card starts from a clean painter.
    p.restore();
}
