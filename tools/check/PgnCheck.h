#pragma once
// PGN files and records in short notation, for the checker and the render command: one
// game loaded as the window loads it, every game checked, a game converted to a record.
#include "Check.h"
#include "Game.h"
#include "Pgn.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace checkrecord {

// A PGN file, as the window tells it (chess::IsPgnFile).
bool IsPgn(const std::string& path, std::string_view bytes);

// Game number game (1-based) of a PGN file, read and decoded as the window loads it, into g
// (and its moves into moves, when given). On failure writes "PATH:LINE:COLUMN: ошибка:
// партия N: ..." or "PATH: ошибка: ..." to err and returns false.
bool LoadPgnGame(const std::string& path, std::string_view bytes, int game, chess::TGameState& g,
                 std::ostream& err, std::vector<chess::pgn::PlayedMove>* moves = nullptr);

// Checks every game of a PGN file, or only number game when it is above 0; reports bad
// moves by game, line and column. 0 clean, 1 a game with errors, 2 the file or the game
// asked for cannot be read (said on err).
int CheckPgn(const std::string& path, std::string_view bytes, int game, std::ostream& out,
             std::ostream& err, const Options& options);

// The record of a PGN game (game, 1 when 0) or of a record in short notation, Windows-1251
// with CR LF, to output ("-": out). 0 written, 2 not (said on err).
int Convert(const std::string& path, std::string_view bytes, int game, const std::string& output,
            std::ostream& out, std::ostream& err);

} // namespace checkrecord
