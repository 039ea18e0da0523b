/*
 * Splits the records into chunks of at most kChunkSize, each behind a shared pointer, with
 * `starts_` holding each chunk's first index for a binary search. Reads go straight to the shared
 * chunks; every change goes through own(), which copies a chunk another list still holds.
 * Construction and removals end in reindex(), which drops empty chunks and rebuilds `starts_` and
 * `size_`; the iterator and the index search rely on no chunk being empty.
 */
#include "quarantine/QuarantineItemList.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace {
// Clamps at the maximum instead of wrapping.
uint64_t addSaturating(uint64_t a, uint64_t b) { return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b; }
}  // namespace

QuarantineItemList::QuarantineItemList(std::vector<QuarantineItem> items)
{
    // Example: 10000 records give chunks of 4096, 4096 and 1808.
    for (size_t start = 0; start < items.size(); start += kChunkSize) {
        auto chunk = std::make_shared<Chunk>();
        const size_t end = std::min(items.size(), start + kChunkSize);
        chunk->items.reserve(end - start);
        chunk->ids.reserve(end - start);
        for (size_t i = start; i < end; ++i) {
            // The id is taken before the record is moved away.
            chunk->ids.push_back(items[i].id);
            chunk->bytes = addSaturating(chunk->bytes, items[i].size);
            chunk->items.push_back(std::move(items[i]));
        }
        chunks_.push_back(std::move(chunk));
    }
    reindex();
}

void QuarantineItemList::reindex()
{
    // Dropped first, so every chunk left holds at least one record, as operator++ and the index
    // search need.
    std::erase_if(chunks_, [](const std::shared_ptr<Chunk>& c) { return c->items.empty(); });
    starts_.resize(chunks_.size());
    size_ = 0;
    for (size_t c = 0; c < chunks_.size(); ++c) {
        starts_[c] = size_;
        size_ += chunks_[c]->items.size();
    }
}

const QuarantineItem& QuarantineItemList::operator[](size_t index) const
{
    // The last chunk starting at or before `index`: with starts {0, 4096, 8192}, index 5000 lands
    // in chunk 1 at offset 904. `index` must be below size().
    const size_t c = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin()) - 1;
    return chunks_[c]->items[index - starts_[c]];
}

const QuarantineItem& QuarantineItemList::at(size_t index) const
{
    if (index >= size_) throw std::out_of_range("QuarantineItemList::at");
    return (*this)[index];
}

uint64_t QuarantineItemList::totalSize() const
{
    uint64_t total = 0;
    // Adds the per-chunk totals, not the records.
    for (const auto& c : chunks_) total = addSaturating(total, c->bytes);
    return total;
}

std::optional<size_t> QuarantineItemList::indexOf(const QUuid& id) const
{
    for (size_t c = 0; c < chunks_.size(); ++c) {
        const std::vector<QUuid>& ids = chunks_[c]->ids;
        // Searches each chunk's compact id vector instead of the records.
        if (const auto it = std::find(ids.begin(), ids.end(), id); it != ids.end())
            return starts_[c] + static_cast<size_t>(it - ids.begin());
    }
    return std::nullopt;
}

QuarantineItemList::const_iterator& QuarantineItemList::const_iterator::operator++()
{
    // Past a chunk's last record it moves to the next chunk's start; after the last chunk this
    // equals end().
    if (++offset_ == list_->chunks_[chunk_]->items.size()) {
        ++chunk_;
        offset_ = 0;
    }
    return *this;
}

QuarantineItemList::Chunk& QuarantineItemList::own(size_t c)
{
    // Only this thread copies lists, so a chunk no copy holds cannot become shared meanwhile.
    if (chunks_[c].use_count() > 1) chunks_[c] = std::make_shared<Chunk>(*chunks_[c]);
    return *chunks_[c];
}

void QuarantineItemList::push_back(QuarantineItem item)
{
    // A new chunk only when there is none or the last is full.
    if (chunks_.empty() || chunks_.back()->items.size() >= kChunkSize) chunks_.push_back(std::make_shared<Chunk>());
    Chunk& chunk = own(chunks_.size() - 1);
    if (chunk.items.empty()) {
        chunk.items.reserve(kChunkSize);
        chunk.ids.reserve(kChunkSize);
    }
    chunk.ids.push_back(item.id);
    chunk.bytes = addSaturating(chunk.bytes, item.size);
    chunk.items.push_back(std::move(item));
    // Grows only when a chunk was just added; that chunk starts at the current size.
    if (starts_.size() < chunks_.size()) starts_.push_back(size_);
    ++size_;
}

std::vector<size_t> QuarantineItemList::removeIf(const std::function<bool(const QuarantineItem&)>& remove)
{
    // No `done`, so every chunk is walked.
    return removeWhere([&](const Chunk& chunk, size_t i) { return remove(chunk.items[i]); }, {});
}

std::vector<size_t> QuarantineItemList::removeIds(const QSet<QUuid>& ids)
{
    // Stops at the chunk that holds the last of them: a single record is found without a full walk.
    qsizetype found = 0;
    return removeWhere(
        [&](const Chunk& chunk, size_t i) {
            const bool hit = ids.contains(chunk.ids[i]);
            found += hit ? 1 : 0;
            return hit;
        },
        [&] { return found == ids.size(); });
}

std::vector<size_t> QuarantineItemList::removeWhere(const std::function<bool(const Chunk&, size_t)>& remove,
                                                    const std::function<bool()>& done)
{
    std::vector<size_t> removed;
    for (size_t c = 0; c < chunks_.size() && !(done && done()); ++c) {
        // Looked at through the shared chunk; copied only when something in it goes.
        const Chunk& shared = *chunks_[c];
        std::vector<size_t> here;
        // A first pass on the shared chunk collects the offsets to remove, in ascending order.
        for (size_t i = 0; i < shared.items.size(); ++i)
            if (remove(shared, i)) here.push_back(i);
        if (here.empty()) continue;
        Chunk& chunk = own(c);
        // Compacts in place: `next` walks the collected offsets, `kept` is the next slot for a
        // surviving record, and the byte total is rebuilt from survivors.
        size_t next = 0, kept = 0;
        chunk.bytes = 0;
        for (size_t i = 0; i < chunk.items.size(); ++i) {
            if (next < here.size() && here[next] == i) {
                // Indices are those before removal, since `starts_` is unchanged until the walk
                // ends, so the result is ascending across chunks.
                removed.push_back(starts_[c] + i);
                ++next;
                continue;
            }
            if (kept != i) {
                chunk.items[kept] = std::move(chunk.items[i]);
                chunk.ids[kept] = chunk.ids[i];
            }
            chunk.bytes = addSaturating(chunk.bytes, chunk.items[kept].size);
            ++kept;
        }
        chunk.items.resize(kept);
        chunk.ids.resize(kept);
    }
    // Chunks emptied here are dropped and the later chunks' starts shift down.
    if (!removed.empty()) reindex();
    return removed;
}

void QuarantineItemList::update(size_t index, const std::function<void(QuarantineItem&)>& change)
{
    const size_t c = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin()) - 1;
    Chunk& chunk = own(c);
    QuarantineItem& item = chunk.items[index - starts_[c]];
    const uint64_t before = item.size;
    change(item);
    // The chunk total is recomputed only when the record's size changed.
    if (item.size != before) {
        chunk.bytes = 0;
        for (const QuarantineItem& i : chunk.items) chunk.bytes = addSaturating(chunk.bytes, i.size);
    }
}

void QuarantineItemList::clear()
{
    chunks_.clear();
    starts_.clear();
    size_ = 0;
}

std::vector<QuarantineItem> QuarantineItemList::toVector() const
{
    std::vector<QuarantineItem> out;
    out.reserve(size_);
    for (const auto& c : chunks_) out.insert(out.end(), c->items.begin(), c->items.end());
    return out;
}

bool QuarantineItemList::operator==(const QuarantineItemList& other) const
{
    // Sizes are compared first, so std::equal never walks past the end of `other`.
    return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

bool QuarantineItemList::operator==(const std::vector<QuarantineItem>& other) const
{
    return size_ == other.size() && std::equal(begin(), end(), other.begin());
}

void PrintTo(const QuarantineItemList& list, std::ostream* os)
{
    *os << list.size() << " records {";
    // Each record as its id text and original path.
    for (const QuarantineItem& item : list) *os << " " << item.idText().toStdString() << " " << item.originalPath << ";";
    *os << " }";
}
