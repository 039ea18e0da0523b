// One set of files with identical content as a duplicate scan publishes it, and the keep-newest
// rule that proposes which copies to remove. A plain value; DuplicateService owns the list.
#pragma once

#include "duplicates/DuplicateFile.h"

#include <QUuid>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct DuplicateGroup {
    QUuid id;
    std::string hash;  // SHA-256 of the whole content, 64 lower-case hexadecimal digits
    uint64_t size = 0; // of each member
    std::vector<DuplicateFile> files;

    // What removing every copy but one frees: size × (members − 1).
    uint64_t wastedSpace() const;

    // Index into `files` of the copy the keep-newest rule keeps: the first of those with the latest
    // date. -1 for an empty group.
    static int newestIndex(const std::vector<DuplicateFile>& files);
    // Every path but the kept one's; empty for fewer than two files.
    std::set<std::string> pathsToDeleteKeepingNewest() const;
    // The union of pathsToDeleteKeepingNewest over `groups`.
    static std::set<std::string> redundantPaths(const std::vector<DuplicateGroup>& groups);
};
