#include "scanner/ChildOrder.h"

#include <algorithm>

namespace ChildOrder {

std::vector<FileNode> largestFirst(const FileNode& folder)
{
    std::vector<FileNode> out;
    const FileNode::ChildList children = folder.children();
    if (!children) return out;
    // Sizes are read once: a running walk may change them between two reads of the same node.
    std::vector<std::pair<uint64_t, FileNode>> sized;
    sized.reserve(children.size());
    for (FileNode child : children)
        if (const uint64_t size = child.size(); size > 0) sized.emplace_back(size, std::move(child));
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    out.reserve(sized.size());
    for (auto& entry : sized) out.push_back(std::move(entry.second));
    return out;
}

}  // namespace ChildOrder
