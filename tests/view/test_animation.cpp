#include "Animation.h"

#include <gtest/gtest.h>

#include <vector>

using namespace view;

TEST(Animation, PauseRoundsTiesToEven) {
    const std::pair<int, int> cases[] = {{1, 1000}, {2, 500},  {3, 333},   {7, 143}, {16, 62},
                                         {50, 20},  {80, 12},  {100, 10},  {400, 2}, {667, 1},
                                         {1000, 1}, {0, 1000}, {-5, 1000}, {2000, 0}};
    for (auto [speed, ms] : cases) EXPECT_EQ(PauseMs(speed), ms) << speed;
}

TEST(Animation, OrdinaryMovePositions) {
    // e2-e4: the left edge stays 161, the top runs 68 .. 114 .. 160.
    MovingPiece p = OrdinaryPiece({5, 2, 5, 4}, 6, 1);
    EXPECT_EQ(p.Code, 6);
    EXPECT_EQ(PiecePos(p, 1).Top, 68);
    EXPECT_EQ(PiecePos(p, 13).Top, 114);
    EXPECT_EQ(PiecePos(p, 25).Top, 160);
    for (int i = 1; i <= 25; ++i) EXPECT_EQ(PiecePos(p, i).Left, 161);

    const int offsets[25] = {2,  4,  6,  8,  10, 12, 13, 15, 17, 19, 21, 23, 25,
                             27, 29, 31, 33, 35, 36, 38, 40, 42, 44, 46, 48};
    MovingPiece down = OrdinaryPiece({1, 1, 1, 2}, 3, -1); // one square towards rank 2
    EXPECT_EQ(down.Code, -3);
    MovingPiece aToB = OrdinaryPiece({1, 1, 2, 1}, 3, 1); // a-file to b-file: leftwards
    for (int i = 1; i <= 25; ++i) {
        EXPECT_EQ(PiecePos(down, i).Top, 16 + offsets[i - 1]) << i;
        EXPECT_EQ(PiecePos(aToB, i).Left, 353 - offsets[i - 1]) << i;
    }
    EXPECT_EQ(PiecePos(aToB, 1).Left, 351);

    // A knight's move runs along the straight line.
    MovingPiece knight = OrdinaryPiece({7, 1, 6, 3}, 5, 1);
    EXPECT_EQ(PiecePos(knight, 25).Left, 113);
    EXPECT_EQ(PiecePos(knight, 25).Top, 112);
}

TEST(Animation, CastlingFramesKingFirst) {
    auto longW = Castling(true, 1);
    EXPECT_EQ(longW[0].Code, 1);
    EXPECT_EQ(longW[1].Code, 3);
    EXPECT_EQ(PiecePos(longW[0], 1).Left, 169);
    EXPECT_EQ(PiecePos(longW[1], 1).Left, 345);
    EXPECT_EQ(PiecePos(longW[0], 25).Left, 353);
    EXPECT_EQ(PiecePos(longW[1], 25).Left, 161);
    EXPECT_EQ(PiecePos(longW[0], 1).Top, 16);
    auto shortB = Castling(false, -1);
    EXPECT_EQ(shortB[0].Code, -1);
    EXPECT_EQ(shortB[1].Code, -3);
    EXPECT_EQ(PiecePos(shortB[0], 1).Left, 155);
    EXPECT_EQ(PiecePos(shortB[1], 1).Left, 23);
    EXPECT_EQ(PiecePos(shortB[0], 25).Left, 17);
    EXPECT_EQ(PiecePos(shortB[1], 25).Left, 161);
    EXPECT_EQ(PiecePos(shortB[1], 7).Top, 352);
    // As in chess: king e1 to g1 and rook h1 to f1; king e8 to c8 and rook a8 to d8.
    auto chessW = Castling(false, 1, true);
    EXPECT_EQ(chessW[0].StartLeft, 161);
    EXPECT_EQ(PiecePos(chessW[0], 25).Left, 65);
    EXPECT_EQ(chessW[1].StartLeft, 17);
    EXPECT_EQ(PiecePos(chessW[1], 25).Left, 113);
    auto chessB = Castling(true, -1, true);
    EXPECT_EQ(chessB[0].Code, -1);
    EXPECT_EQ(PiecePos(chessB[0], 25).Left, 257);
    EXPECT_EQ(chessB[1].StartLeft, 353);
    EXPECT_EQ(PiecePos(chessB[1], 25).Left, 209);
    EXPECT_EQ(PiecePos(chessB[1], 25).Top, 352);
}

namespace {
std::vector<platform::DWORD> sleeps;
void RecordSleep(platform::DWORD ms) { sleeps.push_back(ms); }
} // namespace

TEST(Animation, RunFramesShowsAndSleepsEachFrameOverARestoredBoard) {
    TPictureSet set; // one white pawn: a black mask square and a white sprite
    set.Sprites(6) = std::make_unique<TBitmap>();
    set.Sprites(6)->SetSize(48, 48);
    set.Sprites(6)->Fill(0xFFFFFFFF);
    set.Masks[5] = std::make_unique<TBitmap>();
    set.Masks[5]->SetSize(48, 48);
    set.Masks[5]->Fill(0xFF000000);

    TBitmap board;
    board.SetSize(417, 417);
    board.Fill(0xFF000000);
    MovingPiece p = OrdinaryPiece({5, 2, 5, 4}, 6, 1);
    sleeps.clear();
    auto old = platform::SetSleepHook(RecordSleep);
    int shown = 0;
    std::vector<int> whiteRowsTop;
    RunFrames(board, 417, 417, set, std::span(&p, 1), 20, [&] {
        ++shown;
        // Exactly one 48 x 48 piece is on the board in every frame.
        int white = 0, top = -1;
        for (int y = 0; y < 417; ++y)
            for (int x = 0; x < 417; ++x)
                if ((board.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
                    ++white;
                    if (top < 0) top = y;
                }
        EXPECT_EQ(white, 48 * 48);
        whiteRowsTop.push_back(top);
    });
    platform::SetSleepHook(old);
    EXPECT_EQ(shown, 25);
    EXPECT_EQ(sleeps, std::vector<platform::DWORD>(25, 20));
    ASSERT_EQ(whiteRowsTop.size(), 25u);
    EXPECT_EQ(whiteRowsTop.front(), 68);
    EXPECT_EQ(whiteRowsTop[12], 114);
    EXPECT_EQ(whiteRowsTop.back(), 160);
}
