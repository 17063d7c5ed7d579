#include "FormFixture.h"

#include <QTest>

namespace {
const char* kOpera = "e2-e4; e7-e5\r\nКg1-f3; d7-d6\r\n";
}

TEST_F(FormTest, OpenSuccessEnablesButtonsAndResetsTheGame) {
    Start();
    Game.AutoPlay = 1; // a successful load during automatic replay ends it
    EXPECT_TRUE(Open(Record("a.txt", kOpera)).empty());
    for (TSpeedButton* b :
         {Form1->SpeedButton2, Form1->SpeedButton3, Form1->SpeedButton4, Form1->SpeedButton5})
        EXPECT_TRUE(b->Enabled());
    EXPECT_EQ(Game.AutoPlay, 0);
    EXPECT_EQ(Game.MoveNo, 1);
    EXPECT_EQ(Game.Turns.size(), 4u);
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 3);
    EXPECT_EQ(Form1->StringGrid1->Cell(0, 2), "2");
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 2), Cp("Кg1-f3"));
    EXPECT_EQ(Form1->StringGrid1->Cell(2, 2), "d7-d6");
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 0), Cp("Белые")); // the header stays
    EXPECT_FALSE(Form1->StringGrid1->Enabled());
}

TEST_F(FormTest, OpenFailureShowsTheBoxKeepsTheBoardAndPlaysNothingFromTheNewList) {
    Start();
    ASSERT_TRUE(Open(Record("a.txt", kOpera)).empty());
    Form1->SpeedButton5Click(Form1);
    Form1->SpeedButton5Click(Form1);
    Form1->SpeedButton5Click(Form1);
    Game.AutoPlay = 1;
    const std::string status = Status();
    const QImage board = Form1->Image1->Picture().Image().copy();

    auto boxes = Open(Record("bad.txt", "e2-e4;e7-e5\r\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Cp("ОШИБКА: не удается расшифровать файл"));
    EXPECT_EQ(boxes[0].Title, boxes[0].Text);
    EXPECT_EQ(boxes[0].Icon, QMessageBox::NoIcon);
    // Board, move number and side as before; the grid shows the new record.
    EXPECT_EQ(Game.MoveNo, 2);
    EXPECT_EQ(Game.Side, -1);
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(Form1->Image1->Picture().Image(), board);
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 2);
    EXPECT_EQ(Form1->StringGrid1->Cell(2, 1), "7-e5");
    // Automatic replay has ended and the playback buttons wait for a record that loads.
    EXPECT_EQ(Game.AutoPlay, 0);
    for (TSpeedButton* b :
         {Form1->SpeedButton2, Form1->SpeedButton3, Form1->SpeedButton4, Form1->SpeedButton5})
        EXPECT_FALSE(b->Enabled());
    Form1->Timer1Timer(Form1);
    QTest::mouseClick(Form1->SpeedButton5->Widget(), Qt::LeftButton);
    QTest::mouseClick(Form1->SpeedButton2->Widget(), Qt::LeftButton);
    Form1->Timer1Timer(Form1);
    EXPECT_EQ(Game.MoveNo, 2);
    EXPECT_EQ(Game.Side, -1);
    EXPECT_EQ(Game.AutoPlay, 0);
    EXPECT_EQ(Form1->Image1->Picture().Image(), board);

    ASSERT_TRUE(Open(Record("a.txt", kOpera)).empty()); // a record that loads enables them again
    EXPECT_TRUE(Form1->SpeedButton5->Enabled());
}

TEST_F(FormTest, OpenFailureBeforeAnySuccessLeavesButtonsDisabled) {
    Start();
    auto boxes = Open(Record("bad.txt", "O-O; e7-e5\r\n"));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(Form1->SpeedButton2->Enabled());
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 1), "O-O");
}

TEST_F(FormTest, OpenCancelledOrUnreadable) {
    Start();
    ASSERT_TRUE(Open(Record("a.txt", kOpera)).empty());
    Form1->SpeedButton5Click(Form1);
    EXPECT_TRUE(Open("").empty()); // cancelled: nothing changes
    EXPECT_EQ(Game.Side, -1);

    // A missing file typed into the dialog, or a folder (the dialog itself
    // enters folders, so the reader gets it directly): the error leaves the
    // command and nothing has changed.
    auto expectUnchanged = [&] {
        EXPECT_EQ(Game.Side, -1);
        EXPECT_EQ(Game.Turns.size(), 4u);
        EXPECT_EQ(Form1->StringGrid1->Cell(1, 2), Cp("Кg1-f3"));
    };
    const std::string missing = (dir_ / "missing.txt").string();
    AnswerFileDialog(missing);
    try {
        Form1->BitBtn1Click(Form1);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "File not found");
    }
    expectUnchanged();
    EXPECT_THROW(Form1->Parce(dir_.string()), platform::EInOutError);
    expectUnchanged();
}

TEST_F(FormTest, EmptyFileAfterStartUpAndAfterARecord) {
    Start();
    EXPECT_TRUE(Open(Record("empty.txt", "")).empty());
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 5);
    EXPECT_EQ(Game.Turns.size(), 8u);
    EXPECT_TRUE(Form1->SpeedButton2->Enabled());

    ASSERT_TRUE(Open(Record("a.txt", kOpera)).empty());
    Form1->SpeedButton5Click(Form1);
    EXPECT_TRUE(Open(Record("empty.txt", "")).empty());
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 3); // the grid keeps the record
    EXPECT_EQ(Game.Turns.size(), 4u);             // decoded afresh from it
    EXPECT_EQ(Game.Side, 1);                      // and restarted
}
