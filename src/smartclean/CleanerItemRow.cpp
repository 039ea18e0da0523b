/*
 * Draws one list row for a CleanerItem and turns a click on its check box, or a pick from its
 * context menu, into a flip of the item's selection followed by the owner's onToggle callback.
 * setItem rebinds the row to another item and moves the single `changed` connection with it, so
 * only the item being shown repaints the row. All geometry comes from the current width and the
 * class constants. paintEvent and the mouse handlers share the same rectangle functions, so what
 * is drawn and what is hit agree. The owner sets the lock flag, and both the click path and the
 * menu path check it.
 */
#include "smartclean/CleanerItemRow.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "platform/FileRevealer.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
QFont nameFont() { return AppFonts::font(12, QFont::Medium); }
QFont sizeFont() { return AppFonts::font(11, QFont::Medium); }
}  // namespace

CleanerItemRow::CleanerItemRow(CleanerItemPtr item, QColor categoryColor, uint64_t maxSize, std::function<void()> onToggle,
                               QWidget* parent)
    : QWidget(parent), onToggle_(std::move(onToggle))
{
    // The row spreads across the list's width; its height is fixed by sizeHint, which comes from
    // height().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setItem(std::move(item), categoryColor, maxSize);
}

void CleanerItemRow::setItem(CleanerItemPtr item, QColor categoryColor, uint64_t maxSize)
{
    // A new connection is made only when the item changes; the same item with a new colour or
    // maxSize just repaints. Disconnecting first keeps an item that has scrolled away from
    // repainting this row.
    if (item != item_) {
        disconnect(watch_);
        item_ = std::move(item);
        // A null item leaves the row unconnected, and paintEvent then draws nothing.
        if (item_) watch_ = connect(item_.get(), &CleanerItem::changed, this, qOverload<>(&QWidget::update));
    }
    color_ = categoryColor;
    maxSize_ = maxSize;
    update();
}

double CleanerItemRow::height()
{
    // Static, so the list can size rows without making one. Example: with a name font line under
    // 30 px, the tile decides and the row is ceil(7 + 30 + 7) = 44 px.
    return std::ceil(kPadV + std::max({kBox, kTile, QFontMetricsF(nameFont()).height()}) + kPadV);
}

double CleanerItemRow::fillWidth(uint64_t size, uint64_t maxSize)
{
    // A zero maxSize gives a zero fraction instead of a division by zero. Example: 250 of 1000
    // fills 80 × 0.25 = 20 px, and a tiny item still gets the 2 px minimum, so every bar shows.
    const double fraction = maxSize > 0 ? double(size) / double(maxSize) : 0.0;
    return std::max(kMinimumFill, kBarWidth * fraction);
}

// The 400 is only a nominal width; the row expands horizontally and keeps the fixed height.
QSize CleanerItemRow::sizeHint() const { return {400, static_cast<int>(height())}; }

void CleanerItemRow::toggle()
{
    // An empty or locked row does nothing and does not call onToggle either.
    if (!item_ || locked_) return;
    item_->setSelected(!item_->isSelected());
    if (onToggle_) onToggle_();
}

QMenu* CleanerItemRow::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // An empty row still gets a menu, never null, so the caller can always pop it up.
    if (!item_) return menu;
    const std::string path = item_->path();
    // Whether the file is still there is not asked: the file manager copes, and nothing is reported.
    menu->addAction(kRevealTitle, menu, [path] { FileRevealer::shared().reveal(path); });
    menu->addSeparator();
    // The item the menu opened on, whatever the row shows by the time an entry is chosen.
    menu->addAction(item_->isSelected() ? kDeselectTitle : kSelectTitle, menu,
                    [item = item_, onToggle = onToggle_, row = QPointer<CleanerItemRow>(this)] {
                        if (!row || row->isLocked()) return;
                        item->setSelected(!item->isSelected());
                        if (onToggle) onToggle();
                    });
    return menu;
}

void CleanerItemRow::setHovered(bool hovered)
{
    // Repeated enter or leave events cause no extra repaint.
    if (hovered == hovered_) return;
    hovered_ = hovered;
    update();
}

QRectF CleanerItemRow::checkboxRect() const { return {kPadH, (QWidget::height() - kBox) / 2.0, kBox, kBox}; }

QRectF CleanerItemRow::barRect() const
{
    // Example: at width 400, right = 400 − 12 − 70 − 10 = 308, so the 80 px track spans 228 to 308
    // and is centred in the row's height.
    const double right = width() - kPadH - kSizeWidth - kSpacing;
    return {right - kBarWidth, (QWidget::height() - kBarHeight) / 2.0, kBarWidth, kBarHeight};
}

QRectF CleanerItemRow::fillRect() const
{
    const QRectF bar = barRect();
    // An empty row shows only the minimum fill.
    const double w = item_ ? fillWidth(item_->size(), maxSize_) : kMinimumFill;
    // Grows leftwards from the track's right end.
    return {bar.right() - w, bar.top(), w, bar.height()};
}

// 12 + 20 + 10 + 30 + 10 = 82 px: past the check box and the tile.
double CleanerItemRow::nameLeft() const { return kPadH + kBox + kSpacing + kTile + kSpacing; }

// Example: at width 400 the name gets 228 − 10 − 82 = 136 px. A narrow row clamps this to 0
// instead of going negative.
double CleanerItemRow::nameWidth() const { return std::max(0.0, barRect().left() - kSpacing - nameLeft()); }

QString CleanerItemRow::shownName() const
{
    // Uses the same font and width as paintEvent, so this is exactly the text that gets drawn.
    return item_ ? QFontMetricsF(nameFont()).elidedText(item_->name(), Qt::ElideMiddle, nameWidth()) : QString();
}

void CleanerItemRow::paintEvent(QPaintEvent*)
{
    // An empty row draws nothing at all, not even the hover tint.
    if (!item_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row(rect());
    if (hovered_) p.fillPath(Shapes::continuousRoundedRect(row, 6), SystemColors::opacity(Qt::white, 0.03));

    const bool selected = item_->isSelected();
    const QRectF box = checkboxRect();
    p.fillPath(Shapes::continuousRoundedRect(box, 4),
               selected ? SystemColors::opacity(color_, 0.15) : SystemColors::opacity(Qt::white, 0.03));
    p.setPen(QPen(selected ? SystemColors::opacity(color_, 0.5) : SystemColors::opacity(Qt::white, 0.12), 1.5));
    p.setBrush(Qt::NoBrush);
    // The outline uses a corner radius smaller than the fill's 4 by half its 1.5 pen width.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1.5), 4 - 0.75));
    if (selected) Symbols::paint(p, box.center(), QStringLiteral("checkmark"), 10, color_);

    const bool folder = item_->isDirectory();
    // The tile sits kSpacing right of the check box and is centred vertically.
    const QRectF tile(box.right() + kSpacing, (row.height() - kTile) / 2, kTile, kTile);
    p.fillPath(Shapes::continuousRoundedRect(tile, 6),
               folder ? SystemColors::opacity(color_, 0.1) : SystemColors::opacity(Qt::white, 0.05));
    Symbols::paint(p, tile.center(), item_->iconName(), 13,
                   folder ? SystemColors::opacity(color_, 0.8) : ColorPalette::subtleText());

    // Plain text: names come from the file system.
    p.setFont(nameFont());
    p.setPen(selected ? ColorPalette::primaryText() : ColorPalette::secondaryText());
    p.drawText(QRectF(nameLeft(), 0, nameWidth(), row.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shownName());

    const QRectF bar = barRect();
    p.fillPath(Shapes::continuousRoundedRect(bar, 2), SystemColors::opacity(Qt::white, 0.04));
    const QRectF fill = fillRect();
    // The gradient runs left to right across the fill only, so it darkens toward the right end,
    // where the fill is anchored.
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    gradient.setColorAt(0, SystemColors::opacity(color_, 0.15));
    gradient.setColorAt(1, SystemColors::opacity(color_, 0.35));
    p.fillPath(Shapes::continuousRoundedRect(fill, 2), gradient);

    p.setFont(sizeFont());
    p.setPen(ColorPalette::secondaryText());
    // The size is right-aligned in the last kSizeWidth pixels inside the padding.
    p.drawText(QRectF(row.right() - kPadH - kSizeWidth, 0, kSizeWidth, row.height()),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, ByteFormatter::format(item_->size()));
}

void CleanerItemRow::enterEvent(QEnterEvent*) { setHovered(true); }

void CleanerItemRow::leaveEvent(QEvent*) { setHovered(false); }

void CleanerItemRow::mousePressEvent(QMouseEvent* e)
{
    // Records whether a left press began inside the check box.
    pressedBox_ = e->button() == Qt::LeftButton && checkboxRect().contains(e->position());
}

void CleanerItemRow::mouseReleaseEvent(QMouseEvent* e)
{
    // A toggle needs both the press and the release inside the box. The exchange clears the flag
    // on every release, so an earlier press cannot count for a later release.
    const bool click = std::exchange(pressedBox_, false) && e->button() == Qt::LeftButton && checkboxRect().contains(e->position());
    if (click) toggle();
}

void CleanerItemRow::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = makeMenu(this);
    // The menu deletes itself once it closes; popup does not block, so this handler returns at
    // once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}
