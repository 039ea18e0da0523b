// One file or folder of a scanned tree, as a handle: a FileNode shares ownership of the FileTree
// that stores it, so holding a node (in the view model, a screen, the staging list) keeps its
// whole tree alive, parent chain included. Copy handles freely; they compare and hash by id().
//
// Usage:
// - Hold: keep a FileNode (or std::optional<FileNode>) by value. A default-constructed handle
//   refers to nothing and is only a placeholder for containers.
// - Read while a walk may still be writing the tree (a partial tree from a progress report):
//       auto lock = node.readLock();
//       for (FileNode child : node.children()) paint(child.name(), child.size());
//   Keep the lock while reading, release it before calling anything that changes the tree, and
//   keep it short: the walk waits while you hold it. After the walk has ended, the main thread
//   is the only writer and reads without the lock.
// - Build: FileNode::create() makes a node in a new tree; addChild() adds below a folder;
//   FileTree::createNode() makes a detached node and appendChild() attaches it;
//   FileTree::folderAtPath() finds a folder by path. Finish with recalculateSize() and
//   sortBySize() on the root.
#pragma once

#include "scan/FileTree.h"

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FileNode {
public:
    class ChildList;

    FileNode() = default;
    FileNode(std::shared_ptr<FileTree> tree, FileTree::Index index) : tree_(std::move(tree)), index_(index) {}

    // A node in a tree of its own: a folder gets an empty child list, anything else none.
    static FileNode create(std::string_view name, std::string_view path, bool isDirectory, uint64_t size);

    bool isValid() const { return tree_ != nullptr; }
    // Process-unique and new for every node; equality and hashing use it alone.
    uint64_t id() const { return tree_->id(index_); }
    std::string_view name() const { return tree_->name(index_); }
    std::string path() const { return tree_->path(index_); }
    bool isDirectory() const { return tree_->isFolder(index_); }
    uint64_t size() const { return tree_->node(index_).size; }
    // Absent (false, and empty) for a non-folder; a list, possibly empty, for a folder.
    ChildList children() const;
    // Absent for a root and for a node not (yet) attached anywhere.
    std::optional<FileNode> parent() const;
    int64_t fileCount() const;
    bool markedForDeletion() const { return tree_->bits(index_) & FileTree::kMarked; }
    bool isSorted() const { return tree_->bits(index_) & FileTree::kSorted; }

    // Builders' setters; they take the tree's write lock.
    void setSize(uint64_t size);
    void setFileCount(int64_t count);
    // Any thread, any time, no lock.
    void setMarkedForDeletion(bool marked);

    // A folder's size and file count recomputed from everything below it, bottom-up; clears
    // isSorted of every folder on the way. Nothing for a non-folder.
    void recalculateSize();
    // Orders children below this node by size, largest first, stable; nothing when isSorted.
    void sortBySize();

    // Adds a new node below this one. Without a path, its path is this node's path and the name;
    // with one, the path as given. A folder lists the new node; a non-folder only becomes its parent.
    FileNode addChild(std::string_view name, bool isDirectory, uint64_t size);
    FileNode addChild(std::string_view name, std::string_view path, bool isDirectory, uint64_t size);
    // Attaches a node of the same tree that is in no list yet (see addChild for a non-folder
    // parent); false, changing nothing, for any other node or when it would make a cycle.
    bool appendChild(const FileNode& child);

    FileTree::ReadLock readLock() const { return tree_->readLock(); }
    FileTree& tree() const { return *tree_; }
    const std::shared_ptr<FileTree>& sharedTree() const { return tree_; }
    FileTree::Index index() const { return index_; }

    friend bool operator==(const FileNode& a, const FileNode& b)
    {
        return a.tree_ == b.tree_ && (a.tree_ == nullptr || a.index_ == b.index_);
    }

private:
    std::shared_ptr<FileTree> tree_;
    FileTree::Index index_ = FileTree::kNone;
};

// A folder's children in list order; iterate under the read lock while a walk may be writing.
// Tests false for a non-folder, whose list is absent.
class FileNode::ChildList {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = FileNode;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = FileNode;
        iterator() = default;
        iterator(const FileTree* tree, FileTree::Index at) : tree_(tree), at_(at) {}
        FileNode operator*() const { return tree_->handle(at_); }
        iterator& operator++()
        {
            at_ = tree_->node(at_).next;
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_; }

    private:
        const FileTree* tree_ = nullptr;
        FileTree::Index at_ = FileTree::kNone;
    };

    explicit ChildList(const FileNode& node) : tree_(node.tree_.get()), folder_(tree_->folder(node.index_)) {}
    bool has_value() const { return folder_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    size_t size() const { return folder_ ? folder_->count : 0; }
    bool empty() const { return size() == 0; }
    iterator begin() const { return iterator(tree_, folder_ ? folder_->first : FileTree::kNone); }
    iterator end() const { return iterator(tree_, FileTree::kNone); }
    std::vector<FileNode> toVector() const { return std::vector<FileNode>(begin(), end()); }

private:
    const FileTree* tree_;
    const FileTree::Folder* folder_;
};

template <>
struct std::hash<FileNode> {
    size_t operator()(const FileNode& n) const noexcept { return n.isValid() ? std::hash<uint64_t>()(n.id()) : 0; }
};

inline size_t qHash(const FileNode& n, size_t seed = 0) noexcept
{
    return std::hash<FileNode>()(n) ^ seed;
}
