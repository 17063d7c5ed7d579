#include "Board.h"
#include "Composite.h"
#include "Cp1251.h"
#include "QtPlatform.h"
#include "Squares.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

using namespace view;
using platform::ImageOf;

namespace {

class DataDir : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(APP_DATA_DIR);
    }
    void TearDown() override { std::filesystem::current_path(old_); }
    std::filesystem::path old_;
};

} // namespace

TEST(SquareRect, SeenFromBlacksSide) {
    EXPECT_EQ(SquareRect(1, 1), (TRect{353, 16, 401, 64})); // a1 top right
    EXPECT_EQ(SquareRect(8, 8), (TRect{17, 352, 65, 400})); // h8 bottom left
    EXPECT_EQ(SquareRect(5, 1).Left, 161);
    EXPECT_EQ(SquareRect(5, 8).Top, 352);
}

TEST_F(DataDir, DrawBoardMatchesAnIndependentComposite) {
    TPictureSet set;
    LoadSprites(set);
    LoadEmptyBoard(set);
    chess::TGameState g;
    chess::ResetGame(g);
    At(g, "e4") = 6; // a few extra pieces in the middle
    At(g, "d5") = -2;
    TBitmap board;
    board.SetSize(417, 417);
    DrawBoard(board, set, g);
    EXPECT_EQ(DifferingPixels(ImageOf(board), ExpectedBoard(g)), 0);
    // Drawing twice gives the same picture.
    QImage first = ImageOf(board).copy();
    DrawBoard(board, set, g);
    EXPECT_EQ(first, ImageOf(board));
}

TEST_F(DataDir, MissingPicturesAreSkipped) {
    TPictureSet set; // as after a start-up that failed at its first picture
    set.Sprites(-6) = std::make_unique<TBitmap>();
    chess::TGameState g;
    chess::ResetGame(g);
    TBitmap board;
    board.SetSize(417, 417);
    board.Fill(0xFF123456);
    DrawBoard(board, set, g);
    EXPECT_EQ(ImageOf(board).pixel(200, 200), 0xFF123456u);
}

TEST(StatusLine, Table) {
    struct Case {
        int moveNo, side;
        std::vector<char> marks;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, 1, {}, "Ход №1 : белые."},
        {1, -1, {'+', 0}, "Ход №1 : черные."}, // no mark after white's first half-move
        {2, 1, {0, '+', 0, 0}, "Ход №2 : белые. ШАХ."},
        {2, -1, {0, 0, '*', 0}, "Ход №2 : черные. ПАТ."},
        {2, -1, {0, 0, 'x', 0}, "Ход №2 : черные. МАТ."},
        {2, -1, {0, 0, 'X', 0}, "Ход №2 : черные."}, // only the Latin small x is mate
        {2, -1, {0, 0, static_cast<char>(0xF5), 0}, "Ход №2 : черные."},
        {10, -1, std::vector<char>(40, '+'), "Ход №10 : черные. ШАХ."},
        {10, -1, {0, '+'}, "Ход №10 : черные."}, // beyond a shorter list: no mark
        {2, 1, {'+'}, "Ход №2 : белые."},        // a one-entry list shows no mark
    };
    for (const Case& c : cases) {
        chess::TGameState g;
        g.MoveNo = c.moveNo;
        g.Side = c.side;
        g.TurnMarks = c.marks;
        char buf[64];
        EXPECT_EQ(StatusLine(g, buf), cp1251::FromUtf8(c.text)) << c.text;
    }
}
