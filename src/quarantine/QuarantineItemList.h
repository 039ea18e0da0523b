// The quarantine's records in store order, kept in chunks that copies share until one of them
// changes: a copy of a million records (the list a save writes off the main thread, the rows a
// screen shows) costs a few hundred pointers, and a change copies only the chunk it touches. Each
// chunk keeps its records' ids side by side and its byte total, so finding a record and the total
// need not walk every record. A value: copy it freely; a copy never sees later changes.
#pragma once

#include "quarantine/QuarantineItem.h"

#include <QSet>
#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

class QuarantineItemList {
    struct Chunk {
        std::vector<QUuid> ids;
        std::vector<QuarantineItem> items;
        uint64_t bytes = 0;  // saturating
    };

public:
    static constexpr size_t kChunkSize = 4096;

    QuarantineItemList() = default;
    QuarantineItemList(std::vector<QuarantineItem> items);  // NOLINT: a list stands for its records

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const QuarantineItem& operator[](size_t index) const;
    // The same, throwing std::out_of_range past the end.
    const QuarantineItem& at(size_t index) const;
    const QuarantineItem& front() const { return (*this)[0]; }
    const QuarantineItem& back() const { return chunks_.back()->items.back(); }
    // The sum of the records' sizes, saturating at 2^64 - 1.
    uint64_t totalSize() const;
    std::optional<size_t> indexOf(const QUuid& id) const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QuarantineItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const QuarantineItem*;
        using reference = const QuarantineItem&;
        const_iterator() = default;
        reference operator*() const { return list_->chunks_[chunk_]->items[offset_]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return chunk_ == other.chunk_ && offset_ == other.offset_; }

    private:
        friend class QuarantineItemList;
        const_iterator(const QuarantineItemList* list, size_t chunk, size_t offset) : list_(list), chunk_(chunk), offset_(offset) {}
        const QuarantineItemList* list_ = nullptr;
        size_t chunk_ = 0;
        size_t offset_ = 0;
    };
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, chunks_.size(), 0}; }

    // The records' ids in store order, walked through the ids alone.
    class IdCursor {
    public:
        explicit IdCursor(const QuarantineItemList& list) : list_(&list) {}
        bool atEnd() const { return chunk_ >= list_->chunks_.size(); }
        const QUuid& id() const { return list_->chunks_[chunk_]->ids[offset_]; }
        void next()
        {
            if (++offset_ == list_->chunks_[chunk_]->ids.size()) {
                ++chunk_;
                offset_ = 0;
            }
        }

    private:
        const QuarantineItemList* list_;
        size_t chunk_ = 0;
        size_t offset_ = 0;
    };

    void push_back(QuarantineItem item);
    // Removes the records `remove` says so of; the indices they had, ascending.
    std::vector<size_t> removeIf(const std::function<bool(const QuarantineItem&)>& remove);
    // The same for the records of these ids, found through the ids alone.
    std::vector<size_t> removeIds(const QSet<QUuid>& ids);
    // Changes the record at `index` (never its id).
    void update(size_t index, const std::function<void(QuarantineItem&)>& change);
    void clear();

    std::vector<QuarantineItem> toVector() const;
    operator std::vector<QuarantineItem>() const { return toVector(); }  // NOLINT: for callers of plain lists
    bool operator==(const QuarantineItemList& other) const;
    bool operator==(const std::vector<QuarantineItem>& other) const;

private:
    // The chunk at `c`, copied first when a copy of the list shares it.
    Chunk& own(size_t c);
    // `done`, when given, ends the walk before the next chunk.
    std::vector<size_t> removeWhere(const std::function<bool(const Chunk&, size_t)>& remove, const std::function<bool()>& done);
    void reindex();

    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::vector<size_t> starts_;  // index of each chunk's first record
    size_t size_ = 0;
};

// For test failure messages.
void PrintTo(const QuarantineItemList& list, std::ostream* os);
