/*
 * Tests CellStore, a grid of strings whose rows and columns can grow and shrink, purely through
 * its public calls. The first test runs named edit sequences on fresh stores and compares the
 * whole contents with a written-out table. The second applies the same random edits to a store and
 * to a plain vector of strings and compares the two as it goes. Both read the store through Cells.
 */
#include "CellStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using platform::CellStore;

namespace {

using Table = std::vector<std::vector<std::string>>; // [row][col]

// Copies every text out, so the result does not depend on later edits. The store is addressed as
// (column, row) but Table as [row][column]; the swap happens here.
Table Cells(const CellStore& s) {
    Table t(static_cast<std::size_t>(s.Rows()), std::vector<std::string>(std::size_t(s.Cols())));
    for (int r = 0; r < s.Rows(); ++r)
        for (int c = 0; c < s.Cols(); ++c) t[r][c] = std::string(s.Cell(c, r));
    return t;
}

} // namespace

TEST(CellStore, Table) {
    struct Case {
        const char* name;
        int cols, rows;
        std::function<void(CellStore&)> edit;
        Table want;
    };
    const std::string big(100000, 'y');
    const std::vector<Case> cases = {
        {"cells never written read empty", 3, 2, [](CellStore&) {}, {{"", "", ""}, {"", "", ""}}},
        {"writes outside the store are ignored",
         2,
         1,
         [](CellStore& s) {
             // The store has columns 0 and 1 and only row 0, so each of these calls misses by one
             // on a single side.
             s.SetCell(2, 0, "x");
             s.SetCell(0, 1, "x");
             s.SetCell(-1, 0, "x");
             s.SetCell(0, -1, "x");
         },
         {{"", ""}}},
        {"the reader's order: one new row at a time, columns in order",
         3,
         1,
         [](CellStore& s) {
             // Row k exists only after SetRows(k + 1). Row 0 is never written and must stay empty,
             // and row 2 ends with an empty text.
             for (int k = 1; k <= 3; ++k) {
                 s.SetRows(k + 1);
                 s.SetCell(0, k, std::to_string(k));
                 s.SetCell(1, k, std::string("w").append(std::to_string(k)));
                 s.SetCell(2, k, k == 2 ? "" : std::string("b").append(std::to_string(k)));
             }
         },
         {{"", "", ""}, {"1", "w1", "b1"}, {"2", "w2", ""}, {"3", "w3", "b3"}}},
        {"a shorter record leaves nothing of the longer one",
         2,
         1,
         [](CellStore& s) {
             // Shrinking to two rows drops "old2" to "old4" for good: when the store grows to four
             // again, rows 2 and 3 must be empty, while "old1" in row 1 survives.
             s.SetRows(5);
             for (int r = 1; r < 5; ++r)
                 s.SetCell(1, r, std::string("old").append(std::to_string(r)));
             s.SetRows(2);
             s.SetCell(0, 1, "new");
             s.SetRows(4);
         },
         {{"", ""}, {"new", "old1"}, {"", ""}, {"", ""}}},
        {"a cell rewritten in the middle of its row, shorter and longer",
         3,
         1,
         [](CellStore& s) {
             s.SetCell(0, 0, "aa");
             s.SetCell(1, 0, "bbbb");
             s.SetCell(2, 0, "cc");
             s.SetCell(1, 0, "B");
             s.SetCell(0, 0, "AAAAAAAA");
         },
         {{"AAAAAAAA", "B", "cc"}}},
        {"a cell's own text written elsewhere",
         2,
         2,
         [](CellStore& s) {
             // The text written comes straight from the same store, so a write that rearranges the
             // storage must not damage its own input.
             s.SetCell(0, 0, "first");
             s.SetCell(1, 1, "second");
             s.SetCell(0, 1, s.Cell(0, 0));
             s.SetCell(0, 0, s.Cell(1, 1));
         },
         {{"second", ""}, {"first", "second"}}},
        {"columns dropped and added",
         3,
         1,
         [](CellStore& s) {
             // "c" goes with column 2, and the column added again starts empty.
             s.SetCell(0, 0, "a");
             s.SetCell(2, 0, "c");
             s.SetCols(2);
             s.SetCols(3);
             s.SetCell(1, 0, "b");
         },
         {{"a", "b", ""}}},
        {"rows rewritten after every text was dropped",
         1,
         4,
         [&big](CellStore& s) {
             s.SetCell(0, 3, big);
             s.SetCell(0, 2, "x");
             s.SetCell(0, 2, "");
             s.SetRows(3);                  // no text left anywhere: row 2's old place is stale
             // The loop writes over 320000 characters, of which 8078 are alive at the end.
             for (int i = 0; i < 40; ++i) { // each longer text moves its row: garbage piles up
                 s.SetCell(0, 1, std::string(5000 + i, 'a'));
                 s.SetCell(0, 0, std::string(3000 + i, 'b'));
             }
         },
         {{std::string(3039, 'b')}, {std::string(5039, 'a')}, {""}}},
    };
    for (const Case& c : cases) {
        CellStore s(c.cols, c.rows);
        c.edit(s);
        EXPECT_EQ(Cells(s), c.want) << c.name;
    }
}

// Every kind of edit, checked against a plain table of strings, for several widths.
TEST(CellStore, AgreesWithAPlainTableUnderRandomEdits) {
    for (int startCols : {1, 3, 5}) {
        CellStore s(startCols, 5);
        Table want(5, std::vector<std::string>(std::size_t(startCols)));
        int cols = startCols;
        // A fixed seed and plain remainders make a failing step repeatable, as the output of
        // mt19937 is set by the standard.
        std::mt19937 rng(12345 + startCols);
        // n must be above 0, hence the checks on rows below and the minimum of one column.
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        for (int step = 0; step < 20000; ++step) {
            const int rows = int(want.size());
            // About 80 of 100 steps write, 8 copy a cell, 10 set the rows and 2 set the columns.
            // With no rows left, the first two fall through to SetRows, so the store can grow
            // again.
            const int op = pick(100);
            if (op < 80 && rows > 0) {
                const int c = pick(cols), r = pick(rows), kind = pick(100);
                // One text in a hundred may be up to 19999 long, nine up to 399 and the rest up to
                // 11. Length 0 occurs in all three groups.
                std::string text(std::size_t(kind == 0   ? pick(20000)
                                             : kind < 10 ? pick(400)
                                                         : pick(12)),
                                 'a');
                for (char& ch : text) ch = char('a' + pick(26));
                s.SetCell(c, r, text);
                want[r][c] = text;
            } else if (op < 88 && rows > 0) {
                const int c = pick(cols), r = pick(rows), c2 = pick(cols), r2 = pick(rows);
                s.SetCell(c, r, s.Cell(c2, r2));
                want[r][c] = want[r2][c2];
            } else if (op < 98) {
                const int n = pick(pick(4) == 0 ? 200 : 12);
                s.SetRows(n);
                want.resize(std::size_t(n), std::vector<std::string>(std::size_t(cols)));
            } else {
                cols = 1 + pick(6);
                s.SetCols(cols);
                for (auto& row : want) row.resize(std::size_t(cols));
            }
            // Mixed in between the edits because it must not alter what the cells read.
            if (step % 7 == 0) s.Trim();
            ASSERT_EQ(s.Rows(), int(want.size()));
            ASSERT_EQ(s.Cols(), cols);
            // Comparing everything is slow, so it is done on every 50th step and on the last 100.
            if (step % 50 != 0 && step < 19900) continue;
            ASSERT_EQ(Cells(s), want) << "columns " << startCols << ", step " << step;
        }
    }
}
