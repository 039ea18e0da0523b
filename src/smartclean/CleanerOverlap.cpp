#include "smartclean/CleanerOverlap.h"

#include "foundation/Paths.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <optional>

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

namespace {
std::atomic<uint64_t> g_passes{0};

// FNV-1a, byte by byte: the state after the first k bytes of a path is the hash of its k-byte
// beginning, so one walk along a path gives the hashes of all its folders.
constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
constexpr uint64_t hashStep(uint64_t h, char c) { return (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull; }

// The first entry of each distinct path, by hash, in one flat open-addressed table.
class FirstEntries {
public:
    explicit FirstEntries(const std::vector<std::pair<std::string_view, uint64_t>>& entries) : entries_(entries)
    {
        size_t capacity = 16;
        while (capacity < 2 * entries.size()) capacity *= 2;
        slots_.assign(capacity, 0);
        shift_ = 64 - std::countr_zero(capacity);
        hashes_.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            uint64_t h = kHashStart;
            for (char c : entries[i].first) h = hashStep(h, c);
            hashes_.push_back(h);
            size_t slot = home(h);
            for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1))
                if (same(slots_[slot] - 1, h, entries[i].first)) break;
            if (slots_[slot] == 0) slots_[slot] = uint32_t(i + 1);
        }
    }
    uint64_t hashOf(size_t i) const { return hashes_[i]; }
    // The index of the first entry with `path` (whose hash is `h`), if any.
    std::optional<size_t> find(uint64_t h, std::string_view path) const
    {
        for (size_t slot = home(h); slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1))
            if (same(slots_[slot] - 1, h, path)) return slots_[slot] - 1;
        return std::nullopt;
    }

private:
    size_t home(uint64_t h) const { return size_t((h * 0x9e3779b97f4a7c15ull) >> shift_); }
    bool same(size_t i, uint64_t h, std::string_view path) const { return hashes_[i] == h && entries_[i].first == path; }

    const std::vector<std::pair<std::string_view, uint64_t>>& entries_;
    std::vector<uint64_t> hashes_;
    std::vector<uint32_t> slots_;  // entry index + 1; 0 is empty
    int shift_ = 0;
};
}  // namespace

Tally tally(const std::vector<std::pair<std::string_view, uint64_t>>& entries)
{
    // An entry counts when it is the first with its path and no folder above it is listed. Each
    // entry looks up its own ancestors, so the cost grows with the total length of the paths, and
    // the totals need no sort.
    g_passes.fetch_add(1, std::memory_order_relaxed);
    const FirstEntries first(entries);
    const bool rootListed = first.find(hashStep(kHashStart, '/'), "/").has_value();
    Tally t;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [path, size] = entries[i];
        if (first.find(first.hashOf(i), path) != i) continue;
        ++t.paths;
        if (rootListed && path != "/" && !path.empty() && path[0] == '/') continue;
        bool covered = false;
        uint64_t h = kHashStart;
        for (size_t k = 0; k < path.size() && !covered; h = hashStep(h, path[k]), ++k)
            covered = path[k] == '/' && first.find(h, path.substr(0, k)).has_value();
        if (!covered) t.bytes += size;
    }
    return t;
}

uint64_t countOnce(std::vector<std::pair<std::string_view, uint64_t>> entries) { return tally(entries).bytes; }

uint64_t countOncePasses() { return g_passes.load(std::memory_order_relaxed); }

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
