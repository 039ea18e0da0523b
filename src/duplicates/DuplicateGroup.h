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

    // What removing copies can free while one stays: size × min(members that free space,
    // members − 1). A member with names outside the group frees nothing.
    uint64_t wastedSpace() const;

    // Index into `files` of the copy the keep-newest rule keeps: the newest of the members that
    // free nothing when there is one (its content stays anyway), else the newest member; the
    // first of those with the latest date. -1 for an empty group.
    static int keptIndex(const std::vector<DuplicateFile>& files);
    // Every member that frees space but the kept one; empty for fewer than two files.
    std::set<std::string> pathsToDeleteKeepingNewest() const;
    // The union of pathsToDeleteKeepingNewest over `groups`.
    static std::set<std::string> redundantPaths(const std::vector<DuplicateGroup>& groups);
};
