/*
 * Keeps a table of text cells in one byte string and finds a cell by adding up the lengths before
 * it in its row. A write appends at the end, resizes the row in place, or copies the row to the
 * end and leaves garbage behind. live_ counts the bytes still in use and decides when the string
 * is packed, so code that drops or replaces text must adjust it. Writes and packing move bytes, so
 * a view from Cell holds only until the next change.
 */
#include "CellStore.h"

#include "Sys.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>

namespace platform {

namespace {
constexpr std::size_t kCompactFloor = 1 << 16;
// Offsets and lengths are stored in 32 bits, so the arena must stay within 4294967295 bytes.
constexpr uint64_t kArenaLimit = std::numeric_limits<uint32_t>::max();

// Counts elements, not bytes: a capacity of 2,000,000 shrinks when fewer than 500,000 are in use,
// while capacities up to 1,048,576 are left alone.
template <class V> void ReleaseSpare(V& v) {
    if (v.capacity() > (1u << 20) && v.size() < v.capacity() / 4) v.shrink_to_fit();
}
} // namespace

CellStore::CellStore(int cols, int rows) : cols_(std::max(cols, 1)) { SetRows(rows); }

uint64_t CellStore::Total(int r) const {
    const uint32_t* len = &lens_[std::size_t(r) * cols_];
    return std::accumulate(len, len + cols_, uint64_t{0});
}

std::string_view CellStore::Cell(int c, int r) const {
    if (c < 0 || c >= cols_ || r < 0 || r >= rows_) return {};
    const uint32_t* len = &lens_[std::size_t(r) * cols_];
    if (len[c] == 0) return {};
    const uint64_t prefix = std::accumulate(len, len + c, uint64_t{0});
    return {arena_.data() + start_[r] + prefix, len[c]};
}

void CellStore::SetCell(int c, int r, std::string_view text) {
    if (c < 0 || c >= cols_ || r < 0 || r >= rows_) return;
    // std::less orders pointers into unrelated memory, where a plain < gives no dependable answer.
    const std::less<const char*> before;
    if (!text.empty() && !before(text.data(), arena_.data()) &&
        before(text.data(), arena_.data() + arena_.size()))
        return SetCell(c, r, std::string(text)); // a view of a cell moves as we write
    uint32_t* len = &lens_[std::size_t(r) * cols_];
    const uint64_t prefix = std::accumulate(len, len + c, uint64_t{0});
    const uint64_t total = std::accumulate(len, len + cols_, uint64_t{0});
    const uint64_t old = len[c], tail = total - prefix - old, size = text.size();
    if (size == 0 && old == 0) return;

    // The last cell of the row that ends the arena (the reader's case): append.
    if (tail == 0 && size >= old && (total == 0 || start_[r] + total == arena_.size())) {
        const uint64_t base = total == 0 ? arena_.size() : start_[r];
        if (base + prefix + size <= kArenaLimit) {
            start_[r] = static_cast<uint32_t>(base);
            // Cuts off the cell's old text: a row at 6 with cells of 2 and 2 bytes, the second
            // rewritten with 3, is cut to 8 and ends at 11.
            arena_.resize(base + prefix);
            arena_.append(text);
            len[c] = static_cast<uint32_t>(size);
            live_ = live_ - old + size;
            return;
        }
    }
    if (size > old) {
        const uint64_t grown = total - old + size;
        if (total == 0) start_[r] = static_cast<uint32_t>(arena_.size());
        const bool atEnd = start_[r] + total == arena_.size();
        const uint64_t needed = arena_.size() + (atEnd ? size - old : grown);
        if (needed > kArenaLimit) {
            // Once packed, room for the whole grown row covers either way of growing, so the
            // repeated call cannot come back here.
            Compact();
            if (arena_.size() + grown > kArenaLimit)
                throw Exception("The grid cannot hold more text");
            return SetCell(c, r, text);
        }
        if (atEnd) {
            // The row being written last (the usual case) grows where it is.
            arena_.resize(needed);
        } else {
            // Otherwise the row moves to the end; its old place is garbage.
            const uint64_t from = start_[r];
            start_[r] = static_cast<uint32_t>(arena_.size());
            // This may move the buffer, so the old place is kept as an offset, not a pointer.
            arena_.resize(needed);
            std::memcpy(arena_.data() + start_[r], arena_.data() + from, prefix);
            std::memcpy(arena_.data() + start_[r] + prefix + old,
                        arena_.data() + from + prefix + old, tail);
        }
    }
    char* cell = arena_.data() + start_[r] + prefix;
    // The tail moves first, or a longer text would overwrite it; the ranges may overlap, hence
    // memmove.
    std::memmove(cell + size, cell + old, tail);
    if (size) std::memcpy(cell, text.data(), size);
    len[c] = static_cast<uint32_t>(size);
    live_ = live_ - old + size;
    // With 100,000 bytes held and 40,000 live, the 60,000 of garbage exceed half and the arena is
    // packed.
    if (arena_.size() > kCompactFloor && arena_.size() - live_ > arena_.size() / 2) Compact();
}

void CellStore::SetRows(int n) {
    n = std::max(n, 0);
    if (n < rows_) {
        // Their sum reaches the arena's end only if the dropped rows fill it without gaps: 20
        // bytes at 70 and 10 at 90 give 70 + 30 = 100, so an arena of 100 is cut to 70.
        uint64_t dropped = 0, lowest = arena_.size();
        for (int r = n; r < rows_; ++r)
            if (uint64_t t = Total(r)) {
                dropped += t;
                lowest = std::min<uint64_t>(lowest, start_[r]);
            }
        live_ -= dropped;
        // Rows written last lie at the arena's end: give their bytes back.
        if (dropped && lowest + dropped == arena_.size()) arena_.resize(lowest);
        if (live_ == 0) arena_.clear();
    }
    rows_ = n;
    start_.resize(std::size_t(n), 0);
    lens_.resize(std::size_t(n) * cols_, 0);
}

void CellStore::SetCols(int n) {
    n = std::max(n, 1);
    std::vector<uint32_t> lens(std::size_t(rows_) * n, 0);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < std::min(n, cols_); ++c)
            lens[std::size_t(r) * n + c] = lens_[std::size_t(r) * cols_ + c];
    // Cells of dropped columns end each slot, so cutting them needs no moves.
    for (int r = 0; r < rows_; ++r)
        for (int c = n; c < cols_; ++c) live_ -= lens_[std::size_t(r) * cols_ + c];
    lens_ = std::move(lens);
    cols_ = n;
}

// Uses the current column count, so call it after SetCols, which also replaces the length table.
void CellStore::Reserve(std::size_t rows, std::size_t textBytes) {
    start_.reserve(rows);
    lens_.reserve(rows * std::size_t(cols_));
    arena_.reserve(std::min<std::size_t>(textBytes, kArenaLimit));
}

void CellStore::Trim() {
    ReleaseSpare(start_);
    ReleaseSpare(lens_);
    ReleaseSpare(arena_);
}

void CellStore::Compact() {
    std::string packed;
    packed.reserve(live_);
    for (int r = 0; r < rows_; ++r) {
        const uint64_t t = Total(r);
        const uint32_t at = static_cast<uint32_t>(packed.size());
        // An empty row's place may be stale (past a trimmed end): never read it.
        if (t) packed.append(arena_.data() + start_[r], t);
        start_[r] = at;
    }
    arena_ = std::move(packed);
}

} // namespace platform
