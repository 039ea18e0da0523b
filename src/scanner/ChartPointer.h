// The pointer rules the folder list and both charts share: what pointing at an item (or at
// nothing) and clicking it write into the scanner's view model.
#pragma once

#include "scan/FileNode.h"

#include <optional>

class ScanViewModel;

namespace ChartPointer {
// The item under the pointer is now `node` (nothing: none). Writes only on a change (by id): the
// hovered node, and the selected node too when something is under the pointer.
void pointAt(ScanViewModel& viewModel, const std::optional<FileNode>& node);
// A click on `node`: a folder opens (the view model refuses the synthetic "__" folders), anything
// else is selected.
void click(ScanViewModel& viewModel, const FileNode& node);
}  // namespace ChartPointer
