/*
 * Joins the large-file model to the uniform row list. Each row is the model's filtered order
 * pointing into its files, and every row is painted or hit-tested through a temporary
 * LargeFileRow. The hover lives in the model: pointer moves set it there, and the model's hover
 * signal feeds it back into the list's animation. A change of files updates the scroll range and
 * the hover, and a change of selection only repaints.
 */
#include "largefiles/LargeFileList.h"

#include "foundation/Clock.h"
#include "kit/PaintedList.h"
#include "largefiles/LargeFilesModel.h"
#include "platform/FileRevealer.h"

#include <QPainter>

LargeFileList::LargeFileList(LargeFilesModel& model, QWidget* parent)
    : UniformRowList({LargeFileRow::height(), kRowSpacing, kPadH, kPadV, LargeFileRow::height() + kRowSpacing},
                     {{int(LargeFileRow::Part::revealButton), LargeFileRow::kRevealToolTip},
                      {int(LargeFileRow::Part::trashButton), LargeFileRow::kTrashToolTip}},
                     parent),
      model_(model)
{
    PaintedList::setUp(this);
    connect(&model_, &LargeFilesModel::filesChanged, this, &LargeFileList::rowsChanged);
    connect(&model_, &LargeFilesModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&model_, &LargeFilesModel::hoveredFileChanged, this, [this] { setHoveredItem(model_.hoveredFile()); });
    // Runs once at the start, so the scroll range matches the files the model already holds.
    rowsChanged();
}

int LargeFileList::rowCount() const { return static_cast<int>(model_.filteredOrder().size()); }

const LargeFileInfo& LargeFileList::row(int index) const
{
    // The filtered order holds indices into files, so the row index goes through it first.
    return model_.files()[model_.filteredOrder()[static_cast<size_t>(index)]];
}

uint64_t LargeFileList::maxFileSize() const
{
    const auto& files = model_.files();
    // Takes the first file as the largest and never returns less than 1, so bar widths never
    // divide by zero.
    return files.empty() ? 1 : std::max<uint64_t>(files.front().size, 1);
}

void LargeFileList::pointerOver(const std::optional<QUuid>& id) { model_.setHoveredFile(id); }

int LargeFileList::partAt(int index, const QRectF& rect, const QPointF& pos, bool hovered) const
{
    // A throwaway row used only for its hit test. The selection and date passed here are
    // placeholders, since hitTest reads neither.
    return static_cast<int>(LargeFileRow(row(index), maxFileSize(), false, hovered ? 1.0 : 0.0, Date()).hitTest(rect, pos, hovered));
}

void LargeFileList::partClicked(int index, int part)
{
    // Taken by value, so it stays valid even if the model's files change during the call.
    const LargeFileInfo file = row(index);
    switch (static_cast<LargeFileRow::Part>(part)) {
    // The box and the rest of the row are one target: a click toggles once.
    case LargeFileRow::Part::selectionBox:
    case LargeFileRow::Part::body: model_.toggleSelection(file); break;
    case LargeFileRow::Part::revealButton: FileRevealer::shared().reveal(file.path); break;
    // Ignored by the model while another move runs.
    case LargeFileRow::Part::trashButton: model_.trashFile(file); break;
    case LargeFileRow::Part::none: break;
    }
}

void LargeFileList::paintEvent(QPaintEvent*)
{
    // Only the rows in view are built and painted; first > last means there are none.
    const auto [first, last] = rowsInView();
    if (first > last) return;
    QPainter p(viewport());
    const uint64_t max = maxFileSize();
    // One timestamp for every row, so all ages are measured against the same moment.
    const Date now = Clock::shared().now();
    const auto& selected = model_.selectedFiles();
    for (int i = first; i <= last; ++i) {
        const LargeFileInfo& file = row(i);
        LargeFileRow(file, max, selected.contains(file.id), hoverPresence(file.id), now).paint(p, rowRect(i));
    }
}
