#pragma once
// Move execution on the board, without drawing: the window animates between
// lifting the pieces and placing them.
#include "Game.h"

namespace chess {

enum class TurnAction {
    None,          // nothing to play: no such index, or a half-move with no text
    LongCastling,  // king and rook on files e and a
    ShortCastling, // king and rook on files e and h
    Ordinary,      // one piece from source to destination
    WrongPiece,    // the named piece is not where the record says
};

inline bool IsCastling(TurnAction a) {
    return a == TurnAction::LongCastling || a == TurnAction::ShortCastling;
}

struct TurnPlan {
    TurnAction Action = TurnAction::None;
    int64_t Index = -1;
    TTurn Turn;
    int32_t Kind = 0;
    bool AsInChess = false; // a castling that puts king and rook on their chess squares
    int32_t Becomes = 0;    // the kind a pawn becomes on its destination; 0: unchanged
    int32_t TakenFile = 0;  // en passant: the square of the pawn taken beside the mover
    int32_t TakenRank = 0;
};

// The half-move at index for side on field, by the list's texts and readings: what
// PlanTurn does for the game's own board. An ordinary half-move whose squares lie off the
// board or whose kind is no piece counts as a wrong piece, so nothing outside the field
// is ever read or written.
TurnPlan PlanHalfMove(const TField& field, int32_t side, int64_t index, const TGameState& list);
// Checks the half-move at HalfMoveIndex against Field.
TurnPlan PlanTurn(const TGameState& g);
// Stage one: empties the squares that the half-move leaves and enters.
void LiftPieces(TField& field, int32_t side, const TurnPlan& p);
void LiftPieces(TGameState& g, const TurnPlan& p);
// Stage two: writes the moved pieces.
void PlacePieces(TField& field, int32_t side, const TurnPlan& p);
void PlacePieces(TGameState& g, const TurnPlan& p);
// A whole half-move without drawing, as the replay does it: on success the
// turn advances; a wrong piece restarts the game.
TurnAction PlayTurn(TGameState& g);

// The game from its start with at most halfMoves half-moves of the list played, without
// drawing: the replay stops before a half-move that fails the piece check or has no text,
// as Step would. Automatic replay ends. Returns the number played.
int64_t ReplayTo(TGameState& g, int64_t halfMoves);

} // namespace chess
