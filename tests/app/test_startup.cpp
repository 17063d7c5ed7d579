#include "Composite.h"
#include "FormFixture.h"
#include "Resources.h"
#include "Squares.h"
#include "SystemInfo.h"

TEST_F(FormTest, StateAfterCompleteStartUp) {
    Start();
    ASSERT_FALSE(CreateError) << *CreateError;
    EXPECT_EQ(Form1->Caption(), "Form1");
    EXPECT_EQ(Status(), Cp("Ход №1 : белые."));
    TStringGrid* g = Form1->StringGrid1;
    EXPECT_EQ(g->ColWidth(0), 30);
    EXPECT_EQ(g->ColWidth(1), 78); // 78.5 rounds to even
    EXPECT_EQ(g->ColWidth(2), 78);
    EXPECT_EQ(g->Cell(0, 0), "No");
    EXPECT_EQ(g->Cell(1, 0), Cp("Белые"));
    EXPECT_EQ(g->Cell(2, 0), Cp("Черные"));
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_FALSE(g->Enabled());
    for (TSpeedButton* b :
         {Form1->SpeedButton2, Form1->SpeedButton3, Form1->SpeedButton4, Form1->SpeedButton5})
        EXPECT_FALSE(b->Enabled());
    EXPECT_TRUE(Form1->BitBtn1->Enabled());
    EXPECT_EQ(Form1->SpinEdit1->Value(), 50);
    testdriver::TheDriver().Pump(20);
    EXPECT_TRUE(Form1->BitBtn1->Focused());
    // The program's picture as the window's icon (set after the window's first paint).
    TBitmap icon, expected;
    testdriver::TheDriver().Icon(*Form1, icon);
    for (const Resource& r : Resources())
        if (r.Name == "icon.bmp") expected.LoadFromMemory(r.Data, r.Size);
    EXPECT_FALSE(expected.Empty());
    EXPECT_EQ(DifferingPixels(PixelsOf(icon), PixelsOf(expected)), 0);
    EXPECT_EQ(Game.MoveNo, 1);
    EXPECT_EQ(Game.Side, 1);
    EXPECT_EQ(Game.AutoPlay, 0);
    EXPECT_TRUE(Game.Turns.empty());
}

TEST_F(FormTest, BoardPixelsAfterStartUp) {
    Start();
    ASSERT_FALSE(CreateError) << *CreateError;
    chess::TGameState start;
    chess::ResetGame(start);
    EXPECT_EQ(DifferingPixels(Board(), ExpectedBoard(start)), 0);
    // And the window shows it so, one to one.
    TBitmap shown;
    testdriver::TheDriver().Grab(*Form1->Image1, shown);
    EXPECT_EQ(DifferingPixels(PixelsOf(shown), ExpectedBoard(start)), 0);
}

TEST_F(FormTest, TicksAndDisabledButtonsChangeNothingBeforeARecord) {
    Start();
    const Pixels before = Board();
    Form1->Timer1Timer(Form1);
    Form1->SpeedButton5Click(Form1); // the list is empty: no half-move remains
    EXPECT_EQ(Game.MoveNo, 1);
    EXPECT_EQ(Board(), before);
}

// Each picture broken each way in turn: a start-up that stops at a picture
// shows one error, the window opens in the state reached, and every command
// afterwards neither crashes nor plays from index -2. A picture of another
// size is still a valid bitmap and loads.
TEST_F(FormTest, FailedStartUpTable) {
    const char* files[] = {"BT.bmp", "BH.bmp", "BE.bmp", "BL.bmp",       "BQ.bmp",
                           "BK.bmp", "WT.bmp", "WH.bmp", "WE.bmp",       "WL.bmp",
                           "WQ.bmp", "WK.bmp", "TM.bmp", "HM.bmp",       "EM.bmp",
                           "LM.bmp", "QM.bmp", "KM.bmp", "EmptyDesk.bmp"};
    const std::string hows[] = {"missing", "dir", "garbage", "truncated", "wrong size"};
    for (const char* file : files)
        for (const std::string& how : hows) {
            SCOPED_TRACE(std::string(file) + " " + how);
            Start([&](const fs::path& dir) {
                fs::path p = dir / file;
                if (how == "missing") {
                    fs::remove(p);
                } else if (how == "dir") {
                    fs::remove(p);
                    fs::create_directory(p);
                } else if (how == "garbage") {
                    std::ofstream(p, std::ios::binary) << "not a picture at all";
                } else if (how == "truncated") {
                    fs::resize_file(p, fs::file_size(p) / 2);
                } else {
                    // A piece picture where the board belongs and the board elsewhere.
                    const bool board = std::string(file) == "EmptyDesk.bmp";
                    fs::copy_file(dir / (board ? "TM.bmp" : "EmptyDesk.bmp"), dir / "other.bmp");
                    fs::rename(dir / "other.bmp", p);
                }
            });
            if (how == "wrong size") {
                EXPECT_FALSE(CreateError);
                EXPECT_EQ(Status(), Cp("Ход №1 : белые."));
            } else {
                ASSERT_TRUE(CreateError);
                if (how == "missing" || how == "dir") {
                    const std::string reason =
                        how == "missing" ? MissingFileReason() : FolderAsFileReason();
                    EXPECT_EQ(*CreateError,
                              "Cannot open file \"" + (dir_ / file).string() + "\". " + reason);
                } else {
                    EXPECT_EQ(*CreateError, "Bitmap image is not valid");
                }
                EXPECT_EQ(Status(), Cp("Ход белых "));
                EXPECT_TRUE(Form1->StringGrid1->Enabled());
                EXPECT_EQ(Form1->StringGrid1->Cell(1, 0), "");
                EXPECT_EQ(Form1->StringGrid1->ColWidth(1), 60);
                EXPECT_TRUE(Form1->SpeedButton5->Enabled());
                EXPECT_EQ(Game.MoveNo, 0);
                const bool inLoadSprites = std::string(file) != "EmptyDesk.bmp";
                EXPECT_EQ(At(Game, "e1"), inLoadSprites ? 0 : 1);
            }

            // Every command afterwards: no half-move from index -2, no crash.
            const int moveNo = Game.MoveNo;
            Form1->SpeedButton5Click(Form1);
            Form1->SpeedButton2Click(Form1);
            Form1->Timer1Timer(Form1);
            EXPECT_EQ(Game.MoveNo, moveNo);
            Form1->SpeedButton3Click(Form1);
            Form1->SpeedButton4Click(Form1); // Stop: the initial position, drawn from what exists
            EXPECT_EQ(Game.MoveNo, 1);
            std::string rec = Record("r.txt", "0-0; e7-e5\r\nСg1-f3; Кb8-c6\r\n");
            EXPECT_TRUE(Open(rec).empty());
            BoxAnswerer boxes;
            Form1->SpeedButton5Click(Form1); // castling, drawn from what exists
            Form1->SpeedButton5Click(Form1);
            Form1->SpeedButton5Click(Form1); // the bishop is no bishop: one box
            EXPECT_EQ(boxes.Seen.size(), 1u);
            Restart();
        }
}

TEST_F(FormTest, ErrorInACommandReachesTheErrorBoxAndTheProgramGoesOn) {
    Start();
    BoxAnswerer boxes;
    AnswerFileDialog((dir_ / "no-such-record.txt").string());
    // A click goes through the application's event dispatch, as a user's does.
    testdriver::TheDriver().Click(*Form1->BitBtn1);
    ASSERT_TRUE(testdriver::TheDriver().WaitUntil([&] { return !boxes.Seen.empty(); }));
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].Title, Application->Title());
    EXPECT_EQ(boxes.Seen[0].Icon, MB_ICONSTOP);
    EXPECT_EQ(boxes.Seen[0].Text, "File not found.");
    EXPECT_EQ(Status(), Cp("Ход №1 : белые."));
    EXPECT_FALSE(Form1->SpeedButton2->Enabled());
}
