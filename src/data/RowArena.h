// Where a dataset keeps the packed bytes of its rows: a few large blocks that only
// grow, so reading a list costs no allocation a row, and a row's bytes stay where they
// are until the arena goes. A row changed later is packed anew at the end; its old
// bytes stay (a changed row still refers to them as read) until the list is read again.
// A list read again takes the blocks of its last reading (handOverBlocks), so reading
// the same list over and over does not ask the system for its memory each time.
#pragma once

#include "RowData.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace data {

template <typename T>
struct ArenaBlock {
    std::unique_ptr<T[]> items;
    size_t size = 0;
};

// Blocks of items that never move, grown from small to `Largest` items a block; a
// new arena may start with the blocks of an old one.
template <typename T, size_t Largest>
class BlockList {
public:
    // Room for `count` items (at most Largest) that stays where it is.
    T *take(size_t count)
    {
        if (count > left_) {
            ArenaBlock<T> block;
            if (!spare_.empty() && spare_.back().size >= count) {
                block = std::move(spare_.back());
                spare_.pop_back();
            } else {
                block = {std::unique_ptr<T[]>(new T[std::max(nextSize_, count)]), std::max(nextSize_, count)};
                nextSize_ = std::min(nextSize_ * 2, Largest); // small lists stay small
            }
            free_ = block.items.get();
            left_ = block.size;
            blocks_.push_back(std::move(block));
        }
        T *at = free_;
        free_ += count;
        left_ -= count;
        return at;
    }
    // A block of exactly `count` items for one large item, beside the others.
    T *takeAlone(size_t count)
    {
        blocks_.push_back({std::unique_ptr<T[]>(new T[count]), 0}); // size 0: never handed over
        return blocks_.back().items.get();
    }
    // This list's blocks become `next`'s spare blocks; this list must not be used again.
    void handOverBlocks(BlockList &next)
    {
        for (ArenaBlock<T> &block : blocks_)
            if (block.size > 0)
                next.spare_.push_back(std::move(block));
        blocks_.clear();
        next.nextSize_ = std::max(next.nextSize_, nextSize_);
    }

private:
    std::vector<ArenaBlock<T>> blocks_;
    std::vector<ArenaBlock<T>> spare_; // taken before new ones are made
    T *free_ = nullptr;                // the unused end of the newest block
    size_t left_ = 0;                  // its size
    size_t nextSize_ = Largest / 16;
};

class RowArena {
public:
    PackedRow add(const StoredCell *cells, int columns, size_t payload); // payload: PackedRow::payloadSize
    PackedRow add(PackedRow row); // a copy of the row's bytes
    void handOverBlocks(RowArena &next) { bytes_.handOverBlocks(next.bytes_); }

private:
    char *allocate(size_t bytes);

    static constexpr size_t kLargestBlock = size_t(64) << 10; // within what the allocator keeps for reuse
    BlockList<char, kLargestBlock> bytes_;
};

// Row records of one type, in blocks that never move, for the same reasons.
template <typename T>
class RecordArena {
public:
    T *add()
    {
        T *record = records_.take(1);
        *record = T{}; // a block handed over holds the records of the last reading
        return record;
    }
    void handOverBlocks(RecordArena &next) { records_.handOverBlocks(next.records_); }

private:
    BlockList<T, 4096> records_;
};

} // namespace data
