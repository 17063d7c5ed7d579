#include "Move.h"

#include <cstdlib>

namespace chess {

TurnPlan PlanTurn(const TGameState& g) {
    TurnPlan p;
    p.Index = HalfMoveIndex(g);
    if (p.Index < 0 || p.Index >= static_cast<int64_t>(g.Turns.size())) return p;
    if (g.Side != 1 && g.Side != -1) return p;
    auto i = static_cast<std::size_t>(p.Index);
    p.Turn = g.Turns[i];
    p.Kind = g.TurnKinds[i];
    const int32_t s = g.Side;
    const int32_t r = BackRank(s);
    if (p.Turn == kLongCastling || p.Turn == kShortCastling) {
        const int32_t rookFile = p.Turn == kLongCastling ? 1 : 8;
        bool ok = g.Field[5][r] == s && g.Field[rookFile][r] == Rook * s;
        p.Action =
            !ok ? TurnAction::WrongPiece
                : (p.Turn == kLongCastling ? TurnAction::LongCastling : TurnAction::ShortCastling);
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
    const int32_t r = BackRank(g.Side);
    switch (p.Action) {
    case TurnAction::LongCastling:
        g.Field[5][r] = 0;
        g.Field[1][r] = 0;
        break;
    case TurnAction::ShortCastling:
        g.Field[5][r] = 0;
        g.Field[8][r] = 0;
        break;
    case TurnAction::Ordinary:
        g.Field[p.Turn.FromFile][p.Turn.FromRank] = 0;
        g.Field[p.Turn.ToFile][p.Turn.ToRank] = 0;
        break;
    default: break;
    }
}

void PlacePieces(TGameState& g, const TurnPlan& p) {
    const int32_t s = g.Side;
    const int32_t r = BackRank(s);
    switch (p.Action) {
    case TurnAction::LongCastling:
        g.Field[5][r] = Rook * s;
        g.Field[1][r] = s;
        break;
    case TurnAction::ShortCastling:
        g.Field[5][r] = Rook * s;
        g.Field[8][r] = s;
        break;
    case TurnAction::Ordinary: g.Field[p.Turn.ToFile][p.Turn.ToRank] = p.Kind * s; break;
    default: break;
    }
}

TurnAction PlayTurn(TGameState& g) {
    TurnPlan p = PlanTurn(g);
    switch (p.Action) {
    case TurnAction::None: break;
    case TurnAction::WrongPiece: ResetGame(g); break;
    default:
        LiftPieces(g, p);
        PlacePieces(g, p);
        AdvanceTurn(g);
        break;
    }
    return p.Action;
}

} // namespace chess
