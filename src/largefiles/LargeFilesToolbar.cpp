/*
 * Lays out the list's toolbar from the right edge inward: the select-all button, then the sort
 * chips in reverse, then the painted "Sort:" label. The search field gets whatever width remains,
 * up to a cap. Sort chips are built in allSortOptions order, which setState uses to pair chip i
 * with option i. Edits and clicks are only forwarded as signals.
 */
#include "largefiles/LargeFilesToolbar.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/SearchField.h"
#include "kit/SystemColors.h"
#include "kit/TintedButton.h"

#include <QPainter>
#include <cmath>

namespace D = Painting;

namespace {
constexpr double kPadH = 24, kPadV = 8, kSpacing = 12, kSortSpacing = 4;
QFont sortLabelFont() { return AppFonts::font(10); }

TintedButton::Look sortChipLook(bool active)
{
    const QColor accent = ColorPalette::accent();
    TintedButton::Look look;
    look.font = AppFonts::font(10, active ? QFont::Bold : QFont::Medium);
    look.padH = 6;
    look.padV = 3;
    look.radius = -1;
    look.fill = active ? SystemColors::opacity(accent, 0.15) : QColor(Qt::transparent);
    look.content = active ? accent : ColorPalette::subtleText();
    return look;
}

TintedButton::Look selectAllLook()
{
    TintedButton::Look look;
    look.font = AppFonts::font(10, QFont::Medium);
    look.content = ColorPalette::secondaryText();
    return look;
}

SearchField::Look searchLook()
{
    return {10, ColorPalette::subtleText(), AppFonts::font(11), 6, 8, 5, 6, SystemColors::opacity(Qt::white, 0.06)};
}
}  // namespace

LargeFilesToolbar::LargeFilesToolbar(QWidget* parent)
    : QWidget(parent), search_(new SearchField(kSearchPlaceholder, searchLook(), this)),
      selectAll_(new TintedButton(kSelectAllLabel, selectAllLook(), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (SortOption option : allSortOptions) {
        auto* chip = new TintedButton(rawValue(option), sortChipLook(false), this);
        connect(chip, &QAbstractButton::clicked, this, [this, option] { emit sortChosen(option); });
        sortChips_.push_back(chip);
    }
    connect(search_, &SearchField::textChanged, this, &LargeFilesToolbar::searchChanged);
    connect(selectAll_, &QAbstractButton::clicked, this, &LargeFilesToolbar::selectAllClicked);
}

void LargeFilesToolbar::setState(SortOption sortBy, bool allSelected)
{
    for (size_t i = 0; i < sortChips_.size(); ++i) sortChips_[i]->setLook(sortChipLook(allSortOptions[i] == sortBy));
    selectAll_->setText(allSelected ? kDeselectAllLabel : kSelectAllLabel);
    // Lays the bar out again because the bold active chip and the longer "Deselect All" label can
    // change widths.
    resizeEvent(nullptr);
}

QSize LargeFilesToolbar::sizeHint() const
{
    const double content = std::max({double(search_->sizeHint().height()), double(sortChips_.front()->sizeHint().height()),
                                     double(selectAll_->sizeHint().height())});
    // Height is the tallest control plus the vertical pad on both sides. The width is only a
    // preference, since the policy expands.
    return {600, static_cast<int>(std::ceil(kPadV + content + kPadV))};
}

void LargeFilesToolbar::resizeEvent(QResizeEvent*)
{
    const double cy = height() / 2.0;
    // Sets a widget to its size hint, vertically centred, with its right edge at `right`, and
    // returns its left edge for the next widget.
    const auto place = [&](QWidget* w, double right) {
        const QSize s = w->sizeHint();
        w->setGeometry(QRectF(right - s.width(), cy - s.height() / 2.0, s.width(), s.height()).toRect());
        return right - s.width();
    };
    double right = place(selectAll_, width() - kPadH) - kSpacing;
    // Counts down so the last chip lands rightmost; `i-- > 0` stops after index 0 without wrapping
    // the unsigned counter.
    for (size_t i = sortChips_.size(); i-- > 0;) right = place(sortChips_[i], right) - kSortSpacing;
    const double sortLabelLeft = right - D::textWidth(sortLabelFont(), kSortLabel);
    // Clamped so a narrow bar gives the field zero width rather than negative. For example, a
    // label left edge at 380 gives 380 − 12 − 24 = 344, which is capped to 200.
    const double searchW = std::clamp(sortLabelLeft - kSpacing - kPadH, 0.0, kMaxSearchWidth);
    const double searchH = search_->sizeHint().height();
    search_->setGeometry(QRectF(kPadH, cy - searchH / 2, searchW, searchH).toRect());
    update();
}

void LargeFilesToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), SystemColors::opacity(Qt::white, 0.02));
    const double labelW = D::textWidth(sortLabelFont(), kSortLabel);
    // The label's position follows the first chip's placed geometry, so painting depends on
    // resizeEvent having run.
    const double right = sortChips_.front()->geometry().left() - kSortSpacing;
    D::text(p, QRectF(right - labelW, 0, labelW + 1, height()), kSortLabel, sortLabelFont(), ColorPalette::subtleText());
}
