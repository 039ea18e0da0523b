// The order the folder list and both charts show a folder's children in: largest first, equal
// sizes in the order of the children list, empty ones left out. Read under the tree's read lock
// while a walk may still be writing the tree.
#pragma once

#include "scan/FileNode.h"

#include <vector>

namespace ChildOrder {
// Nothing for a non-folder (or a folder not yet listed).
std::vector<FileNode> largestFirst(const FileNode& folder);
}  // namespace ChildOrder
