#include "Move.h"
#include "Squares.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace chess;

namespace {

// A game at the start with a one-entry list for the side to move.
TGameState WithTurn(TTurn t, int32_t kind, int32_t side = 1) {
    TGameState g;
    ResetGame(g);
    g.Turns = {TTurn{}, TTurn{}};
    g.TurnKinds = {0, 0};
    g.TurnMarks = {0, 0};
    std::size_t i = side == 1 ? 0 : 1;
    g.Turns[i] = t;
    g.TurnKinds[i] = kind;
    g.Side = side;
    return g;
}

struct Square {
    Sq At;
    int32_t Code;
};

} // namespace

TEST(GameState, InitialPositionAndHalfMoveIndex) {
    TGameState g;
    EXPECT_EQ(g.MoveNo, 0);
    ResetGame(g);
    EXPECT_EQ(At(g, "e1"), King);
    EXPECT_EQ(At(g, "d8"), -Queen);
    EXPECT_EQ(At(g, "a1"), Rook);
    EXPECT_EQ(At(g, "g8"), -Knight);
    EXPECT_EQ(At(g, "c2"), Pawn);
    EXPECT_EQ(At(g, "c7"), -Pawn);
    EXPECT_EQ(At(g, "d4"), 0);
    EXPECT_EQ(HalfMoveIndex(g), 0);
    AdvanceTurn(g);
    EXPECT_EQ(HalfMoveIndex(g), 1);
    EXPECT_EQ(g.MoveNo, 1);
    AdvanceTurn(g);
    EXPECT_EQ(HalfMoveIndex(g), 2);
    EXPECT_EQ(g.MoveNo, 2);
    EXPECT_EQ(g.Side, 1);
}

TEST(PlayTurn, Table) {
    struct Case {
        const char* name;
        TTurn turn;
        int32_t kind;
        int32_t side;
        std::vector<Square> setup; // squares changed from the initial position first
        TurnAction action;
        std::vector<Square> after;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"white short castling with f1, g1 occupied", kShortCastling, 0, 1, {}, TurnAction::ShortCastling, {{"e1", Rook}, {"h1", King}, {"f1", Bishop}, {"g1", Knight}}},
        {"white long castling with pieces between", kLongCastling, 0, 1, {}, TurnAction::LongCastling, {{"e1", Rook}, {"a1", King}, {"b1", Knight}, {"c1", Bishop}, {"d1", Queen}}},
        {"black long castling", kLongCastling, 0, -1, {}, TurnAction::LongCastling, {{"e8", -Rook}, {"a8", -King}, {"d8", -Queen}}},
        {"black short castling ignores e1", kShortCastling, 0, -1, {{"e1", 0}}, TurnAction::ShortCastling, {{"e8", -Rook}, {"h8", -King}}},
        {"short castling, h1 empty", kShortCastling, 0, 1, {{"h1", 0}}, TurnAction::WrongPiece, {}},
        {"short castling, black rook on h1", kShortCastling, 0, 1, {{"h1", -Rook}}, TurnAction::WrongPiece, {}},
        {"short castling, black king on e1", kShortCastling, 0, 1, {{"e1", -King}}, TurnAction::WrongPiece, {}},
        {"long castling, black rook on a1", kLongCastling, 0, 1, {{"a1", -Rook}}, TurnAction::WrongPiece, {}},
        {"short castling, king not on e1", kShortCastling, 0, 1, {{"e1", 0}, {"f2", King}}, TurnAction::WrongPiece, {}},
        {"castling kind is ignored", kLongCastling, 6, 1, {}, TurnAction::LongCastling, {{"a1", King}}},
        {"pawn e2-e4", Move("e2", "e4"), Pawn, 1, {}, TurnAction::Ordinary, {{"e2", 0}, {"e4", Pawn}}},
        {"wrong kind: knight from a bishop square", Move("c1", "d2"), Knight, 1, {}, TurnAction::WrongPiece, {}},
        {"empty source", Move("e4", "e5"), Pawn, 1, {}, TurnAction::WrongPiece, {}},
        {"opposing piece of the right kind", Move("e7", "e5"), Pawn, 1, {}, TurnAction::Ordinary, {{"e7", 0}, {"e5", Pawn}}},
        {"capturing one's own piece", Move("d1", "e1"), Queen, 1, {}, TurnAction::Ordinary, {{"d1", 0}, {"e1", Queen}}},
        {"pawn to the last rank stays a pawn", Move("e7", "e8"), Pawn, 1, {{"e7", Pawn}}, TurnAction::Ordinary, {{"e8", Pawn}}},
        {"a diagonal step with no two-square advance before it takes nothing", Move("e5", "d6"), Pawn, 1, {{"e5", Pawn}, {"d5", -Pawn}}, TurnAction::Ordinary, {{"e5", 0}, {"d6", Pawn}, {"d5", -Pawn}}},
        {"source equals destination", Move("b1", "b1"), Knight, -1, {}, TurnAction::Ordinary, {{"b1", -Knight}}},
        {"no text: nothing happens", {0, 0, 0, 0}, 0, 1, {}, TurnAction::None, {}},
        {"off the board (failed text)", {5, 2, 5, 0}, Pawn, 1, {}, TurnAction::WrongPiece, {}},
        {"all zero squares with a kind", {0, 0, 0, 0}, Pawn, 1, {}, TurnAction::WrongPiece, {}},
        {"kind out of range", Move("e2", "e4"), 7, 1, {}, TurnAction::WrongPiece, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        TGameState g = WithTurn(c.turn, c.kind, c.side);
        for (const Square& s : c.setup) At(g, s.At) = s.Code;
        TGameState before = g;
        TurnAction a = PlayTurn(g);
        EXPECT_EQ(a, c.action) << c.name;
        for (const Square& s : c.after)
            EXPECT_EQ(At(g, s.At), s.Code) << c.name << " " << s.At.File << s.At.Rank;
        switch (c.action) {
        case TurnAction::WrongPiece: {
            TGameState fresh;
            ResetGame(fresh);
            EXPECT_EQ(std::memcmp(g.Field, fresh.Field, sizeof g.Field), 0) << c.name;
            EXPECT_EQ(g.MoveNo, 1) << c.name;
            EXPECT_EQ(g.Side, 1) << c.name;
            break;
        }
        case TurnAction::None:
            EXPECT_EQ(std::memcmp(g.Field, before.Field, sizeof g.Field), 0) << c.name;
            EXPECT_EQ(g.Side, before.Side) << c.name;
            break;
        default:
            EXPECT_EQ(g.Side, -c.side) << c.name;
            EXPECT_EQ(g.MoveNo, c.side == 1 ? 1 : 2) << c.name;
            // Nothing but the named squares changed.
            int changed = 0;
            for (int f = 1; f <= 8; ++f)
                for (int r = 1; r <= 8; ++r) changed += g.Field[f][r] != before.Field[f][r];
            EXPECT_LE(changed, 2) << c.name;
        }
    }
}

TEST(PlayTurn, LiftEmptiesBothSquaresBeforePlacing) {
    TGameState g = WithTurn({4, 1, 4, 7}, Queen);
    TurnPlan p = PlanTurn(g);
    ASSERT_EQ(p.Action, TurnAction::Ordinary);
    LiftPieces(g, p);
    EXPECT_EQ(At(g, "d1"), 0);
    EXPECT_EQ(At(g, "d7"), 0); // the captured pawn is gone during the animation
    PlacePieces(g, p);
    EXPECT_EQ(At(g, "d7"), 2);
}

TEST(PlayTurn, NoIndexOutsideTheList) {
    TGameState g; // after a failed start-up: MoveNo and Side are 0
    g.Turns = {TTurn{5, 2, 5, 4}};
    g.TurnKinds = {6};
    g.TurnMarks = {0};
    EXPECT_TRUE(HalfMoveRemains(g)); // -2 < 1, yet no half-move from a negative index
    EXPECT_EQ(PlayTurn(g), TurnAction::None);
    ResetGame(g);
    g.MoveNo = 5; // the turn of a longer game beside a shorter list
    EXPECT_EQ(PlayTurn(g), TurnAction::None);
}

TEST(PlayTurn, RecordOfNLinesEndsAtMoveNoNPlusOne) {
    TGameState g;
    ResetGame(g);
    g.Turns = {{5, 2, 5, 4}, {5, 7, 5, 5}, {7, 1, 6, 3}, {2, 8, 3, 6}};
    g.TurnKinds = {6, 6, 5, 5};
    g.TurnMarks.assign(4, 0);
    int played = 0;
    while (HalfMoveRemains(g)) {
        ASSERT_EQ(PlayTurn(g), TurnAction::Ordinary);
        ++played;
    }
    EXPECT_EQ(played, 4);
    EXPECT_EQ(g.MoveNo, 3);
    EXPECT_EQ(g.Side, 1);
}
