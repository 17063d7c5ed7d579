#include "Game.h"

#include <algorithm>

namespace chess {

void SetInitialPosition(TGameState& g) {
    for (auto& file : g.Field) std::fill(std::begin(file), std::end(file), 0);
    static constexpr int32_t kBackRank[9] = {0,    Rook,   Knight, Bishop, Queen,
                                             King, Bishop, Knight, Rook};
    for (int f = FileA; f <= FileH; ++f) {
        g.Field[f][Rank1] = kBackRank[f];
        g.Field[f][Rank2] = Pawn;
        g.Field[f][Rank7] = -Pawn;
        g.Field[f][Rank8] = -kBackRank[f];
    }
}

void ResetGame(TGameState& g) {
    g.AutoPlay = 0;
    g.MoveNo = 1;
    g.Side = 1;
    SetInitialPosition(g);
}

int64_t HalfMoveIndex(const TGameState& g) {
    return (static_cast<int64_t>(g.MoveNo) - 1) * 2 + (g.Side == -1 ? 1 : 0);
}

bool HalfMoveRemains(const TGameState& g) {
    return (static_cast<int64_t>(g.MoveNo) - 1) * 2 < static_cast<int64_t>(g.Turns.size());
}

void AdvanceTurn(TGameState& g) {
    if (g.Side == 1) {
        g.Side = -1;
    } else {
        g.Side = 1;
        ++g.MoveNo;
    }
}

} // namespace chess
