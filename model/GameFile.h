#pragma once
// A file the window opens: a record, or a PGN file of one game or many. A PGN file is kept
// in memory with the index of its games while one of them is shown, so that its list and
// the next and the previous game need no second reading.
#include "Pgn.h"
#include "Record.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace chess {

// The file, opened and refused as a record is (RecordFile), and told a PGN file or a record
// by its name and first bytes (IsPgnFile). It yields its bytes from the start.
class GameFileSource final : public ByteSource {
public:
    explicit GameFileSource(const std::string& path);
    bool IsPgn() const { return pgn_; }
    std::size_t Read(char* buf, std::size_t size) override;
    uint64_t SizeHint() const override { return file_.SizeHint(); }
    // The rest of the file.
    std::string ReadAll();

private:
    RecordFile file_;
    std::string head_; // read to tell the kind, not yet handed out
    std::size_t headPos_ = 0;
    bool pgn_ = false;
};

// A game of a PGN file loaded into the window's rows and half-move list.
struct GameLoad {
    bool Ok = false;
    // When not: the grid cell of the half-move at fault, and why (game, line, column).
    int Col = 0, Row = 0;
    pgn::Error Error;
};

// The columns of the list of a file's games.
enum GameColumn : int {
    ColNumber,
    ColWhite,
    ColBlack,
    ColResult,
    ColDate,
    ColEvent,
    ColMoves,
    kGameColumns
};

class PgnFile {
public:
    // A file's bytes, indexed at once.
    explicit PgnFile(std::string bytes);
    // A file read and indexed as asked (ReadMore), from its first byte.
    explicit PgnFile(std::unique_ptr<ByteSource> source);

    // What one ReadMore reads at least: a few milliseconds' work, so that a list shown while
    // a large file is read takes keys between the steps.
    static constexpr std::size_t kReadStep = std::size_t{1} << 20;
    // Reads at least bytes more of the file (as much as was read of the game that goes on
    // past it, so that a long game costs no more than a short one), and indexes the games
    // complete in what has been read; false once the whole file has been read. An error of
    // the source propagates, after the games read before it have been indexed; the file is
    // read no further then.
    bool ReadMore(std::size_t bytes = kReadStep);
    // Reads until games games are indexed or the file ends: whether they are.
    bool ReadGames(int games);
    void ReadAll();
    bool Complete() const { return !source_; }

    int Count() const { return static_cast<int>(games_.size()); }
    // Why the index stopped early or found nothing (Reason Ok when it did not).
    const pgn::Error& IndexError() const { return error_; }
    // Game number (from 1) as the list shows it, UTF-8: its number; the players, result and
    // event without PGN's "?" for unknown; the date as Russians write it ("14.05.2023",
    // "05.2023", "1858"); the full moves of its main line.
    std::string Cell(int number, GameColumn column) const;
    // Reads game number and loads it as the window loads a record: rows in long notation,
    // the half-move list, the game reset. A game that cannot be read (an illegal move, a
    // set-up position) loads as a record that fails: rows hold the moves before the fault in
    // long notation, then the text at fault as written, in its cell (Col, Row); g gets the
    // list of what decodes, and its board, side, move number and automatic replay stay.
    GameLoad Load(int number, RecordReader& reader, RecordRows& rows, TGameState& g) const;
    // The first game from number from on (past the last: from the first), round to the start,
    // in which a word of White's or Black's name begins with typed (UTF-8; case, and ё against
    // е, aside); 0 when none does.
    int FindPlayer(std::string_view typed, int from) const;
    const pgn::GameEntry& Entry(int number) const {
        return games_[static_cast<std::size_t>(number) - 1];
    }

private:
    // Indexes from where the last index stopped; unless atEnd, the last game found may go on
    // in what is not read yet, and waits for the next time.
    void Index(bool atEnd);

    std::unique_ptr<ByteSource> source_; // none once the file has been read to its end
    std::string bytes_;
    std::size_t read_ = 0; // bytes_ holds the file's first read_ bytes
    std::vector<pgn::GameEntry> games_;
    pgn::GameEntry next_; // where the index goes on: Offset, Line, Column
    pgn::Error error_;
};

// A PGN date ("1858.??.??", "2023.05.14") as Russians write it; any other text as it is.
std::string ListDate(std::string_view pgnDate);

} // namespace chess
