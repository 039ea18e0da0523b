#include "largefiles/LargeFileList.h"

#include "foundation/Clock.h"
#include "kit/AnimatedValue.h"
#include "kit/PaintedList.h"
#include "largefiles/LargeFilesModel.h"
#include "platform/FileRevealer.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {
Motion hoverMotion() { return Motion::easeInOut(0.12); }
double stride() { return LargeFileRow::height() + LargeFileList::kRowSpacing; }
}  // namespace

LargeFileList::LargeFileList(LargeFilesModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), hoverIn_(new AnimatedValue(0.0, this)), hoverOut_(new AnimatedValue(0.0, this))
{
    PaintedList::setUp(this);
    connect(hoverIn_, &AnimatedValue::changed, viewport(), qOverload<>(&QWidget::update));
    connect(hoverOut_, &AnimatedValue::changed, this, [this] {
        if (!hoverOut_->isAnimating()) leaving_.reset();
        viewport()->update();
    });
    connect(&model_, &LargeFilesModel::filesChanged, this, &LargeFileList::rowsChanged);
    connect(&model_, &LargeFilesModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&model_, &LargeFilesModel::hoveredFileChanged, this, &LargeFileList::hoverChanged);
    rowsChanged();
}

int LargeFileList::rowCount() const { return static_cast<int>(model_.filteredOrder().size()); }

const LargeFileInfo& LargeFileList::row(int index) const
{
    return model_.files()[model_.filteredOrder()[static_cast<size_t>(index)]];
}

uint64_t LargeFileList::maxFileSize() const
{
    const auto& files = model_.files();
    return files.empty() ? 1 : std::max<uint64_t>(files.front().size, 1);
}

double LargeFileList::contentHeight() const
{
    const auto n = static_cast<double>(rowCount());
    return n == 0 ? 2 * kPadV : 2 * kPadV + n * LargeFileRow::height() + (n - 1) * kRowSpacing;
}

QRectF LargeFileList::rowRect(int index) const
{
    const double top = kPadV + index * stride() - verticalScrollBar()->value();
    return {kPadH, top, std::max(0.0, viewport()->width() - 2 * kPadH), LargeFileRow::height()};
}

int LargeFileList::rowAt(const QPointF& pos) const
{
    const double y = pos.y() + verticalScrollBar()->value() - kPadV;
    if (y < 0 || pos.x() < kPadH || pos.x() > viewport()->width() - kPadH) return -1;
    const auto index = static_cast<qsizetype>(std::floor(y / stride()));
    if (index >= rowCount()) return -1;
    if (y - static_cast<double>(index) * stride() > LargeFileRow::height()) return -1;  // in the gap
    return static_cast<int>(index);
}

double LargeFileList::hoverPresence(const QUuid& id) const
{
    if (hovered_ == id) return hoverIn_->value();
    if (leaving_ == id) return hoverOut_->value();
    return 0.0;
}

void LargeFileList::rowsChanged()
{
    PaintedList::setContentHeight(this, contentHeight(), stride());
    if (viewport()->underMouse()) hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
    viewport()->update();
}

void LargeFileList::hoverChanged()
{
    const std::optional<QUuid> id = model_.hoveredFile();
    if (id == hovered_) return;
    if (hovered_) {
        leaving_ = hovered_;
        hoverOut_->jumpTo(hoverIn_->value());
        hoverOut_->animateTo(0.0, hoverMotion());
    }
    hovered_ = id;
    hoverIn_->jumpTo(0.0);
    if (hovered_) hoverIn_->animateTo(1.0, hoverMotion());
    viewport()->update();
}

void LargeFileList::hoverAt(const QPointF& pos)
{
    const int index = rowAt(pos);
    model_.setHoveredFile(index >= 0 ? std::optional<QUuid>(row(index).id) : std::nullopt);
}

void LargeFileList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    PaintedList::setContentHeight(this, contentHeight(), stride());
}

void LargeFileList::scrollContentsBy(int, int)
{
    viewport()->update();
    if (viewport()->underMouse()) hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
}

LargeFileRow::Part LargeFileList::partAt(const QPointF& pos, int* index) const
{
    *index = rowAt(pos);
    if (*index < 0) return LargeFileRow::Part::none;
    const LargeFileInfo& file = row(*index);
    const bool hovered = hovered_ == file.id;
    return LargeFileRow(file, maxFileSize(), false, hovered ? 1.0 : 0.0, Date()).hitTest(rowRect(*index), pos, hovered);
}

void LargeFileList::mouseMoveEvent(QMouseEvent* e) { hoverAt(e->position()); }

void LargeFileList::mousePressEvent(QMouseEvent* e)
{
    pressedRow_.reset();
    pressedPart_ = LargeFileRow::Part::none;
    if (e->button() != Qt::LeftButton) return;
    int index = -1;
    pressedPart_ = partAt(e->position(), &index);
    if (index >= 0) pressedRow_ = row(index).id;
}

void LargeFileList::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !pressedRow_) return;
    int index = -1;
    const LargeFileRow::Part part = partAt(e->position(), &index);
    const bool same = index >= 0 && row(index).id == *pressedRow_ && part == pressedPart_;
    pressedRow_.reset();
    pressedPart_ = LargeFileRow::Part::none;
    if (!same) return;
    const LargeFileInfo file = row(index);
    switch (part) {
    // The box and the rest of the row are one target: a click toggles once.
    case LargeFileRow::Part::selectionBox:
    case LargeFileRow::Part::body: model_.toggleSelection(file); break;
    case LargeFileRow::Part::revealButton: FileRevealer::shared().reveal(file.path); break;
    // Ignored by the model while another move runs.
    case LargeFileRow::Part::trashButton: model_.trashFile(file); break;
    case LargeFileRow::Part::none: break;
    }
}

bool LargeFileList::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Leave) {
        model_.setHoveredFile(std::nullopt);
    } else if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        int index = -1;
        const LargeFileRow::Part part = partAt(help->pos(), &index);
        if (part == LargeFileRow::Part::revealButton) QToolTip::showText(help->globalPos(), LargeFileRow::kRevealToolTip, viewport());
        else if (part == LargeFileRow::Part::trashButton) QToolTip::showText(help->globalPos(), LargeFileRow::kTrashToolTip, viewport());
        else QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void LargeFileList::paintEvent(QPaintEvent*)
{
    const int n = rowCount();
    if (n == 0) return;
    QPainter p(viewport());
    const double scroll = verticalScrollBar()->value();
    const double h = viewport()->height();
    const uint64_t max = maxFileSize();
    const Date now = Clock::shared().now();
    const auto& selected = model_.selectedFiles();
    const int first = std::clamp(static_cast<int>(std::floor((scroll - kPadV) / stride())), 0, n - 1);
    const int last = std::clamp(static_cast<int>(std::ceil((scroll + h) / stride())), 0, n - 1);
    for (int i = first; i <= last; ++i) {
        const LargeFileInfo& file = row(i);
        LargeFileRow(file, max, selected.contains(file.id), hoverPresence(file.id), now).paint(p, rowRect(i));
    }
}
