#pragma once
// The PGN reader (the standard's import form) in two levels: an index of a file's games
// that resolves no move, and one game read fully, its main line replayed by the rules.
#include "Chess.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chess::pgn {

// The largest file read, as for records: real PGN files of a player's whole career are a
// few megabytes, the largest public databases are split far below this.
inline constexpr uint64_t kMaxPgnBytes = uint64_t{128} << 20;

enum Reason : int {
    Ok = 0,
    TooLarge,          // the file is over kMaxPgnBytes
    Binary,            // a control byte no text file holds (NUL and the like)
    NoSuchGame,        // the entry lies outside the file
    SetUpPosition,     // a FEN or SetUp tag: the game does not start from the initial position
    Variant,           // a Variant tag other than standard chess
    BadTag,            // a tag pair that does not parse
    BadToken,          // a character PGN does not use there
    UnclosedComment,   // "{" without "}"
    UnclosedVariation, // "(" without ")"
    StrayParenthesis,  // ")" without "("
    NotAMove,          // a word in the main line that is no move text
    NoSuchMove,        // no piece of that kind can go there
    AmbiguousMove,     // more than one legal move fits
    IllegalMove,       // the move would leave the own king in check
    PromotionMissing,  // a pawn reaches the last rank without the piece it becomes
};
// Short wording of a reason, in English and in Russian (UTF-8).
std::string_view ReasonText(int reason);
std::string_view ReasonTextRu(int reason);

struct Error {
    int Game = 0;   // 1-based; 0 for the file as a whole
    int Line = 0;   // 1-based, with Column; 0 where no place applies
    int Column = 0; // characters from the line's start, a UTF-8 sequence counted once
    int Reason = Ok;
    std::string Text;  // the reason with the word at fault, in English: "Nf6: no such move"
    std::string Token; // the word at fault as written (at most 40 bytes), or empty
};

// A game as the index finds it. Offset, Line and Column are where its first tag or move
// starts; Size runs to the end of its result (or of what comes before the next game).
struct GameEntry {
    uint64_t Offset = 0, Size = 0;
    int Line = 1, Column = 1;
    std::string White, Black, Result, Date, Event; // UTF-8 ("" where the tag is missing)
    // Words of the main line but move numbers and results: its half-moves, none resolved.
    int Moves = 0;
    // A FEN tag of another position than the initial one, or SetUp "1" without FEN:
    // ReadGame will refuse the game.
    bool SetUp = false;
};

// The games of a file. A game ends with its result; tags after moves, or a tag of the seven
// standard ones that the game already has, start the next game when a result is missing.
// A byte-order mark at the start is skipped. A file over kMaxPgnBytes gives no game; a
// binary byte stops the index before the game it is in. Either way, error (when given)
// says why, with game, line and column for a binary byte; its Reason is Ok otherwise.
std::vector<GameEntry> IndexGames(std::string_view file, Error* error = nullptr);
// The same from byte from of file on, where a game starts at line and column (an entry of an
// earlier index): the rest of a file indexed while it is read. Offsets are file's; error's
// Game counts the games of this call.
std::vector<GameEntry> IndexGames(std::string_view file, uint64_t from, int line, int column,
                                  Error* error = nullptr);

struct PlayedMove {
    rules::Move M;
    int Line = 0, Column = 0;                            // where its text starts
    bool Check = false, Mate = false, Stalemate = false; // the position after it
    std::string San; // its text as written, "+" and "#" included ("!" and "?" are not)
};

struct Game {
    std::vector<std::pair<std::string, std::string>> Tags; // in file order, values in UTF-8
    std::vector<PlayedMove> Moves;                         // the main line
    std::string Result; // the termination marker ("1-0", "0-1", "1/2-1/2", "*"); "" if none
    rules::Position Final = rules::Position::Initial(); // after the last move
};

// Reads one game of IndexGames(file): its tags, and its main line resolved move by move
// from the initial position; comments, NAGs, "!"/"?" and variations are skipped (what is in
// a variation is not looked at). A FEN tag of the initial position is accepted. False, with
// error naming gameNumber, line, column and reason, for a game that cannot be replayed;
// game then holds what was read before the fault.
bool ReadGame(std::string_view file, const GameEntry& entry, int gameNumber, Game& game,
              Error& error);

// The first move of the game's main line as written (at most 40 bytes), or "" when it has
// none: what a game refused before its moves (a set-up position) would have played first.
std::string FirstMoveText(std::string_view file, const GameEntry& entry);

} // namespace chess::pgn
