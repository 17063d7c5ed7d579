#include "Composite.h"
#include "FormFixture.h"
#include "Move.h"
#include "Squares.h"

#include <cmath>

namespace {

std::vector<platform::DWORD> sleeps;

// The board as shown in frame 13 of each animation, taken while the frame sleeps.
std::vector<Pixels> middleFrames;
int framesSeen = 0;
void GrabMiddleFrame(platform::DWORD) {
    if (++framesSeen % 25 == 13) middleFrames.push_back(Board());
}

} // namespace

TEST_F(FormTest, StepThroughARecordAnimatesAndEndsAtMoveNoNPlusOne) {
    Start();
    // Castling exchanges king and rook; the marks reach the status line.
    ASSERT_TRUE(
        Open(Record("g.txt", "e2-e4; e7-e5\r\nКg1-f3; Кg8-f6\r\nСf1-c4; Сf8-c5+\r\n0-0; 0-0x\r\n"))
            .empty());
    sleeps.clear();
    platform::SetSleepHook([](platform::DWORD ms) { sleeps.push_back(ms); });
    Form1->SpinEdit1->SetValue(80);
    for (int i = 0; i < 6; ++i) Form1->SpeedButton5Click(Form1);
    EXPECT_EQ(Status(), Cp("Ход №4 : белые. ШАХ."));
    Form1->SpeedButton5Click(Form1);
    Form1->SpeedButton5Click(Form1);
    EXPECT_EQ(sleeps, std::vector<platform::DWORD>(8 * 25, 12));
    EXPECT_EQ(Game.MoveNo, 5);
    EXPECT_EQ(Game.Side, 1);
    EXPECT_EQ(Status(), Cp("Ход №5 : белые. МАТ."));
    EXPECT_EQ(At(Game, "e1"), 3);
    EXPECT_EQ(At(Game, "h1"), 1);
    EXPECT_EQ(At(Game, "e8"), -3);
    EXPECT_EQ(At(Game, "h8"), -1);
    EXPECT_EQ(DifferingPixels(Board(), ExpectedBoard(Game)), 0);

    // At the end Step does nothing and draws nothing; Play only sets the flag.
    Form1->Image1->Picture().Fill(0xFF00FF00);
    Form1->Panel1->SetCaption("x");
    Form1->SpeedButton5Click(Form1);
    Form1->Timer1Timer(Form1);
    EXPECT_EQ(Board().At(5, 5), 0xFF00FF00u);
    EXPECT_EQ(Status(), "x");
    Form1->SpeedButton2Click(Form1);
    EXPECT_EQ(Game.AutoPlay, 1);
    Form1->Timer1Timer(Form1);
    EXPECT_EQ(Game.MoveNo, 5);
    EXPECT_EQ(sleeps.size(), 8u * 25);
}

TEST_F(FormTest, MiddleFramesShowTheSlidingPiecesOverTheLiftedBoard) {
    Start();
    ASSERT_TRUE(Open(Record("g.txt", "e2-e4; d7-d5\r\ne4-d5; Фd8-d5\r\nКg1-f3; Кb8-c6\r\n"
                                     "Сf1-e2; Сc8-g4\r\n0-0; 0-0-0\r\n"))
                    .empty());
    struct Slide {
        int code, fromFile, fromRank, toFile, toRank;
    };
    // Per half-move the pieces that slide, in drawing order (king before rook).
    const std::vector<std::vector<Slide>> slides = {
        {{6, 5, 2, 5, 4}},
        {{-6, 4, 7, 4, 5}},
        {{6, 5, 4, 4, 5}},
        {{-2, 4, 8, 4, 5}},
        {{5, 7, 1, 6, 3}},
        {{-5, 2, 8, 3, 6}},
        {{4, 6, 1, 5, 2}},
        {{-4, 3, 8, 7, 4}},
        {{1, 5, 1, 8, 1}, {3, 8, 1, 5, 1}},
        {{-1, 5, 8, 1, 8}, {-3, 1, 8, 5, 8}},
    };
    chess::TGameState model;
    chess::ResetGame(model);
    model.Turns = Game.Turns;
    model.TurnKinds = Game.TurnKinds;
    model.TurnMarks = Game.TurnMarks;
    middleFrames.clear();
    framesSeen = 0;
    platform::SetSleepHook(GrabMiddleFrame);
    for (std::size_t i = 0; i < slides.size(); ++i) Form1->SpeedButton5Click(Form1);
    ASSERT_EQ(middleFrames.size(), slides.size());
    auto at13 = [](int start, int end) {
        return static_cast<int>(std::lrint(start + 13 * (end - start) / 25.0));
    };
    for (std::size_t i = 0; i < slides.size(); ++i) {
        SCOPED_TRACE(i);
        // Both squares of every sliding piece are empty while it slides: a captured piece is gone.
        chess::TGameState lifted = model;
        for (const Slide& s : slides[i]) {
            lifted.Field[s.fromFile][s.fromRank] = 0;
            lifted.Field[s.toFile][s.toRank] = 0;
        }
        Pixels expected = ExpectedBoard(lifted);
        for (const Slide& s : slides[i])
            CompositePiece(expected, s.code, at13(401 - 48 * s.fromFile, 401 - 48 * s.toFile),
                           at13(48 * s.fromRank - 32, 48 * s.toRank - 32));
        EXPECT_EQ(DifferingPixels(middleFrames[i], expected), 0);
        const chess::TurnAction played = chess::PlayTurn(model);
        ASSERT_TRUE(played != chess::TurnAction::WrongPiece && played != chess::TurnAction::None);
    }
}

TEST_F(FormTest, AutomaticReplayPauseAndStop) {
    Start();
    ASSERT_TRUE(Open(Record("g.txt", "e2-e4; e7-e5\r\nd2-d4; d7-d5\r\n")).empty());
    Form1->Timer1Timer(Form1); // off: nothing
    EXPECT_EQ(Game.Side, 1);
    Form1->SpeedButton2Click(Form1);
    Form1->Timer1Timer(Form1);
    Form1->Timer1Timer(Form1);
    EXPECT_EQ(Game.MoveNo, 2);
    Form1->SpeedButton5Click(Form1); // Step during automatic replay plays at once
    EXPECT_EQ(Game.AutoPlay, 1);
    EXPECT_EQ(Game.Side, -1);
    Form1->SpeedButton3Click(Form1);
    Form1->Timer1Timer(Form1);
    EXPECT_EQ(Game.Side, -1);
    Form1->SpeedButton2Click(Form1);
    Form1->SpeedButton4Click(Form1); // Stop
    EXPECT_EQ(Game.AutoPlay, 0);
    EXPECT_EQ(Game.MoveNo, 1);
    EXPECT_EQ(At(Game, "e2"), 6);
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 3);
    EXPECT_TRUE(Form1->SpeedButton5->Enabled());
    EXPECT_EQ(Status(), Cp("Ход №1 : белые."));
}

TEST_F(FormTest, LastLineWithOnlyWhitesHalfMoveEndsTheReplayQuietly) {
    Start();
    ASSERT_TRUE(Open(Record("g.txt", "e2-e4; e7-e5\r\nФd1-h5;\r\n")).empty());
    BoxAnswerer boxes;
    for (int i = 0; i < 5; ++i) Form1->SpeedButton5Click(Form1);
    EXPECT_TRUE(boxes.Seen.empty());
    EXPECT_EQ(Game.MoveNo, 2);
    EXPECT_EQ(Game.Side, -1);
    EXPECT_EQ(At(Game, "h5"), 2);
}

TEST_F(FormTest, WrongPieceShowsOneBoxOverTheOldBoardThenRestarts) {
    Start();
    ASSERT_TRUE(Open(Record("g.txt", "e2-e4; e7-e5\r\nСg1-f3; Кb8-c6\r\n")).empty());
    Form1->SpeedButton5Click(Form1);
    Form1->SpeedButton5Click(Form1);
    Form1->SpeedButton2Click(Form1);
    const Pixels before = Board();
    bool boardKept = true;
    BoxAnswerer boxes(300);
    boxes.WhileOpen = [&] {
        boardKept = boardKept && Board() == before;
        // Ticks and steps while the box waits must not open further boxes.
        Form1->Timer1Timer(Form1);
        Form1->SpeedButton5Click(Form1);
    };
    Form1->Timer1Timer(Form1);
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.MaxOpenAtOnce, 1);
    EXPECT_EQ(boxes.Seen[0].Text, Cp("ОШИБКА: не верно указана фигура"));
    EXPECT_EQ(boxes.Seen[0].Title, boxes.Seen[0].Text);
    EXPECT_EQ(boxes.Seen[0].Icon, 0u);
    EXPECT_TRUE(boardKept);
    EXPECT_EQ(Game.MoveNo, 1);
    EXPECT_EQ(Game.Side, 1);
    EXPECT_EQ(Game.AutoPlay, 0);
    chess::TGameState start;
    chess::ResetGame(start);
    EXPECT_EQ(DifferingPixels(Board(), ExpectedBoard(start)), 0);
    EXPECT_EQ(Status(), Cp("Ход №1 : белые."));
}

TEST_F(FormTest, EverySampleRecordLoadsOrFailsAsItsNameSays) {
    Start();
    int samples = 0;
    for (const auto& e : fs::directory_iterator(APP_DATA_DIR)) {
        if (e.path().extension() != ".txt") continue;
        ++samples;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        auto boxes = Open(e.path().string());
        if (name.starts_with("undecodable")) {
            EXPECT_EQ(boxes.size(), 1u);
            continue;
        }
        ASSERT_TRUE(boxes.empty());
        BoxAnswerer replayBoxes;
        int steps = 0;
        while (chess::HalfMoveRemains(Game) && replayBoxes.Seen.empty() && steps < 1000) {
            auto index = chess::HalfMoveIndex(Game);
            Form1->SpeedButton5Click(Form1);
            if (chess::HalfMoveIndex(Game) == index) break; // the replay ends here
            ++steps;
        }
        if (name.starts_with("wrong-piece")) {
            EXPECT_EQ(replayBoxes.Seen.size(), 1u);
        } else {
            EXPECT_TRUE(replayBoxes.Seen.empty());
            EXPECT_GT(steps, 10);
            const std::size_t played = static_cast<std::size_t>(chess::HalfMoveIndex(Game));
            EXPECT_TRUE(played == Game.Turns.size() || played == Game.Turns.size() - 1);
        }
    }
    EXPECT_GE(samples, 3);
}
