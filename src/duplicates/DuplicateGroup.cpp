#include "duplicates/DuplicateGroup.h"

uint64_t DuplicateGroup::wastedSpace() const { return files.empty() ? 0 : size * (files.size() - 1); }

int DuplicateGroup::newestIndex(const std::vector<DuplicateFile>& files)
{
    int kept = files.empty() ? -1 : 0;
    for (size_t i = 1; i < files.size(); ++i)
        if (files[kept].modDate < files[i].modDate) kept = static_cast<int>(i);
    return kept;
}

std::set<std::string> DuplicateGroup::pathsToDeleteKeepingNewest() const
{
    std::set<std::string> out;
    if (files.size() < 2) return out;
    const std::string& kept = files[newestIndex(files)].path;
    for (const DuplicateFile& f : files)
        if (f.path != kept) out.insert(f.path);
    return out;
}

std::set<std::string> DuplicateGroup::redundantPaths(const std::vector<DuplicateGroup>& groups)
{
    std::set<std::string> out;
    for (const DuplicateGroup& g : groups) out.merge(g.pathsToDeleteKeepingNewest());
    return out;
}
