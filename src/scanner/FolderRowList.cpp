/*
 * Shows the focused folder's children as a flat vector of FolderTreeRow values, rebuilt from the
 * tree on every progress, root or focus change. No row position is stored: every row has the
 * unhovered height except the hovered one, which is taller, so rowTop, rowAt and updateScrollRange
 * all shift the rows below the hovered index by that difference. Pointer moves become a row index
 * through rowAt and are written to the view model as the hovered and selected node, and the view
 * model's hoverChanged feeds back here to relayout. Clicks on the hovered row's icons reveal or
 * stage the node, and any other click goes to ChartPointer. Display names are cached by node id
 * until the focus changes.
 */
#include "scanner/FolderRowList.h"

#include "foundation/Paths.h"
#include "platform/FileRevealer.h"
#include "scan/ScanViewModel.h"
#include "scanner/ChartPointer.h"
#include "scanner/ChildOrder.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {
// Thin, quiet indicators on the panel's dark background.
const char* const kScrollBarStyle =
    "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
    "QScrollBar::handle:vertical { background: rgba(255,255,255,0.18); border-radius: 3px; min-height: 24px; margin: 1px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }";
}  // namespace

FolderRowList::FolderRowList(ScanViewModel& viewModel, QWidget* parent) : QAbstractScrollArea(parent), viewModel_(viewModel)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Both signals can change the children or their sizes, so each one rebuilds the rows, and with
    // them the order and the scroll range.
    for (auto signal : {&ScanViewModel::progressChanged, &ScanViewModel::rootChanged})
        connect(&viewModel_, signal, this, &FolderRowList::rebuild);
    // A new focus means a new set of children: the cached names and the old scroll offset belong
    // to the previous folder, so both are reset before the rebuild.
    connect(&viewModel_, &ScanViewModel::focusChanged, this, [this] {
        names_.clear();
        verticalScrollBar()->setValue(0);
        rebuild();
    });
    // The hovered row is taller, so a hover change moves every row below it and changes the total
    // height; the range is recomputed before the repaint.
    connect(&viewModel_, &ScanViewModel::hoverChanged, this, [this] {
        updateScrollRange();
        viewport()->update();
    });
    // Deletion marks are read from each node while painting, so a change in the delete service
    // only needs a repaint.
    connect(&viewModel_.deleteService(), &DeleteService::changed, viewport(), qOverload<>(&QWidget::update));
    rebuild();
}

void FolderRowList::rebuild()
{
    // Cleared first, so with no focused node the list stays empty and paintEvent returns at once.
    rows_.clear();
    const auto& focused = viewModel_.focusedNode();
    if (focused) {
        // The lock is held while the children are read, because a walk may still be adding to
        // them. Size and kind are copied into each row, so layout and hit testing never go back to
        // the tree.
        auto lock = focused->readLock();
        for (FileNode child : ChildOrder::largestFirst(*focused)) {
            const uint64_t size = child.size();
            const bool folder = child.isDirectory();
            rows_.emplace_back(std::move(child), size, folder);
        }
    }
    updateScrollRange();
    viewport()->update();
}

// A linear search by id. It yields nothing when the hovered node is not one of these rows.
std::optional<size_t> FolderRowList::hoveredIndex() const
{
    const auto& hovered = viewModel_.hoveredNode();
    if (!hovered) return std::nullopt;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].node().id() == hovered->id()) return i;
    return std::nullopt;
}

// Rows above the hovered one, and the hovered row itself, sit at index × base height; rows below
// it move down by the extra height. Example with base 30 and hovered height 40, hovered index 1:
// row 1 starts at 30, and row 3 starts at 3×30+10 = 100.
double FolderRowList::rowTop(size_t index, std::optional<size_t> hovered) const
{
    const double base = FolderTreeRow::height(false);
    double top = double(index) * base;
    if (hovered && index > *hovered) top += FolderTreeRow::height(true) - base;
    return top;
}

QRectF FolderRowList::rowRect(size_t index) const
{
    const std::optional<size_t> hovered = hoveredIndex();
    const double h = FolderTreeRow::height(hovered == index);
    return {0, rowTop(index, hovered) - verticalScrollBar()->value(), double(viewport()->width()), h};
}

// This is the inverse of rowTop. Example with base 30, hovered height 40, hovered index 1 and no
// scroll: y=60 gives below = 60−30−40 = −10, so row 1; y=75 gives below = 5, so row 1+1+0 = 2,
// which spans 70 to 100.
std::optional<size_t> FolderRowList::rowAt(const QPointF& position) const
{
    // A point outside the viewport's width hits no row, even when its y falls inside one.
    if (position.x() < 0 || position.x() >= viewport()->width()) return std::nullopt;
    const double y = position.y() + verticalScrollBar()->value();
    // Only a point above the viewport's top edge can be negative here.
    if (y < 0) return std::nullopt;
    const double base = FolderTreeRow::height(false);
    const std::optional<size_t> hovered = hoveredIndex();
    size_t index;
    if (!hovered || y < rowTop(*hovered, hovered)) {
        index = size_t(std::floor(y / base));
    } else {
        const double below = y - rowTop(*hovered, hovered) - FolderTreeRow::height(true);
        index = below < 0 ? *hovered : *hovered + 1 + size_t(std::floor(below / base));
    }
    // Anything below the last row hits nothing.
    if (index >= rows_.size()) return std::nullopt;
    return index;
}

void FolderRowList::updateScrollRange()
{
    // The total height is the last row's top plus that row's own height, which counts the hovered
    // row's extra height wherever it is.
    const double total = rows_.empty() ? 0.0 : rowTop(rows_.size() - 1, hoveredIndex()) + FolderTreeRow::height(hoveredIndex() == rows_.size() - 1);
    QScrollBar* bar = verticalScrollBar();
    // The range is clamped at zero, so a list shorter than the viewport cannot scroll.
    bar->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    // One wheel or arrow step moves by one unhovered row.
    bar->setSingleStep(int(std::lround(FolderTreeRow::height(false))));
}

void FolderRowList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void FolderRowList::scrollContentsBy(int, int)
{
    // What lies under a still pointer has changed.
    if (viewport()->underMouse()) pointAt(viewport()->mapFromGlobal(QCursor::pos()));
    viewport()->update();
}

QString FolderRowList::nameOf(const FolderTreeRow& row)
{
    // Names are converted once per node id. The caller holds the tree's read lock, because the
    // name is read from the node.
    const uint64_t id = row.node().id();
    auto it = names_.find(id);
    if (it == names_.end()) it = names_.insert(id, Paths::display(row.node().name()));
    return *it;
}

void FolderRowList::paintEvent(QPaintEvent*)
{
    // With no rows, nothing is painted and no lock is taken.
    if (rows_.empty()) return;
    QPainter p(viewport());
    const std::optional<size_t> hovered = hoveredIndex();
    const double scroll = verticalScrollBar()->value();
    // Painting starts at the row under the top edge, falling back to row 0 when no row is there.
    const std::optional<size_t> first = rowAt(QPointF(0, 0));
    // Names are read from the tree: under its lock while a walk may still write it.
    auto lock = rows_.front().node().readLock();
    // The loop stops at the first row whose top lies below the viewport, so only the visible rows
    // are painted.
    for (size_t i = first.value_or(0); i < rows_.size(); ++i) {
        const double top = rowTop(i, hovered) - scroll;
        if (top >= viewport()->height()) break;
        const bool isHovered = hovered == i;
        const QRectF r(0, top, viewport()->width(), FolderTreeRow::height(isHovered));
        rows_[i].paint(p, r, nameOf(rows_[i]), isHovered, rows_[i].node().markedForDeletion());
    }
}

bool FolderRowList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: pointAt(static_cast<QMouseEvent*>(event)->position()); break;
    // The hovered node is cleared only if this list had set it, so leaving an empty area does not
    // wipe a hover set elsewhere.
    case QEvent::Leave:
        if (entered_) {
            entered_.reset();
            viewModel_.setHoveredNode(std::nullopt);
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Clicks act on a left-button release, not on the press.
        if (mouse->button() == Qt::LeftButton) click(mouse->position());
        break;
    }
    default: break;
    }
    // Every event still reaches the base class after it is handled here.
    return QAbstractScrollArea::viewportEvent(event);
}

void FolderRowList::pointAt(const QPointF& position)
{
    const std::optional<size_t> index = rowAt(position);
    const std::optional<uint64_t> id = index ? std::optional<uint64_t>(rows_[*index].node().id()) : std::nullopt;
    // Moving within the same row, or within empty space, changes nothing, so the view model is not
    // re-notified on every pixel.
    if (id == entered_) return;
    // The row left clears the hovered node, whatever it holds; the row entered takes it.
    if (entered_) viewModel_.setHoveredNode(std::nullopt);
    entered_ = id;
    if (index) {
        const FileNode node = rows_[*index].node();
        // Entering a row makes its node both the hovered node and the selected node.
        viewModel_.setHoveredNode(node);
        viewModel_.setSelectedNode(node);
    }
}

void FolderRowList::click(const QPointF& position)
{
    const std::optional<size_t> index = rowAt(position);
    if (!index) return;
    const FolderTreeRow row = rows_[*index];
    const auto& hovered = viewModel_.hoveredNode();
    // The action icons are drawn only on the hovered row, so the hit test on them runs only when
    // the clicked row is that row.
    if (hovered && hovered->id() == row.node().id()) {
        const FolderTreeRow::Actions actions = row.actions(rowRect(*index), row.node().markedForDeletion());
        if (actions.reveal.contains(position)) {
            std::string path;
            {
                // The path is read under the lock, and the lock is released before the reveal
                // call.
                auto lock = row.node().readLock();
                path = row.node().path();
            }
            FileRevealer::shared().reveal(path);
            return;
        }
        if (actions.trash.contains(position)) {
            // The service reads the node's path and size, which a running walk may be writing.
            SafetyChecker::SafetyLevel verdict;
            {
                auto lock = row.node().readLock();
                verdict = viewModel_.deleteService().stageForDeletion(row.node());
            }
            // The verdict is emitted whatever it is, including for an item that was not staged.
            emit staged(verdict);
            return;
        }
    }
    // Any other click on a row, including one on a hovered row outside both icons, goes to the
    // chart's click handling.
    ChartPointer::click(viewModel_, row.node());
}
