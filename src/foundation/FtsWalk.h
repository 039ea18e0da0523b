// One physical walk of one root with the C library's fts: links are never followed (a root that is
// a link is not entered), the walk stays on the root's device and never changes folder. Entries
// come in the file system's order. Used by the finders that walk the user's folders.
#pragma once

#include <cstdint>
#include <fts.h>
#include <functional>
#include <string>
#include <sys/stat.h>

class FtsWalk {
public:
    // A file or folder as the file system knows it, whatever path reached it.
    struct Node {
        dev_t device;
        ino_t inode;
        static Node of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
        bool operator==(const Node&) const = default;
    };
    struct NodeHash {
        size_t operator()(const Node& n) const noexcept { return std::hash<uint64_t>()(uint64_t(n.inode) * 1000003u ^ uint64_t(n.device)); }
    };

    // Opens nothing (and `next()` yields nothing) when the root cannot be opened.
    explicit FtsWalk(const std::string& root);
    ~FtsWalk();
    FtsWalk(const FtsWalk&) = delete;
    FtsWalk& operator=(const FtsWalk&) = delete;

    bool isOpen() const { return fts_ != nullptr; }
    // The next entry, or nullptr at the end.
    FTSENT* next();
    // Do not descend into the folder just returned.
    void skip(FTSENT* folder);

private:
    std::string root_;
    FTS* fts_ = nullptr;
};
