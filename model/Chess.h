#pragma once
// The rules of chess: positions, legal moves, making a move, SAN. Plain C++ on the standard
// library only, so that the window, the commands and the tests share one set of rules.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chess::rules {

// The same numbering as chess::TPieceKind.
enum Piece : int { None = 0, King = 1, Queen = 2, Rook = 3, Bishop = 4, Knight = 5, Pawn = 6 };
enum Castling : int { NoCastling = 0, ShortCastling = 1, LongCastling = 2 };
// Castling rights, as bits of Position::CastlingRights().
enum CastlingRight : int { WhiteShort = 1, WhiteLong = 2, BlackShort = 4, BlackLong = 8 };

// Files and ranks 1..8, as the program's Field: e1 is {5, 1}. {0, 0} is no square.
struct Square {
    int File = 0, Rank = 0;
    friend bool operator==(const Square&, const Square&) = default;
};
// "e4"; "-" for a square off the board.
std::string SquareName(Square s);

struct Move {
    Square From, To;      // castling: the king's squares (e1-g1, e8-c8, ...)
    int Piece = None;     // the kind that moves
    int Promotion = None; // the kind a pawn becomes, or None
    bool Capture = false; // en passant included
    bool EnPassant = false;
    int Castling = NoCastling;
    friend bool operator==(const Move&, const Move&) = default;
};

class Position {
public:
    // The initial position, as Initial().
    Position();
    static Position Initial();

    // Reads FEN; the two counters may be missing. False, the position unchanged, for a text
    // that is not FEN or a position the rules cannot play on: not exactly one king a side,
    // more pieces than promotions can give, a pawn on the first or last rank, or the side
    // not to move in check. Castling rights whose king or rook has left its square, and an
    // en-passant square no pawn could have passed or no pawn can take on, are dropped.
    bool FromFen(std::string_view fen);
    // The en-passant square is written only when a pawn stands ready to take there.
    std::string Fen() const;

    int Side() const { return side_ == 0 ? 1 : -1; } // 1 white to move, -1 black
    // The kind on a square, positive for white, negative for black (as chess::TField);
    // 0 for an empty square or one off the board.
    int PieceAt(Square s) const;
    int CastlingRights() const { return castling_; }
    Square EnPassant() const; // where a pawn may take en passant now; {0, 0}: nowhere
    int HalfMoveClock() const { return halfMoves_; }
    int MoveNumber() const { return moveNumber_; }

    std::vector<Move> LegalMoves() const;
    // Plays a legal move. False, the position unchanged, for a move that is not legal
    // here (only From, To and Promotion are compared; the rest is taken from the board).
    bool Make(const Move& m);

    bool InCheck() const;
    bool Checkmate() const;
    bool Stalemate() const;

    friend bool operator==(const Position&, const Position&) = default;

private:
    friend struct Board; // the generator in Chess.cpp
    struct Empty {};
    explicit Position(Empty) {} // no pieces: only FromFen starts from it
    uint64_t byKind_[7]{};      // squares of each kind, both colours; index 0 unused
    uint64_t byColour_[2]{};    // white, black
    int8_t board_[64]{};        // PieceAt's codes, a1 = 0, b1 = 1, ..., h8 = 63
    uint8_t side_ = 0;          // 0 white, 1 black
    uint8_t castling_ = 0;
    uint8_t enPassant_ = 64; // 64: none
    int halfMoves_ = 0;
    int moveNumber_ = 1;
};

// Leaf nodes of the legal move tree to the depth (perft); the last ply is counted without
// being played.
uint64_t Perft(const Position& p, int depth);

enum SanReason : int {
    SanOk = 0,
    SanBadSyntax,       // not a move text
    SanNoSuchMove,      // no piece of that kind can go there
    SanAmbiguous,       // more than one legal move fits
    SanIllegal,         // the move would leave or put the own king in check
    SanPromotionMissing // a pawn reaches the last rank without the piece it becomes
};
struct SanResult {
    bool Ok = false;
    Move M;
    int Reason = SanOk;
    std::string Text; // why it failed, in English; empty when Ok
};
// English and Russian (UTF-8) wording of a reason.
std::string_view SanReasonText(int reason);
std::string_view SanReasonTextRu(int reason);

// The one legal move a text names, in SAN as PGN writes it: "e4", "exd5", "Nbd7", "R1e2",
// "Qh4xe1", "e8=Q", "e8Q", "O-O", "0-0-0", with "x", "+", "#", "!" and "?" optional. With
// russianAndLong it also takes Windows-1251 Russian piece letters (Кр Ф Л С К), long moves
// ("e2-e4", "Кg1-f3", "e7-e8Ф", a capture written with "-", ":" or "x"; castling also as
// the king's long move "Крe1-g1") and the record's marks at the end ("x" or "х" for mate,
// "*" for stalemate). Blanks around the text are ignored; check and mate signs are not
// compared with the position.
SanResult ResolveSan(const Position& p, std::string_view text, bool russianAndLong = false);
// ResolveSan, and the move it finds played on p (p unchanged on failure): what a reader
// replaying a game does, at the cost of one move generation.
SanResult PlaySan(Position& p, std::string_view text, bool russianAndLong = false);

// The SAN of a legal move, with "+" or "#": "Nbd7", "exd6", "e8=Q+", "O-O".
std::string ToSan(const Position& p, const Move& m);

} // namespace chess::rules
