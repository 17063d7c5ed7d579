#pragma once
// The replay's history of the board: which half-move last changed each square,
// and how, so that a wrong piece can be explained.
#include "Move.h"
#include "Words.h"

#include <functional>
#include <string_view>

namespace checkrecord {

class ReplayTrace {
public:
    // Records a half-move that was carried out; side is the side that made it.
    void Played(const chess::TurnPlan& plan, int32_t side);
    // Notes on why (file, rank) does not hold the kind the record names for sideIdx
    // (0 white, 1 black). text(i) is half-move i's text, column(i) where it starts.
    void ExplainSquare(int32_t file, int32_t rank, int32_t kind, int sideIdx, Reporter& rep,
                       const std::function<std::string_view(int64_t)>& text,
                       const std::function<std::size_t(int64_t)>& column) const;

private:
    enum class Change : uint8_t { None, Moved, Emptied, CastledKing, CastledRook, Promoted };
    struct SquareChange {
        int64_t Index = -1;
        Change How = Change::None;
        bool AsInChess = false; // a castling read as in chess
    };
    struct Castled {
        int64_t Index = -1;
        bool Long = false;
    };
    SquareChange squares_[9][9];
    Castled castled_[2];
};

} // namespace checkrecord
