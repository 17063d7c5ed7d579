#include "FormFixture.h"
#include "Move.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Promotion that stays a pawn, both castlings, and a wrong piece at half-move 13.
const char* kRecord = "a2-a4; h7-h5\r\na4-a5; h5-h4\r\na5-a6; h4-h3\r\na6-b7; h3-g2\r\n"
                      "b7-a8Ф; g2-h1Ф\r\n0-0-0; 0-0\r\nФa8-b8;\r\n";

struct Snapshot {
    std::vector<int32_t> field;
    int32_t moveNo, side, autoPlay;
    std::string status;
    int col, row;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
    Snapshot s{{},
               Game.MoveNo,
               Game.Side,
               Game.AutoPlay,
               Form1->Panel1->Caption(),
               Form1->StringGrid1->CurrentCol(),
               Form1->StringGrid1->CurrentRow()};
    for (auto& file : Game.Field) s.field.insert(s.field.end(), std::begin(file), std::end(file));
    return s;
}

// The window active, with the focus on a control, as after a user's click on it.
void Focus(platform::TControl* control) {
    Form1->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    control->Widget()->setFocus();
}

// Keys as a user presses them, to whatever control has the focus; the lower-case
// letters are the same keys with a modifier, which the replay ignores.
void Press(const std::string& keys) {
    Form1->Widget()->activateWindow(); // a dialog or box may have taken the activation
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Form1->Widget();
    for (char k : keys) {
        switch (k) {
        case 'R': QTest::keyClick(target, Qt::Key_Right); break;
        case 'L': QTest::keyClick(target, Qt::Key_Left); break;
        case 'H': QTest::keyClick(target, Qt::Key_Home); break;
        case 'E': QTest::keyClick(target, Qt::Key_End); break;
        case 'P': QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier); break;
        case 'r': QTest::keyClick(target, Qt::Key_Right, Qt::ShiftModifier); break;
        case 'l': QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier); break;
        case 'h': QTest::keyClick(target, Qt::Key_Home, Qt::ShiftModifier); break;
        case 'e': QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier); break;
        case 'p': QTest::keyClick(target, Qt::Key_P, Qt::AltModifier); break;
        }
    }
}

// The same with the buttons: S for Step, T for Stop.
void Click(const std::string& buttons) {
    for (char b : buttons) {
        if (b == 'S') Form1->SpeedButton5Click(Form1);
        if (b == 'T') Form1->SpeedButton4Click(Form1);
    }
}

} // namespace

TEST_F(FormTest, KeysAgreeWithTheButtons) {
    Start();
    Focus(Form1->BitBtn1); // the focus after start-up
    struct Case {
        std::string keys, buttons;
    };
    const std::vector<Case> cases = {
        {"RRR", "SSS"},
        {"L", ""}, // at the start: nothing
        {"RRL", "S"},
        {"RL", ""}, // back from the first half-move to the start
        {"RRRLLL", ""},
        {"r", ""}, // with a modifier the keys do nothing
        {"RRl", "SS"},
        {"RRh", "SS"},
        {"e", ""},
        {"p", ""},
        {"E", std::string(12, 'S')},    // before the wrong piece, no box
        {"EL", std::string(11, 'S')},   // back over black's castling
        {"ELL", std::string(10, 'S')},  // and white's
        {"ELLLL", std::string(8, 'S')}, // back over the pawn that reached a8
        {"RRRRH", "SSSST"},
        {"ELLR", std::string(11, 'S')},
        {"EH", "T"},
    };
    const std::string record = Record("keys.txt", kRecord);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(Open(record).empty());
        Press(c.keys);
        const Snapshot keys = Take();
        const QImage board = Form1->Image1->Picture().Image().copy();
        ASSERT_TRUE(Open(record).empty());
        Click(c.buttons);
        EXPECT_EQ(keys, Take());
        EXPECT_EQ(board, Form1->Image1->Picture().Image());
    }
    // Right at the end plays the failing half-move, as Step does: the box, then the start.
    ASSERT_TRUE(Open(record).empty());
    BoxAnswerer boxes;
    Press("ER");
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].Text, Cp("ОШИБКА: не верно указана фигура"));
    EXPECT_EQ(Game.MoveNo, 1);
}

TEST_F(FormTest, KeysAndAutomaticReplay) {
    Start();
    Focus(Form1->BitBtn1);
    Press("RLHE"); // before any record: nothing
    EXPECT_EQ(Game.MoveNo, 1);
    EXPECT_EQ(Game.AutoPlay, 0);
    ASSERT_TRUE(Open(Record("keys.txt", kRecord)).empty());
    Press("P");
    EXPECT_EQ(Game.AutoPlay, 1);
    Press("R"); // Right leaves automatic replay on, as Step does
    EXPECT_EQ(Game.AutoPlay, 1);
    EXPECT_EQ(Game.Side, -1);
    Press("P");
    EXPECT_EQ(Game.AutoPlay, 0);
    for (const char* key : {"L", "H", "E"}) {
        Press("RP");
        ASSERT_EQ(Game.AutoPlay, 1);
        Press(key);
        EXPECT_EQ(Game.AutoPlay, 0) << key;
    }
    // After a failed load the keys do nothing, like the buttons.
    ASSERT_EQ(Open(Record("bad.txt", "e2-e4;e7-e5\r\n")).size(), 1u);
    const int32_t moveNo = Game.MoveNo;
    Press("RLEP");
    EXPECT_EQ(Game.MoveNo, moveNo);
    EXPECT_EQ(Game.AutoPlay, 0);
}

// Keys typed into another window of the program, the file dialog, stay there.
TEST_F(FormTest, KeysInTheFileDialogLeaveTheReplayAlone) {
    Start();
    ASSERT_TRUE(Open(Record("keys.txt", kRecord)).empty());
    Click("SS");
    const Snapshot before = Take();
    bool typed = false;
    testutil::AnswerFileDialog(QString(), 0, [&](QFileDialog* d) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : d;
        typed = target->window() == d;
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Home, Qt::Key_End})
            QTest::keyClick(target, k);
        QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
    });
    Form1->BitBtn1Click(Form1); // cancelled after the keys
    EXPECT_TRUE(typed);
    EXPECT_EQ(Take(), before);
}

TEST_F(FormTest, KeysInTheSpeedFieldEditIt) {
    Start();
    ASSERT_TRUE(Open(Record("keys.txt", kRecord)).empty());
    Focus(Form1->SpinEdit1);
    auto* edit = Form1->SpinEdit1->Widget()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setCursorPosition(1);
    Press("R");
    EXPECT_EQ(edit->cursorPosition(), 2);
    Press("H");
    EXPECT_EQ(edit->cursorPosition(), 0);
    Press("E");
    EXPECT_EQ(edit->cursorPosition(), 2);
    Press("L");
    EXPECT_EQ(edit->cursorPosition(), 1);
    EXPECT_EQ(Game.MoveNo, 1);
    EXPECT_EQ(Game.Side, 1);
    EXPECT_EQ(Form1->SpinEdit1->Text(), "50");
    // Up and Down step the speed within 1 to 1000, as in the window from the start.
    const struct {
        int from;
        Qt::Key key;
        int to;
    } steps[] = {{999, Qt::Key_Up, 1000},
                 {1000, Qt::Key_Up, 1000},
                 {2, Qt::Key_Down, 1},
                 {1, Qt::Key_Down, 1}};
    for (const auto& s : steps) {
        Form1->SpinEdit1->SetValue(s.from);
        QTest::keyClick(QApplication::focusWidget(), s.key);
        EXPECT_EQ(Form1->SpinEdit1->Value(), s.to) << s.from;
    }
    EXPECT_EQ(Game.MoveNo, 1);
}

TEST_F(FormTest, TheMoveListFollowsTheReplay) {
    Start();
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i)
        lines.push_back(i % 2 ? "Кf3-g1; Кf6-g8\r\n" : "Кg1-f3; Кg8-f6\r\n");
    auto join = [](const std::vector<std::string>& v) {
        std::string all;
        for (const std::string& l : v) all += l;
        return all;
    };
    const std::string record = join(lines);
    ASSERT_TRUE(Open(Record("long.txt", record.c_str())).empty());
    testutil::ProcessEventsFor(20);
    auto grid = Form1->StringGrid1;
    auto cell = [&] { return std::pair(grid->CurrentCol(), grid->CurrentRow()); };
    EXPECT_EQ(cell(), std::pair(0, 0)); // nothing marked at the start, the top shown
    EXPECT_EQ(grid->TopRow(), 1);
    Form1->SpeedButton5Click(Form1);
    EXPECT_EQ(cell(), std::pair(1, 1));
    Form1->SpeedButton5Click(Form1);
    EXPECT_EQ(cell(), std::pair(2, 1));
    Focus(Form1->BitBtn1);
    Press("E");
    testutil::ProcessEventsFor(20);
    EXPECT_EQ(cell(), std::pair(2, 20));
    EXPECT_GT(grid->TopRow(), 5); // scrolled so that row 20 shows
    auto* view = static_cast<QTableView*>(grid->Widget());
    EXPECT_TRUE(view->selectionModel()->isSelected(view->model()->index(19, 2)));
    Press("L");
    EXPECT_EQ(cell(), std::pair(1, 20));
    Press("H");
    testutil::ProcessEventsFor(20);
    EXPECT_EQ(cell(), std::pair(0, 0));
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_FALSE(view->selectionModel()->hasSelection());

    // The wrong piece's cell is marked while its box is open; afterwards nothing.
    ASSERT_TRUE(Open(Record("wrong.txt", "e2-e4; e7-e5\r\nСg1-f3; Кb8-c6\r\n")).empty());
    {
        std::pair<int, int> whileOpen;
        BoxAnswerer boxes;
        boxes.WhileOpen = [&] { whileOpen = cell(); };
        Press("RRR");
        ASSERT_EQ(boxes.Seen.size(), 1u);
        EXPECT_EQ(whileOpen, std::pair(1, 2));
        EXPECT_EQ(cell(), std::pair(0, 0));
    }

    // A failed load marks the first cell that is wrong, scrolled into view.
    lines.insert(lines.begin() + 18, "e2-e4; O-O\r\n"); // row 19, black's cell
    ASSERT_EQ(Open(Record("bad.txt", join(lines).c_str())).size(), 1u);
    testutil::ProcessEventsFor(20);
    EXPECT_EQ(cell(), std::pair(2, 19));
    EXPECT_GT(grid->TopRow(), 5);
    ASSERT_EQ(Open(Record("bad2.txt", "e2-e4; e7-e5\r\ne2-e4 e7-e5\r\n")).size(), 1u);
    EXPECT_EQ(cell(), std::pair(1, 2)); // a line without a semicolon: its white cell
}

TEST_F(FormTest, CtrlCCopiesTheBoardAndChangesNothingElse) {
    Start();
    ASSERT_TRUE(Open(Record("keys.txt", kRecord)).empty());
    Form1->SpeedButton5Click(Form1);
    const Snapshot before = Take();
    Focus(Form1->BitBtn1);
    QTest::keyClick(Form1->BitBtn1->Widget(), Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(417, 417));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), Form1->Image1->Picture().Image());
    EXPECT_EQ(Take(), before);
}
