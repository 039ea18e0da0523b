#include "smartclean/CleanerOverlap.h"

#include "foundation/Paths.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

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
    // An entry counts when it is the first with its path and no folder above it is listed. Each
    // entry looks up its own ancestors, so the cost grows with the list times the depth, and the
    // totals the screens redraw at every click need no sort.
    std::unordered_map<std::string_view, size_t> first;
    first.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) first.try_emplace(entries[i].first, i);
    const bool rootListed = first.contains("/");
    const auto covered = [&](std::string_view path) {
        if (rootListed && path != "/" && !path.empty() && path[0] == '/') return true;
        for (size_t k = path.find('/'); k != std::string_view::npos; k = path.find('/', k + 1))
            if (first.contains(path.substr(0, k))) return true;
        return false;
    };
    uint64_t total = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [path, size] = entries[i];
        if (first.find(path)->second != i || covered(path)) continue;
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
