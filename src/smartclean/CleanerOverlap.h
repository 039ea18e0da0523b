// Nested junk (a disk image that is also an old download, a large file inside a cache folder, one
// folder listed by two categories) must count once in every byte total. These helpers order paths
// so that everything below a folder follows that folder, and keep the bytes of nested paths apart.
// Pure values; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace CleanerOverlap {
// Orders paths component by component ("/" sorts before every other byte), so that a folder's
// descendants come right after it.
struct ComponentLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// The sum of the sizes, an entry at or below another entry of the list adding nothing.
uint64_t countOnce(std::vector<std::pair<std::string_view, uint64_t>> entries);
// That sum, with the number of distinct paths of the list, in one pass (it counts as one).
struct Tally {
    uint64_t bytes = 0;
    int64_t paths = 0;
};
Tally tally(const std::vector<std::pair<std::string_view, uint64_t>>& entries);
// How many lists countOnce has gone through in this process (tests and benchmarks: a total is
// worked out once per change of what it counts).
uint64_t countOncePasses();

// The paths one cleanup has handled, each with the size the scan recorded for it.
class HandledPaths {
public:
    // True when `path` is a handled path or lies below one.
    bool covers(std::string_view path) const;
    // The scanned bytes of the outermost handled paths strictly below `path`.
    uint64_t bytesBelow(std::string_view path) const;
    void add(std::string path, uint64_t size);
    bool empty() const { return paths_.empty(); }

private:
    std::map<std::string, uint64_t, ComponentLess> paths_;
};
}  // namespace CleanerOverlap
