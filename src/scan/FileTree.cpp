/*
 * Implements the chunked arena behind FileTree: nodes, folder records and length-prefixed names
 * are appended into chunks that double in size and never move, so indices, name offsets and
 * returned name views stay valid while the tree grows. A path is rebuilt by climbing parents to
 * the nearest node that keeps its path whole. Each folder carries a running path hash extended
 * from its parent's, which feeds a linear-probing map from path to folder. Builders call
 * addNodeUnlocked or appendChildUnlocked under the write lock, then recalculate() and sortBySize()
 * on the root, which lock folder by folder.
 */
#include "scan/FileTree.h"

#include "scan/FileNode.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <sys/mman.h>

namespace {
// Taken once per tree, starting at 1; it fills the high half of every id, so nodes of different
// trees get different ids.
std::atomic<uint32_t> g_nextSerial{1};

constexpr uint32_t kFnvOffset = 2166136261u;

// Consumes bytes one at a time, so hashing a prefix and then the rest equals hashing the whole
// string; hashOfNewFolder depends on that.
uint32_t fnvFeed(uint32_t h, std::string_view bytes)
{
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Spreads the running hash over the table's low bits.
size_t mix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

constexpr unsigned kNameShift = 12;
// Chunk k starts at (2^k − 1)·4096 and holds 2^k·4096 bytes: offset 0 gives chunk 0, offset 4096
// gives (1+1) → chunk 1 spanning 4096–12287, offset 12288 gives chunk 2.
unsigned nameChunkOf(uint64_t offset) { return 63u - unsigned(__builtin_clzll((offset >> kNameShift) + 1u)); }
uint64_t nameChunkStart(unsigned k) { return ((uint64_t(1) << k) - 1u) << kNameShift; }
uint64_t nameChunkSize(unsigned k) { return uint64_t(1) << (k + kNameShift); }

// A tree's large chunks are mapped on their own rather than taken from the allocator's heap: when
// the tree goes they go back to the system at once. From the heap they stayed in the process after
// every rescan (the allocator keeps freed blocks of a size it has seen, and the scan's threads
// spread them over several arenas), so each rescan grew it by most of a tree.
constexpr size_t kMappedChunk = 128 * 1024;

void* allocateChunk(size_t bytes)
{
    // The same threshold in releaseChunk picks free or munmap, so a chunk must be released with
    // the exact byte size it was allocated with.
    if (bytes < kMappedChunk) return std::malloc(bytes);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void releaseChunk(void* chunk, size_t bytes)
{
    if (!chunk) return;
    if (bytes < kMappedChunk) std::free(chunk);
    else ::munmap(chunk, bytes);
}
}  // namespace

template <class T, unsigned Shift>
FileTree::Chunks<T, Shift>::~Chunks()
{
    // Chunk k holds 2^(Shift+k) elements; chunks never reached are null and skipped. Elements get
    // no destructor call.
    for (unsigned k = 0; k < std::size(chunks_); ++k) releaseChunk(chunks_[k], sizeof(T) << (Shift + k));
}

template <class T, unsigned Shift>
uint32_t FileTree::Chunks<T, Shift>::append()
{
    // Stopping one short keeps every returned index below kNone, the list terminator.
    if (size_ == UINT32_MAX - 1) throw std::length_error("file tree is full");
    const uint32_t i = size_++;
    // With Shift 8, indices 0–255 land in chunk 0, 256–767 in chunk 1, 768–1791 in chunk 2; a
    // chunk is allocated when its first index is appended.
    const unsigned k = chunkOf(i);
    if (!chunks_[k]) {
        // Left uninitialised on purpose: pages are only touched as nodes fill them.
        chunks_[k] = static_cast<T*>(allocateChunk(sizeof(T) << (Shift + k)));
        if (!chunks_[k]) throw std::bad_alloc();
    }
    return i;
}

FileTree::FileTree() : serial_(g_nextSerial.fetch_add(1)) {}

FileTree::~FileTree()
{
    // Sizes are recomputed from the chunk index exactly as storeName allocated them; node and
    // folder chunks go with their Chunks members.
    for (unsigned k = 0; k < std::size(nameChunks_); ++k) releaseChunk(nameChunks_[k], nameChunkSize(k));
}

std::shared_ptr<FileTree> FileTree::create()
{
    // The constructor is private, so every tree has a shared_ptr owner and shared_from_this in
    // handle() succeeds.
    return std::shared_ptr<FileTree>(new FileTree);
}

FileNode FileTree::handle(Index index) const
{
    // Dropping const lets const readers such as the child iterator hand out handles that share
    // ownership.
    return FileNode(std::const_pointer_cast<FileTree>(shared_from_this()), index);
}

FileNode FileTree::createNode(std::string_view name, std::string_view path, bool isDirectory, uint64_t size)
{
    WriteLock lock(mutex_);
    return handle(addNodeUnlocked(kNone, name, path, isDirectory, size));
}

void FileTree::setFlag(Index i, uint32_t flag, bool on)
{
    // An atomic read-modify-write, so concurrent setters of different flags, such as kMarked from
    // any thread and kSorted from a finisher, never erase each other's bits.
    std::atomic_ref<uint32_t> bits(nodes_[i].bits);
    if (on)
        bits.fetch_or(flag, std::memory_order_relaxed);
    else
        bits.fetch_and(~flag, std::memory_order_relaxed);
}

uint32_t FileTree::storeName(std::string_view name)
{
    uint8_t prefix[10];
    size_t prefixLen = 0;
    // The length goes 7 bits at a time, low bits first, with the high bit set on all but the last
    // byte: 300 becomes 0xAC 0x02, and any length under 128 takes one byte.
    for (uint64_t v = name.size();; v >>= 7) {
        prefix[prefixLen++] = uint8_t((v & 0x7f) | (v >= 0x80 ? 0x80 : 0));
        if (v < 0x80) break;
    }
    const uint64_t need = prefixLen + name.size();
    uint64_t at = nameUsed_;
    unsigned k = nameChunkOf(at);
    // A name never straddles chunks: skip to the first chunk where it fits whole.
    while (at + need > nameChunkStart(k) + nameChunkSize(k)) {
        ++k;
        at = nameChunkStart(k);
    }
    // Node::name holds 32 bits, so offsets must stay within UINT32_MAX whatever chunks remain.
    if (at + need > UINT32_MAX || k >= std::size(nameChunks_)) throw std::length_error("file tree names are full");
    if (!nameChunks_[k]) {
        nameChunks_[k] = static_cast<char*>(allocateChunk(nameChunkSize(k)));
        if (!nameChunks_[k]) throw std::bad_alloc();
    }
    char* out = nameChunks_[k] + (at - nameChunkStart(k));
    std::copy(prefix, prefix + prefixLen, out);
    std::copy(name.begin(), name.end(), out + prefixLen);
    nameUsed_ = at + need;
    return uint32_t(at);
}

std::string_view FileTree::name(Index i) const
{
    const uint64_t at = nodes_[i].name;
    const unsigned k = nameChunkOf(at);
    const auto* p = reinterpret_cast<const uint8_t*>(nameChunks_[k] + (at - nameChunkStart(k)));
    uint64_t len = 0;
    // Decodes storeName's prefix; the view points into a chunk that is freed only with the tree.
    for (unsigned shift = 0;; shift += 7) {
        const uint8_t b = *p++;
        len |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) break;
    }
    return std::string_view(reinterpret_cast<const char*>(p), len);
}

std::string FileTree::path(Index i) const
{
    std::vector<Index> chain;
    // A root kept as "/Users" with child "a" and grandchild "b" gives "/Users/a/b"; a root "/"
    // with child "a" gives "/a", since no second slash is added.
    while (!(bits(i) & kOwnPath) && nodes_[i].parent != kNone) {
        chain.push_back(i);
        i = nodes_[i].parent;
    }
    std::string out;
    if (bits(i) & kOwnPath) out = ownPaths_.at(i);
    else chain.push_back(i);  // cannot happen: a node without a parent keeps its own path
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (out.empty() || out.back() != '/') out += '/';
        out += name(*it);
    }
    return out;
}

bool FileTree::pathEndsWithSlash(Index i) const
{
    if (bits(i) & kOwnPath) {
        const std::string& p = ownPaths_.at(i);
        return !p.empty() && p.back() == '/';
    }
    // A derived path ends with the node's name, so its last character is the name's, or '/' when
    // the name is empty; no path is built.
    const std::string_view n = name(i);
    return n.empty() || n.back() == '/';
}

uint32_t FileTree::hashOfNewFolder(Index i) const
{
    // The stored hash must equal fnvFeed over path(i), because folderAtPath hashes the full
    // string; extending the parent's hash with the same '/' and name that path() appends gives
    // that value without building the path.
    if (bits(i) & kOwnPath) return fnvFeed(kFnvOffset, ownPaths_.at(i));
    const Index parent = nodes_[i].parent;
    if (const Folder* pf = folder(parent)) {
        uint32_t h = pf->pathHash;
        if (!pathEndsWithSlash(parent)) h = fnvFeed(h, "/");
        return fnvFeed(h, name(i));
    }
    // A non-folder parent has no stored hash to extend, so the full path is built and hashed.
    return fnvFeed(kFnvOffset, path(i));
}

FileTree::Index FileTree::addNodeUnlocked(Index parent, std::string_view name, std::string_view path,
                                          bool isDirectory, uint64_t size)
{
    const Index i = nodes_.append();
    Node& n = nodes_[i];
    n.size = size;
    n.parent = parent;
    n.next = kNone;
    n.name = storeName(name);
    // kNoFolder in the low 28 bits means no folder record; a folder's record index replaces it, so
    // folder indices must stay below kNoFolder.
    uint32_t bits = kNoFolder;
    if (isDirectory) {
        const uint32_t f = folders_.append();
        if (f >= kNoFolder) throw std::length_error("file tree has too many folders");
        folders_[f] = Folder{kNone, kNone, 0, 0, 0};
        bits = f;
    }
    n.bits = bits;
    ++nodeCount_;

    // A root always keeps its path, even an empty one, because path() has nowhere else to start.
    bool ownPath = parent == kNone;
    if (!ownPath && !path.empty()) {
        // Keep the builder's path only where the parent chain would spell another one.
        const std::string parentPath = this->path(parent);
        const bool slash = pathEndsWithSlash(parent);
        // Parent "/a", name "b", given "/a/b": 4 = 2+1+1 and prefix, separator and name match, so
        // nothing is kept; under parent "/", "/b" matches with no added slash.
        ownPath = !(path.size() == parentPath.size() + (slash ? 0 : 1) + name.size() &&
                    path.substr(0, parentPath.size()) == std::string_view(parentPath) &&
                    (slash || path[parentPath.size()] == '/') && path.substr(path.size() - name.size()) == name);
    }
    if (ownPath) {
        ownPaths_[i] = std::string(path);
        n.bits |= kOwnPath;
    }

    // Only a folder parent lists the child and sets kLinked.
    if (parent != kNone) {
        if (Folder* pf = folder(parent)) {
            if (pf->last == kNone) pf->first = i;
            else nodes_[pf->last].next = i;
            pf->last = i;
            ++pf->count;
            n.bits |= kLinked;
        }
    }
    // Hashed only after kOwnPath and the parent link are set, since hashOfNewFolder and mapInsert
    // read the path through them.
    if (isDirectory) {
        folders_[bits].pathHash = hashOfNewFolder(i);
        mapInsert(i);
    }
    return i;
}

bool FileTree::isAncestorOrSelf(Index candidate, Index of) const
{
    for (Index at = of; at != kNone; at = nodes_[at].parent)
        if (at == candidate) return true;
    return false;
}

bool FileTree::appendChildUnlocked(Index parent, Index child)
{
    // The ancestor test keeps a node from going below itself or a descendant, which would loop the
    // parent chain path() climbs.
    if ((bits(child) & kLinked) || isAncestorOrSelf(child, parent)) return false;
    Node& n = nodes_[child];
    n.parent = parent;
    if (Folder* pf = folder(parent)) {
        n.next = kNone;
        if (pf->last == kNone) pf->first = child;
        else nodes_[pf->last].next = child;
        pf->last = child;
        ++pf->count;
        setFlag(child, kLinked, true);
    }
    // A whole path that the new parent chain now spells is no longer needed.
    if (bits(child) & kOwnPath) {
        // kOwnPath guarantees an entry. It is removed first so path(child) derives from the new
        // chain, and restored only when that differs.
        auto it = ownPaths_.find(child);
        std::string own = std::move(it->second);
        ownPaths_.erase(it);
        setFlag(child, kOwnPath, false);
        if (path(child) != own) {
            ownPaths_[child] = std::move(own);
            setFlag(child, kOwnPath, true);
        }
    }
    return true;
}

void FileTree::addToAncestorsUnlocked(Index from, uint64_t amount)
{
    for (Index at = from; at != kNone; at = nodes_[at].parent) nodes_[at].size += amount;
}

FileTree::Totals FileTree::childTotals(Index i) const
{
    Totals t;
    const Folder* f = folder(i);
    if (!f) return t;
    for (Index c = f->first; c != kNone; c = nodes_[c].next) {
        t.size += nodes_[c].size;
        const Folder* cf = folder(c);
        // A subfolder adds its fileCount, anything else one: two files and a subfolder of three
        // give 5. Children must already be final.
        t.fileCount += cf ? cf->fileCount : 1;
    }
    return t;
}

void FileTree::setTotalsUnlocked(Index i, Totals totals)
{
    Folder* f = folder(i);
    if (!f) return;
    nodes_[i].size = totals.size;
    f->fileCount = totals.fileCount;
    // Sizes changed, so this folder's child order may no longer be largest first.
    setFlag(i, kSorted, false);
}

void FileTree::recalculate(Index start)
{
    if (!folder(start)) return;
    // Folders in pre-order; taken backwards, every folder comes after all folders below it.
    std::vector<Index> order{start};
    // Indexing rather than iterators, because order grows inside the loop; only folders are
    // queued, so folder() is non-null for each entry.
    for (size_t k = 0; k < order.size(); ++k)
        for (Index c = folder(order[k])->first; c != kNone; c = nodes_[c].next)
            if (folder(c)) order.push_back(c);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Totals totals = childTotals(*it);
        // Locked per folder, so a reader waits for one store rather than the whole pass.
        WriteLock lock(mutex_);
        setTotalsUnlocked(*it, totals);
    }
}

void FileTree::sortBySize(Index start)
{
    std::vector<Index> pending{start};
    std::vector<std::pair<uint64_t, Index>> bySize;
    while (!pending.empty()) {
        const Index at = pending.back();
        pending.pop_back();
        // A folder already sorted is skipped with everything below it.
        if (bits(at) & kSorted) continue;
        Folder* f = folder(at);
        if (!f) {
            setFlag(at, kSorted, true);
            continue;
        }
        // Sort a copy outside the lock; only the relinking is done under it.
        bySize.clear();
        for (Index c = f->first; c != kNone; c = nodes_[c].next) bySize.emplace_back(nodes_[c].size, c);
        // Equal sizes keep their current order, so re-sorting an unchanged list leaves it as is.
        std::stable_sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [size, c] : bySize)
            if (!folder(c)) setFlag(c, kSorted, true);  // an atomic bit: no lock needed
        {
            WriteLock lock(mutex_);
            Index prev = kNone;
            for (const auto& [size, c] : bySize) {
                if (prev == kNone) f->first = c;
                else nodes_[prev].next = c;
                prev = c;
            }
            // With no children, prev stays kNone: first is left untouched and last becomes kNone.
            if (prev != kNone) nodes_[prev].next = kNone;
            f->last = prev;
            setFlag(at, kSorted, true);
        }
        // Reverse push means the largest subfolder is popped and sorted first.
        for (auto it = bySize.rbegin(); it != bySize.rend(); ++it)
            if (folder(it->second)) pending.push_back(it->second);
    }
}

void FileTree::reserveFolderMap(size_t entries)
{
    size_t count = 16;
    while (count / 4 * 3 < entries) count *= 2;
    if (count > slots_.size()) mapRehash(count);
}

void FileTree::mapRehash(size_t slotCount)
{
    std::vector<Index> old = std::move(slots_);
    slots_.assign(slotCount, kNone);
    mask_ = slotCount - 1;
    // Placed by hash alone, without comparing paths, since the old table held one folder per path.
    for (Index n : old) {
        if (n == kNone) continue;
        size_t s = mix(folder(n)->pathHash) & mask_;
        while (slots_[s] != kNone) s = (s + 1) & mask_;
        slots_[s] = n;
    }
}

void FileTree::mapInsert(Index n)
{
    // Doubling before the load passes three quarters keeps empty slots, so every probe ends.
    if (slots_.empty() || (mapCount_ + 1) > folderMapCapacity()) mapRehash(slots_.empty() ? 16 : slots_.size() * 2);
    const uint32_t h = folder(n)->pathHash;
    size_t s = mix(h) & mask_;
    std::string own;  // built only when another folder's hash matches
    // A hash match is confirmed by comparing full paths; the new folder's path is built on the
    // first match only.
    while (slots_[s] != kNone) {
        const Index other = slots_[s];
        if (folder(other)->pathHash == h) {
            if (own.empty()) own = path(n);
            if (path(other) == own) {
                slots_[s] = n;  // the newer folder of a path replaces the older
                return;
            }
        }
        s = (s + 1) & mask_;
    }
    // Only a new path counts toward the load; a replacement leaves mapCount_ unchanged.
    slots_[s] = n;
    ++mapCount_;
}

std::optional<FileNode> FileTree::folderAtPath(std::string_view path) const
{
    if (slots_.empty()) return std::nullopt;
    // Matching is exact string equality with path(), so "/a/" does not find "/a".
    const uint32_t h = fnvFeed(kFnvOffset, path);
    for (size_t s = mix(h) & mask_; slots_[s] != kNone; s = (s + 1) & mask_) {
        const Index other = slots_[s];
        if (folder(other)->pathHash == h && this->path(other) == path) return handle(other);
    }
    return std::nullopt;
}
