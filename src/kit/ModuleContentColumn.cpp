/*
 * Lays out a single item by narrowing the offered area to a centred column no wider than maxWidth,
 * then insetting the side and bottom margins to get the content's rectangle. setGeometry and
 * heightForWidth both go through contentRect, so the height the item reports is for the width it
 * actually receives. The size hints add the margins to the item's own hints. The layout owns its
 * item and deletes it when replaced or destroyed.
 */
#include "kit/ModuleContentColumn.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

ModuleContentColumn::ModuleContentColumn(double maxWidth, QWidget* parent) : QLayout(parent), maxWidth_(maxWidth)
{
    setContentsMargins(0, 0, 0, 0);
}

ModuleContentColumn::~ModuleContentColumn() { delete item_; }

void ModuleContentColumn::addItem(QLayoutItem* item)
{
    // One content item; a later one replaces it.
    delete item_;
    item_ = item;
}

QLayoutItem* ModuleContentColumn::itemAt(int index) const { return index == 0 ? item_ : nullptr; }

QLayoutItem* ModuleContentColumn::takeAt(int index)
{
    if (index != 0 || !item_) return nullptr;
    QLayoutItem* taken = item_;
    item_ = nullptr;
    return taken;
}

int ModuleContentColumn::count() const { return item_ ? 1 : 0; }

QRect ModuleContentColumn::columnRect(const QRect& offered) const
{
    // With 1000 offered at x 0 and a maxWidth of 720.7, the column is 720 wide at x 140; with 500
    // offered it takes all 500 at x 0.
    const int width = std::min(offered.width(), static_cast<int>(std::floor(maxWidth_)));
    const int x = offered.x() + (offered.width() - width) / 2;
    return {x, offered.y(), width, offered.height()};
}

QRect ModuleContentColumn::contentRect(const QRect& offered) const
{
    const QRect column = columnRect(offered);
    // A 720 column gives content 672 wide starting 24 in, and 16 shorter than the column.
    return column.adjusted(kSideMargin, 0, -kSideMargin, -kBottomMargin);
}

QSize ModuleContentColumn::sizeHint() const
{
    const QSize inner = item_ ? item_->sizeHint() : QSize(0, 0);
    // Only the preferred width is capped at maxWidth; minimumSize below adds the margins uncapped.
    const int w = std::min(inner.width() + 2 * kSideMargin, static_cast<int>(maxWidth_));
    return {w, inner.height() + kBottomMargin};
}

QSize ModuleContentColumn::minimumSize() const
{
    const QSize inner = item_ ? item_->minimumSize() : QSize(0, 0);
    return {inner.width() + 2 * kSideMargin, inner.height() + kBottomMargin};
}

bool ModuleContentColumn::hasHeightForWidth() const { return item_ && item_->hasHeightForWidth(); }

int ModuleContentColumn::heightForWidth(int width) const
{
    // With no item the layout still asks for its bottom margin.
    if (!item_) return kBottomMargin;
    // For a width of 1000 with maxWidth 720, the item is asked its height at 672.
    const int inner = contentRect(QRect(0, 0, width, 0)).width();
    return item_->heightForWidth(inner) + kBottomMargin;
}

void ModuleContentColumn::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (!item_) return;
    const QRect content = contentRect(rect);
    // Content narrower than the column keeps to its leading edge.
    QRect placed = content;
    const QSize max = item_->maximumSize();
    // Each side is capped at the item's maximum size, keeping the content's top-left corner.
    placed.setWidth(std::min(content.width(), max.width()));
    placed.setHeight(std::min(content.height(), max.height()));
    item_->setGeometry(placed);
}

QWidget* moduleContentColumn(QWidget* content, double maxWidth)
{
    // The column becomes the holder's layout, and addWidget gives the content to the holder.
    auto* holder = new QWidget;
    auto* column = new ModuleContentColumn(maxWidth, holder);
    if (content) column->addWidget(content);
    return holder;
}
