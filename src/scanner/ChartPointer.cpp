/*
 * Writes pointer events into the view model, skipping writes that would change nothing.
 */
#include "scanner/ChartPointer.h"

#include "scan/ScanViewModel.h"

namespace ChartPointer {

void pointAt(ScanViewModel& viewModel, const std::optional<FileNode>& node)
{
    const auto& hovered = viewModel.hoveredNode();
    // With a node, same means the hovered node has its id; with none, same means nothing is
    // hovered.
    const bool same = node ? (hovered && hovered->id() == node->id()) : !hovered;
    if (same) return;
    viewModel.setHoveredNode(node);
    if (node) viewModel.setSelectedNode(node);
}

void click(ScanViewModel& viewModel, const FileNode& node)
{
    if (node.isDirectory()) viewModel.drillDown(node);
    else viewModel.setSelectedNode(node);
}

}  // namespace ChartPointer
