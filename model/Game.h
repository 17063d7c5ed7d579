#pragma once
// The board, the replay state and the half-move list.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace chess {

enum TPieceKind : int32_t { King = 1, Queen = 2, Rook = 3, Bishop = 4, Knight = 5, Pawn = 6 };

// Files and ranks by name, as the record writes them: e1 is Field[FileE][Rank1].
enum TFile : int32_t { FileA = 1, FileB, FileC, FileD, FileE, FileF, FileG, FileH };
enum TRank : int32_t { Rank1 = 1, Rank2, Rank3, Rank4, Rank5, Rank6, Rank7, Rank8 };

struct TTurn {
    int32_t FromFile = 0;
    int32_t FromRank = 0;
    int32_t ToFile = 0;
    int32_t ToRank = 0;
    friend bool operator==(const TTurn&, const TTurn&) = default;
};

inline constexpr TTurn kLongCastling{1, 0, 1, 0};
inline constexpr TTurn kShortCastling{1, 0, 0, 0};

// Field[file][rank], both 1..8; row and column 0 exist only so that the
// record's square names index the array directly and stay unused.
using TField = int32_t[9][9];

struct TGameState {
    TField Field{};
    int32_t Side = 0;     // 1 white to move, -1 black
    int32_t MoveNo = 0;   // full move, from 1
    int32_t AutoPlay = 0; // 1 while automatic replay is on
    std::vector<TTurn> Turns;
    std::vector<int32_t> TurnKinds;
    std::vector<char> TurnMarks;
    // How each half-move is read beyond its squares and kind (see TReading); settled
    // when the record loads. Shorter than Turns, or empty, reads as all zero.
    std::vector<uint8_t> TurnReadings;
};

// A half-move's reading, in TurnReadings:
// the low three bits hold the kind a pawn becomes when it arrives (0: it stays a pawn);
// kAsInChess marks a castling made as in chess (king to file g or c, rook to f or d);
// kByLetter says that the text itself named the kind the pawn becomes.
inline constexpr uint8_t kBecomesMask = 7;
inline constexpr uint8_t kAsInChess = 8;
inline constexpr uint8_t kByLetter = 16;

inline uint8_t ReadingOf(const TGameState& g, int64_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < g.TurnReadings.size()
               ? g.TurnReadings[static_cast<std::size_t>(index)]
               : 0;
}

void SetInitialPosition(TGameState& g);
void ResetGame(TGameState& g);
// (MoveNo - 1) * 2, plus 1 when black is to move.
int64_t HalfMoveIndex(const TGameState& g);
// The test of the playback commands: (MoveNo - 1) * 2 < length of Turns.
bool HalfMoveRemains(const TGameState& g);
void AdvanceTurn(TGameState& g);

inline bool OnBoard(int32_t file, int32_t rank) {
    return file >= FileA && file <= FileH && rank >= Rank1 && rank <= Rank8;
}

// The side's back rank: rank 1 for white (side 1), rank 8 for black.
inline int32_t BackRank(int32_t side) { return side == 1 ? Rank1 : Rank8; }

// Where king and rook stand before castling. Read as the exchange, the king then stands
// on the rook's file and the rook on the e-file; read as in chess, on the chess files.
struct TCastlingSquares {
    int32_t KingFile, RookFile, Rank;
    int32_t KingChessFile, RookChessFile;
};
inline TCastlingSquares CastlingSquares(bool isLong, int32_t side) {
    return {FileE, isLong ? FileA : FileH, BackRank(side), isLong ? FileC : FileG,
            isLong ? FileD : FileF};
}

} // namespace chess
