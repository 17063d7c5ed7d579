#pragma once
// Games of real chess moves (a PGN game, a record in short notation) as the program's own
// record: the grid's rows in long notation and the half-move list, castling and promotion
// read as in chess, since the source says how they went.
#include "Chess.h"
#include "Pgn.h"
#include "Record.h"

#include <string>
#include <string_view>
#include <vector>

namespace chess {

// A move's text as a record writes it: long notation with Russian letters, "0-0" and
// "0-0-0", a promotion with its letter, and the mark of the position after it: "+" check,
// "x" mate, "*" stalemate ("Кg1-f3", "e7-e8Ф+", "0-0-0", "Фh5-f7x"). Windows-1251.
std::string RecordText(const pgn::PlayedMove& m);

// The game's record: one full move a line, "white; black", Windows-1251 with CR LF.
std::string RecordBytes(const std::vector<pgn::PlayedMove>& moves);

// Reads the game's record into rows (as the window's grid holds a record; a game without
// moves is one empty row) and decodes it into g, castling read as in chess. False only if the
// program's replay of the list does not reach its end, which a legal game always does.
bool LoadChessGame(const std::vector<pgn::PlayedMove>& moves, RecordReader& reader,
                   RecordRows& rows, TGameState& g);

// A PGN file: named .pgn (in any case), or a text whose first character after blanks (and
// a UTF-8 byte-order mark) opens a tag pair, which no record does.
bool IsPgnFile(std::string_view path, std::string_view bytes);

// A record in short notation ("e4; e5", "Кf3; Кc6", long moves mixed in, Russian or Latin
// letters), replayed by the rules from the initial position.
struct ShortNotation {
    bool Ok = false;                    // every half-move text names one legal move
    std::vector<pgn::PlayedMove> Moves; // those resolved, in order
    int Row = 0, Col = 0;               // the grid cell of the first that does not resolve
    std::string Reason;                 // why, in Russian (UTF-8)
};
// rows are a record as the reader split it (row 0 the header); an empty half-move ends the
// game there, and only empty cells may follow it.
ShortNotation ReadShortNotation(const RecordRows& rows);

} // namespace chess
