// The storage of one scanned tree: every node of a tree lives in this arena, and FileNode handles
// share its ownership, so a node that anyone holds keeps its whole tree (and so its parent chain)
// alive. Whoever builds a tree creates it (DiskScanner, the administrator scan, a chart's synthetic
// node); the handles decide when it goes.
//
// Layout, for millions of nodes: 24 bytes a node plus 24 a folder, in chunks that never move;
// a name is stored once (length-prefixed bytes); a path is derived from the parent chain, and kept
// whole only where the builder gave one that the chain does not spell (a root, a detached node);
// the path-to-folder map holds 4-byte slots and finds a path by its hash. Teardown frees chunks;
// the large ones are mapped on their own, so a tree's memory goes back to the system with it.
//
// Reader rule. While a walk runs, its threads are the tree's writers, several at once; after it,
// the main thread is the one writer.
// - Every writer changes nodes only under the write lock, in short pieces (a batch of entries,
//   one folder's totals, one folder's new order), so a reader never sees a node in mid-change and
//   never waits long: the slow parts (system calls, sorting a copy of a folder's sizes) run
//   outside the lock.
// - A writer reads without a lock only what it alone owns: the folder it is reading, the nodes it
//   has just added there, a finished subtree below it. Anything another writer may be changing
//   (ancestors' sizes and counts, the folder map, new chunks) it reads under a lock, as readers do.
// - A thread that is not a writer reads only while it holds readLock().
// - recalculate() and sortBySize() take the write lock themselves, folder by folder, so they may
//   run on a tree that others are reading; never call them (nor any other changing call) while
//   holding readLock() on the same thread.
// - markedForDeletion may be set from any thread at any time (it is an atomic bit).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FileNode;

class FileTree : public std::enable_shared_from_this<FileTree> {
public:
    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;
    using ReadLock = std::shared_lock<std::shared_mutex>;
    using WriteLock = std::unique_lock<std::shared_mutex>;

    static std::shared_ptr<FileTree> create();
    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    ReadLock readLock() const { return ReadLock(mutex_); }
    WriteLock writeLock() const { return WriteLock(mutex_); }

    // A node in no folder: a new root, or a node a builder attaches later with appendChild().
    FileNode createNode(std::string_view name, std::string_view path, bool isDirectory, uint64_t size);
    // The folder most recently created under `path` (roots included), if any.
    std::optional<FileNode> folderAtPath(std::string_view path) const;
    FileNode handle(Index index) const;

    size_t nodeCount() const { return nodeCount_; }
    size_t folderMapCapacity() const { return (mask_ + 1) / 4 * 3; }
    size_t folderMapCount() const { return mapCount_; }
    // Makes room for `entries` folders in the path map at once.
    void reserveFolderMap(size_t entries);

    // ---- Node records. Readers call these under readLock(); the writer may call them freely. ----
    struct Node {
        uint64_t size;
        Index parent;
        Index next;     // next sibling in the parent's list
        uint32_t name;  // offset of the name in the name store
        uint32_t bits;  // folder record (low 28 bits) and flags; read and written atomically
    };
    struct Folder {
        Index first;
        Index last;
        uint32_t count;
        uint32_t pathHash;  // running hash of the folder's path, so a child's follows from it
        int64_t fileCount;
    };
    static constexpr uint32_t kNoFolder = 0x0FFFFFFFu;
    static constexpr uint32_t kSorted = 1u << 28;
    static constexpr uint32_t kMarked = 1u << 29;
    static constexpr uint32_t kOwnPath = 1u << 30;  // path kept whole in ownPaths_
    static constexpr uint32_t kLinked = 1u << 31;   // in some folder's child list

    Node& node(Index i) { return nodes_[i]; }
    const Node& node(Index i) const { return nodes_[i]; }
    uint32_t bits(Index i) const { return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(nodes_[i].bits)).load(std::memory_order_relaxed); }
    void setFlag(Index i, uint32_t flag, bool on);
    bool isFolder(Index i) const { return (bits(i) & kNoFolder) != kNoFolder; }
    Folder* folder(Index i) { const uint32_t f = bits(i) & kNoFolder; return f == kNoFolder ? nullptr : &folders_[f]; }
    const Folder* folder(Index i) const { const uint32_t f = bits(i) & kNoFolder; return f == kNoFolder ? nullptr : &folders_[f]; }
    std::string_view name(Index i) const;
    std::string path(Index i) const;
    uint64_t id(Index i) const { return (uint64_t(serial_) << 32) | i; }

    // ---- Changes. The ...Unlocked ones expect the caller to hold writeLock() (or to be the only
    // thread that knows the tree). ----
    // Creates a node and, when `parent` is a folder, appends it to the parent's children (a
    // non-folder parent becomes its parent without listing it). `path` empty: derived from the
    // parent; otherwise kept whole unless the parent chain spells the same path.
    Index addNodeUnlocked(Index parent, std::string_view name, std::string_view path, bool isDirectory,
                          uint64_t size);
    // Attaches a node that is in no list yet; false (nothing changes) for a node already listed,
    // one of another tree, or an ancestor of `parent`.
    bool appendChildUnlocked(Index parent, Index child);
    // Adds `amount` to the size of `from` and of every folder above it.
    void addToAncestorsUnlocked(Index from, uint64_t amount);
    // A folder's size and file count from its direct children, which must be final already:
    // summed by the writer without the lock, then stored under it.
    struct Totals {
        uint64_t size = 0;
        int64_t fileCount = 0;
    };
    Totals childTotals(Index folder) const;
    void setTotalsUnlocked(Index folder, Totals totals);

    // The two finishing operations of every builder (see FileNode); they take the write lock
    // folder by folder.
    void recalculate(Index start);
    void sortBySize(Index start);

private:
    FileTree();

    template <class T, unsigned Shift>
    class Chunks {
    public:
        ~Chunks();
        T& operator[](uint32_t i) { return at(i); }
        const T& operator[](uint32_t i) const { return const_cast<Chunks*>(this)->at(i); }
        // Returns the index of a new, uninitialised slot.
        uint32_t append();

    private:
        static unsigned chunkOf(uint32_t i) { return 31u - unsigned(__builtin_clz((i >> Shift) + 1u)); }
        static uint64_t chunkStart(unsigned k) { return ((uint64_t(1) << k) - 1u) << Shift; }
        T& at(uint32_t i)
        {
            const unsigned k = chunkOf(i);
            return chunks_[k][i - chunkStart(k)];
        }
        T* chunks_[33 - Shift] = {};
        uint32_t size_ = 0;
    };

    uint32_t storeName(std::string_view name);
    bool pathEndsWithSlash(Index i) const;
    uint32_t hashOfNewFolder(Index i) const;
    void mapInsert(Index folderNode);
    void mapRehash(size_t slotCount);
    bool isAncestorOrSelf(Index candidate, Index of) const;

    mutable std::shared_mutex mutex_;
    uint32_t serial_;
    Chunks<Node, 8> nodes_;
    Chunks<Folder, 6> folders_;
    uint32_t nodeCount_ = 0;
    // Name store: chunks of 4 KiB doubling; a name never straddles two.
    char* nameChunks_[21] = {};
    uint64_t nameUsed_ = 0;
    std::unordered_map<Index, std::string> ownPaths_;
    std::vector<Index> slots_;
    size_t mask_ = 0;
    size_t mapCount_ = 0;
};
