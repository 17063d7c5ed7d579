#pragma once
// Rows of text cells packed into one byte arena: a row costs an offset and one
// length per column, however long the texts. The move grid and the reader's
// in-memory rows both keep their cells here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CellStore {
public:
    explicit CellStore(int cols = 1, int rows = 0);
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    // New rows and columns start empty; dropped ones give their text back.
    void SetCols(int cols);
    void SetRows(int rows);
    // A cell outside the store reads empty; writing one is ignored.
    std::string_view Cell(int col, int row) const;
    void SetCell(int col, int row, std::string_view text);
    // Room for this many rows and bytes of text, so that a long record grows in place.
    void Reserve(std::size_t rows, std::size_t textBytes);
    // Gives back spare room once writing is over; not done on every shrink, since
    // a reader that cuts the store to one row and refills it wants to keep its room.
    void Trim();

private:
    uint64_t Total(int row) const;
    void Compact();

    int cols_, rows_ = 0;
    // A row's cells lie side by side in arena_, in column order, from start_[row].
    std::string arena_; // rewritten rows leave their old bytes behind until a compaction
    std::vector<uint32_t> start_;
    std::vector<uint32_t> lens_; // rows_ x cols_
    uint64_t live_ = 0;          // bytes of arena_ that cells still use
};

} // namespace platform
