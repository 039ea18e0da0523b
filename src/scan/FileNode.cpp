/*
 * Implements the FileNode handle by forwarding each call to the shared FileTree at the node's
 * index. The size and count setters and both addChild forms take the tree's write lock around the
 * change; the flag setter relies on the tree's atomic bit, and the finishing calls lock folder by
 * folder inside the tree.
 */
#include "scan/FileNode.h"

FileNode FileNode::create(std::string_view name, std::string_view path, bool isDirectory, uint64_t size)
{
    // The new tree's only owners are handles to its nodes, so it lives as long as any of them.
    return FileTree::create()->createNode(name, path, isDirectory, size);
}

FileNode::ChildList FileNode::children() const { return ChildList(*this); }

std::optional<FileNode> FileNode::parent() const
{
    const FileTree::Index p = tree_->node(index_).parent;
    if (p == FileTree::kNone) return std::nullopt;
    return FileNode(tree_, p);
}

int64_t FileNode::fileCount() const
{
    const FileTree::Folder* f = tree_->folder(index_);
    // A non-folder reports zero rather than one.
    return f ? f->fileCount : 0;
}

void FileNode::setSize(uint64_t size)
{
    auto lock = tree_->writeLock();
    tree_->node(index_).size = size;
}

void FileNode::setFileCount(int64_t count)
{
    auto lock = tree_->writeLock();
    if (FileTree::Folder* f = tree_->folder(index_)) f->fileCount = count;
}

void FileNode::setMarkedForDeletion(bool marked) { tree_->setFlag(index_, FileTree::kMarked, marked); }

void FileNode::recalculateSize() { tree_->recalculate(index_); }

void FileNode::sortBySize() { tree_->sortBySize(index_); }

FileNode FileNode::addChild(std::string_view name, bool isDirectory, uint64_t size)
{
    return addChild(name, std::string_view(), isDirectory, size);
}

FileNode FileNode::addChild(std::string_view name, std::string_view path, bool isDirectory, uint64_t size)
{
    auto lock = tree_->writeLock();
    return FileNode(tree_, tree_->addNodeUnlocked(index_, name, path, isDirectory, size));
}

bool FileNode::appendChild(const FileNode& child)
{
    // Checked before locking, since an index from another tree points into unrelated storage.
    if (child.tree_ != tree_) return false;
    auto lock = tree_->writeLock();
    return tree_->appendChildUnlocked(index_, child.index_);
}
