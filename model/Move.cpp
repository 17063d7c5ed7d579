#include "Move.h"

#include <cstdlib>

namespace chess {

namespace {

// A pawn's diagonal step onto an empty square just after an opposing pawn's two-square
// advance passed over it: that pawn, beside the mover, is taken.
void TakeEnPassant(const TField& f, int32_t s, int64_t index, const TGameState& list, TurnPlan& p) {
    const TTurn& t = p.Turn;
    if (index < 1 || std::abs(t.ToFile - t.FromFile) != 1 || t.ToRank - t.FromRank != s ||
        f[t.ToFile][t.ToRank] != 0)
        return;
    const auto j = static_cast<std::size_t>(index - 1);
    const TTurn& prev = list.Turns[j];
    const int32_t start = s == 1 ? Rank7 : Rank2;
    const int32_t landed = s == 1 ? Rank5 : Rank4;
    if (list.TurnKinds[j] == Pawn && prev.FromFile == t.ToFile && prev.ToFile == t.ToFile &&
        prev.FromRank == start && prev.ToRank == landed && t.FromRank == landed &&
        f[t.ToFile][landed] == -s * Pawn) {
        p.TakenFile = t.ToFile;
        p.TakenRank = landed;
    }
}

} // namespace

TurnPlan PlanHalfMove(const TField& f, int32_t s, int64_t index, const TGameState& list) {
    TurnPlan p;
    p.Index = index;
    if (index < 0 || index >= static_cast<int64_t>(list.Turns.size())) return p;
    // Side is 0 only after a start-up that stopped early: no side is to move then.
    if (s != 1 && s != -1) return p;
    auto i = static_cast<std::size_t>(index);
    p.Turn = list.Turns[i];
    p.Kind = list.TurnKinds[i];
    const uint8_t reading = ReadingOf(list, index);
    if (p.Turn == kLongCastling || p.Turn == kShortCastling) {
        const bool isLong = p.Turn == kLongCastling;
        const TCastlingSquares c = CastlingSquares(isLong, s);
        const bool ok = f[c.KingFile][c.Rank] == King * s && f[c.RookFile][c.Rank] == Rook * s;
        p.Action = !ok      ? TurnAction::WrongPiece
                   : isLong ? TurnAction::LongCastling
                            : TurnAction::ShortCastling;
        p.AsInChess = ok && (reading & kAsInChess) != 0;
        return p;
    }
    if (p.Turn == TTurn{} && p.Kind == 0) return p; // a half-move with no text
    const TTurn& t = p.Turn;
    bool ok = OnBoard(t.FromFile, t.FromRank) && OnBoard(t.ToFile, t.ToRank) && p.Kind >= King &&
              p.Kind <= Pawn && std::abs(f[t.FromFile][t.FromRank]) == p.Kind;
    p.Action = ok ? TurnAction::Ordinary : TurnAction::WrongPiece;
    if (ok && p.Kind == Pawn) {
        // Only a pawn that arrives on the last rank becomes another piece.
        const int32_t becomes = t.ToRank == BackRank(-s) ? reading & kBecomesMask : 0;
        if (becomes >= Queen && becomes <= Knight) p.Becomes = becomes;
        TakeEnPassant(f, s, index, list, p);
    }
    return p;
}

TurnPlan PlanTurn(const TGameState& g) {
    return PlanHalfMove(g.Field, g.Side, HalfMoveIndex(g), g);
}

void LiftPieces(TField& f, int32_t s, const TurnPlan& p) {
    if (IsCastling(p.Action)) {
        const TCastlingSquares c = CastlingSquares(p.Action == TurnAction::LongCastling, s);
        f[c.KingFile][c.Rank] = 0;
        f[c.RookFile][c.Rank] = 0;
        if (p.AsInChess) { // whatever stands on the chess squares is overwritten
            f[c.KingChessFile][c.Rank] = 0;
            f[c.RookChessFile][c.Rank] = 0;
        }
    } else if (p.Action == TurnAction::Ordinary) {
        f[p.Turn.FromFile][p.Turn.FromRank] = 0;
        f[p.Turn.ToFile][p.Turn.ToRank] = 0;
        if (p.TakenFile != 0) f[p.TakenFile][p.TakenRank] = 0;
    }
}

void PlacePieces(TField& f, int32_t s, const TurnPlan& p) {
    if (IsCastling(p.Action)) {
        const TCastlingSquares c = CastlingSquares(p.Action == TurnAction::LongCastling, s);
        if (p.AsInChess) {
            f[c.KingChessFile][c.Rank] = King * s;
            f[c.RookChessFile][c.Rank] = Rook * s;
        } else {
            f[c.KingFile][c.Rank] = Rook * s;
            f[c.RookFile][c.Rank] = King * s;
        }
    } else if (p.Action == TurnAction::Ordinary) {
        f[p.Turn.ToFile][p.Turn.ToRank] = (p.Becomes != 0 ? p.Becomes : p.Kind) * s;
    }
}

void LiftPieces(TGameState& g, const TurnPlan& p) { LiftPieces(g.Field, g.Side, p); }
void PlacePieces(TGameState& g, const TurnPlan& p) { PlacePieces(g.Field, g.Side, p); }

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
