#include "smartclean/CleanerOverlap.h"

#include "foundation/Paths.h"

#include <algorithm>
#include <cstring>

namespace CleanerOverlap {

bool ComponentLess::operator()(std::string_view a, std::string_view b) const
{
    const size_t n = std::min(a.size(), b.size());
    // Paths of one list share long beginnings: skip them eight bytes at a time.
    size_t i = 0;
    for (uint64_t x, y; i + 8 <= n; i += 8) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    for (; i < n; ++i) {
        if (a[i] == b[i]) continue;
        if (a[i] == '/') return true;
        if (b[i] == '/') return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

uint64_t countOnce(std::vector<std::pair<std::string_view, uint64_t>> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& x, const auto& y) { return ComponentLess()(x.first, y.first); });
    uint64_t total = 0;
    std::string_view outer;
    bool haveOuter = false;
    for (const auto& [path, size] : entries) {
        if (haveOuter && Paths::isSameOrBelow(path, outer)) continue;
        outer = path;
        haveOuter = true;
        total += size;
    }
    return total;
}

bool HandledPaths::covers(std::string_view path) const
{
    // Only the path itself and its ancestors can cover it.
    for (size_t end = path.size(); end > 0;) {
        if (paths_.find(path.substr(0, end)) != paths_.end()) return true;
        const size_t slash = path.rfind('/', end - 1);
        if (slash == std::string_view::npos || slash == 0) break;
        end = slash;
    }
    return paths_.find(std::string_view("/")) != paths_.end() && !path.empty() && path[0] == '/';
}

uint64_t HandledPaths::bytesBelow(std::string_view path) const
{
    uint64_t total = 0;
    std::string_view outer;
    bool haveOuter = false;
    for (auto it = paths_.upper_bound(path); it != paths_.end(); ++it) {
        const std::string& p = it->first;
        if (p == path || !Paths::isSameOrBelow(p, path)) break;
        if (haveOuter && Paths::isSameOrBelow(p, outer)) continue;
        outer = p;
        haveOuter = true;
        total += it->second;
    }
    return total;
}

void HandledPaths::add(std::string path, uint64_t size) { paths_.emplace(std::move(path), size); }

}  // namespace CleanerOverlap
