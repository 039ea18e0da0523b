/*
 * Computes a group's reclaimable space and the keep-newest proposal. pathsToDeleteKeepingNewest
 * picks its survivor through keptIndex, and redundantPaths merges those proposals across many
 * groups.
 */
#include "duplicates/DuplicateGroup.h"

#include <algorithm>

uint64_t DuplicateGroup::wastedSpace() const
{
    if (files.empty()) return 0;
    const auto freeing = static_cast<size_t>(std::count_if(files.begin(), files.end(), [](const DuplicateFile& f) { return f.freesSpace(); }));
    // Capped at members − 1 so one copy always stays. With size 100 and three members of which one
    // frees nothing, freeing is 2 and the result is 200.
    return size * std::min(freeing, files.size() - 1);
}

int DuplicateGroup::keptIndex(const std::vector<DuplicateFile>& files)
{
    // When some member frees nothing, only such members are candidates, so the kept copy is one
    // whose content survives anyway.
    const bool anyLinked = std::any_of(files.begin(), files.end(), [](const DuplicateFile& f) { return !f.freesSpace(); });
    int kept = -1;
    for (size_t i = 0; i < files.size(); ++i) {
        if (anyLinked && files[i].freesSpace()) continue;
        // The strict comparison keeps the earliest index when dates tie.
        if (kept < 0 || files[static_cast<size_t>(kept)].modDate < files[i].modDate) kept = static_cast<int>(i);
    }
    return kept;
}

std::set<std::string> DuplicateGroup::pathsToDeleteKeepingNewest() const
{
    std::set<std::string> out;
    if (files.size() < 2) return out;
    const std::string& kept = files[static_cast<size_t>(keptIndex(files))].path;
    for (const DuplicateFile& f : files)
        if (f.path != kept && f.freesSpace()) out.insert(f.path);
    return out;
}

std::set<std::string> DuplicateGroup::redundantPaths(const std::vector<DuplicateGroup>& groups)
{
    std::set<std::string> out;
    for (const DuplicateGroup& g : groups) out.merge(g.pathsToDeleteKeepingNewest());
    return out;
}
