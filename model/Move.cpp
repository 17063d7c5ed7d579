#include "Move.h"

#include <cstdlib>

namespace chess {

TurnPlan PlanTurn(const TGameState& g) {
    TurnPlan p;
    p.Index = HalfMoveIndex(g);
    if (p.Index < 0 || p.Index >= static_cast<int64_t>(g.Turns.size())) return p;
    // Side is 0 only after a start-up that stopped early: no side is to move then.
    if (g.Side != 1 && g.Side != -1) return p;
    auto i = static_cast<std::size_t>(p.Index);
    p.Turn = g.Turns[i];
    p.Kind = g.TurnKinds[i];
    const int32_t s = g.Side;
    if (p.Turn == kLongCastling || p.Turn == kShortCastling) {
        const bool isLong = p.Turn == kLongCastling;
        const TCastlingSquares c = CastlingSquares(isLong, s);
        const bool ok =
            g.Field[c.KingFile][c.Rank] == King * s && g.Field[c.RookFile][c.Rank] == Rook * s;
        p.Action = !ok      ? TurnAction::WrongPiece
                   : isLong ? TurnAction::LongCastling
                            : TurnAction::ShortCastling;
        return p;
    }
    if (p.Turn == TTurn{} && p.Kind == 0) return p; // a half-move with no text
    const TTurn& t = p.Turn;
    bool ok = OnBoard(t.FromFile, t.FromRank) && OnBoard(t.ToFile, t.ToRank) && p.Kind >= King &&
              p.Kind <= Pawn && std::abs(g.Field[t.FromFile][t.FromRank]) == p.Kind;
    p.Action = ok ? TurnAction::Ordinary : TurnAction::WrongPiece;
    return p;
}

void LiftPieces(TGameState& g, const TurnPlan& p) {
    if (IsCastling(p.Action)) {
        const TCastlingSquares c = CastlingSquares(p.Action == TurnAction::LongCastling, g.Side);
        g.Field[c.KingFile][c.Rank] = 0;
        g.Field[c.RookFile][c.Rank] = 0;
    } else if (p.Action == TurnAction::Ordinary) {
        g.Field[p.Turn.FromFile][p.Turn.FromRank] = 0;
        g.Field[p.Turn.ToFile][p.Turn.ToRank] = 0;
    }
}

void PlacePieces(TGameState& g, const TurnPlan& p) {
    const int32_t s = g.Side;
    if (IsCastling(p.Action)) {
        const TCastlingSquares c = CastlingSquares(p.Action == TurnAction::LongCastling, s);
        g.Field[c.KingFile][c.Rank] = Rook * s;
        g.Field[c.RookFile][c.Rank] = King * s;
    } else if (p.Action == TurnAction::Ordinary) {
        g.Field[p.Turn.ToFile][p.Turn.ToRank] = p.Kind * s;
    }
}

namespace {
void CarryOut(TGameState& g, const TurnPlan& p) {
    LiftPieces(g, p);
    PlacePieces(g, p);
    AdvanceTurn(g);
}
} // namespace

TurnAction PlayTurn(TGameState& g) {
    TurnPlan p = PlanTurn(g);
    switch (p.Action) {
    case TurnAction::None: break;
    case TurnAction::WrongPiece: ResetGame(g); break;
    default: CarryOut(g, p); break;
    }
    return p.Action;
}

int64_t ReplayTo(TGameState& g, int64_t halfMoves) {
    ResetGame(g);
    int64_t played = 0;
    while (played < halfMoves && HalfMoveRemains(g)) {
        const TurnPlan p = PlanTurn(g);
        if (p.Action == TurnAction::None || p.Action == TurnAction::WrongPiece) break;
        CarryOut(g, p);
        ++played;
    }
    return played;
}

} // namespace chess
