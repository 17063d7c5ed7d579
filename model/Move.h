#pragma once
// Move execution on the board, without drawing: the window animates between
// lifting the pieces and placing them.
#include "Game.h"

namespace chess {

enum class TurnAction {
    None,          // nothing to play: no such index, or a half-move with no text
    LongCastling,  // king and rook exchange on files e and a
    ShortCastling, // king and rook exchange on files e and h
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
};

// Checks the half-move at HalfMoveIndex against Field. An ordinary half-move
// whose squares lie off the board or whose kind is no piece counts as a
// wrong piece, so nothing outside Field is ever read or written.
TurnPlan PlanTurn(const TGameState& g);
// Stage one: empties the squares that the half-move leaves and enters.
void LiftPieces(TGameState& g, const TurnPlan& p);
// Stage two: writes the moved pieces.
void PlacePieces(TGameState& g, const TurnPlan& p);
// A whole half-move without drawing, as the replay does it: on success the
// turn advances; a wrong piece restarts the game.
TurnAction PlayTurn(TGameState& g);

// The game from its start with at most halfMoves half-moves of the list played, without
// drawing: the replay stops before a half-move that fails the piece check or has no text,
// as Step would. Automatic replay ends. Returns the number played.
int64_t ReplayTo(TGameState& g, int64_t halfMoves);

} // namespace chess
