#include "FormFixture.h"
#include "Move.h"

#include <chrono>
#include <thread>

#ifndef _WIN32
#include "QtPlatform.h"

#include <QTableView>
#endif

namespace {

// A promotion by its letter, both castlings, and a wrong piece at half-move 13.
const char* kRecord = "a2-a4; h7-h5\r\na4-a5; h5-h4\r\na5-a6; h4-h3\r\na6-b7; h3-g2\r\n"
                      "b7-a8Ф; g2-h1Ф\r\n0-0-0; 0-0\r\nФa7-a6;\r\n";

// The window active, with the focus on a control, as after a user's click on it.
void Focus(platform::TControl* control) { ASSERT_TRUE(testdriver::TheDriver().Focus(*control)); }

// Keys as a user presses them, to whatever control has the focus; the lower-case
// letters are the same keys with a modifier, which the replay ignores.
void Press(const std::string& keys) {
    testdriver::Driver& d = testdriver::TheDriver();
    ASSERT_TRUE(d.Activate(*Form1)); // a dialog or box may have taken the activation
    for (char k : keys) {
        switch (k) {
        case 'R': d.PressKey(VK_RIGHT); break;
        case 'L': d.PressKey(VK_LEFT); break;
        case 'H': d.PressKey(VK_HOME); break;
        case 'E': d.PressKey(VK_END); break;
        case 'P': d.PressKey('P', ssCtrl); break;
        case 'r': d.PressKey(VK_RIGHT, ssShift); break;
        case 'l': d.PressKey(VK_LEFT, ssAlt); break;
        case 'h': d.PressKey(VK_HOME, ssShift); break;
        case 'e': d.PressKey(VK_END, ssCtrl); break;
        case 'p': d.PressKey('P', ssAlt); break;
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
        const Pixels board = Board();
        ASSERT_TRUE(Open(record).empty());
        Click(c.buttons);
        EXPECT_EQ(keys, Take());
        EXPECT_EQ(board, Board());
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
    testdriver::Driver& d = testdriver::TheDriver();
    d.AnswerFileDialog("", 0, [&](const testdriver::FileDialog& dialog) {
        typed = dialog.HasFocus;
        for (WORD k : {VK_RIGHT, VK_LEFT, VK_HOME, VK_END}) d.PressKey(k);
        d.PressKey('P', ssCtrl);
    });
    Form1->BitBtn1Click(Form1); // cancelled after the keys
    EXPECT_TRUE(typed);
    EXPECT_EQ(Take(), before);
}

TEST_F(FormTest, KeysInTheSpeedFieldEditIt) {
    Start();
    ASSERT_TRUE(Open(Record("keys.txt", kRecord)).empty());
    Focus(Form1->SpinEdit1);
    testdriver::Driver& d = testdriver::TheDriver();
    d.Select(1, 1);
    Press("R");
    EXPECT_EQ(d.Caret(), 2);
    Press("H");
    EXPECT_EQ(d.Caret(), 0);
    Press("E");
    EXPECT_EQ(d.Caret(), 2);
    Press("L");
    EXPECT_EQ(d.Caret(), 1);
    EXPECT_EQ(Game.MoveNo, 1);
    EXPECT_EQ(Game.Side, 1);
    EXPECT_EQ(Form1->SpinEdit1->Text(), "50");
    // Up and Down step the speed within 1 to 1000, as in the window from the start.
    const struct {
        int from;
        WORD key;
        int to;
    } steps[] = {{999, VK_UP, 1000}, {1000, VK_UP, 1000}, {2, VK_DOWN, 1}, {1, VK_DOWN, 1}};
    for (const auto& s : steps) {
        Form1->SpinEdit1->SetValue(s.from);
        d.PressKey(s.key);
        EXPECT_EQ(Form1->SpinEdit1->Value(), s.to) << s.from;
    }
    EXPECT_EQ(Game.MoveNo, 1);
}

TEST_F(FormTest, TheMoveListFollowsTheReplay) {
    Start();
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back(i % 2 ? "Кf3-g1; Кf6-g8\r\n" : "Кg1-f3; Кg8-f6\r\n");
    auto join = [](const std::vector<std::string>& v) {
        std::string all;
        for (const std::string& l : v) all += l;
        return all;
    };
    const std::string record = join(lines);
    ASSERT_TRUE(Open(Record("long.txt", record.c_str())).empty());
    testdriver::TheDriver().Pump(20);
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
    testdriver::TheDriver().Pump(20);
    EXPECT_EQ(cell(), std::pair(2, 60));
    EXPECT_GT(grid->TopRow(), 5); // scrolled so that row 60 shows
#ifndef _WIN32 // the cell reported as selected, which the Win32 list view does not model
    auto* view = static_cast<QTableView*>(WidgetOf(*grid));
    EXPECT_TRUE(view->selectionModel()->isSelected(view->model()->index(59, 2)));
#endif
    Press("L");
    EXPECT_EQ(cell(), std::pair(1, 60));
    Press("H");
    testdriver::TheDriver().Pump(20);
    EXPECT_EQ(cell(), std::pair(0, 0));
    EXPECT_EQ(grid->TopRow(), 1);
#ifndef _WIN32
    EXPECT_FALSE(view->selectionModel()->hasSelection());
#endif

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
    lines.insert(lines.begin() + 49, "e2-e4; O-O\r\n"); // row 50, black's cell
    ASSERT_EQ(Open(Record("bad.txt", join(lines).c_str())).size(), 1u);
    testdriver::TheDriver().Pump(20);
    EXPECT_EQ(cell(), std::pair(2, 50));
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
    testdriver::Driver& d = testdriver::TheDriver();
    d.ClearClipboard();
    d.PressKey('C', ssCtrl);
    TBitmap copied;
    d.ClipboardPicture(copied);
    EXPECT_EQ(copied.Width(), 417);
    EXPECT_EQ(copied.Height(), 417);
    EXPECT_EQ(PixelsOf(copied), Board());
    EXPECT_EQ(Take(), before);
    // The speed field takes Ctrl+C itself: it copies its text, not the board.
    d.ClearClipboard();
    Focus(Form1->SpinEdit1);
    d.Select(0, -1);
    d.PressKey('C', ssCtrl);
    EXPECT_EQ(d.ClipboardText(), "50");
    d.ClipboardPicture(copied);
    EXPECT_TRUE(copied.Empty());
}

// Keys held down while a half-move slides: the repeats the key made meanwhile are dropped
// when they arrive, a separate press made meanwhile waits its turn, and a repeat made after
// the slide steps on.
TEST_F(FormTest, RepeatsOfAKeyHeldDuringASlideAreDropped) {
    static int framesSlept = 0;
    static bool counting = false;
    platform::SetSleepHook([](platform::DWORD ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (!counting || ++framesSlept >= 25) return; // the first slide's frames
        testdriver::Driver& d = testdriver::TheDriver();
        if (framesSlept % 5 == 0) d.QueueKey(VK_RIGHT, true); // every 20 ms: a repeat
        if (framesSlept == 12) d.QueueKey(VK_RIGHT, false);   // and one separate press
    });
    Start();
    ASSERT_TRUE(Open(Record("keys.txt", kRecord)).empty());
    Form1->SpinEdit1->SetValue(250); // 4 ms a frame: a slide takes 100 ms
    Focus(Form1->BitBtn1);
    testdriver::Driver& d = testdriver::TheDriver();
    framesSlept = 0;
    counting = true;
    d.QueueKey(VK_RIGHT, false);
    ASSERT_TRUE(d.WaitUntil([] { return chess::HalfMoveIndex(Game) >= 1; }));
    d.Pump(300); // what was queued during the slide
    counting = false;
    EXPECT_EQ(framesSlept, 50);               // two slides
    EXPECT_EQ(chess::HalfMoveIndex(Game), 2); // the separate press only
    // A repeat made now, clearly after both slides, steps on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    d.QueueKey(VK_RIGHT, true);
    d.Pump(200);
    EXPECT_EQ(chess::HalfMoveIndex(Game), 3);
}

TEST_F(FormTest, CtrlOOpensARecordAndF1ListsTheKeysWhileOpenCanBeClicked) {
    Start();
    Focus(Form1->BitBtn1);
    testdriver::Driver& d = testdriver::TheDriver();
    const auto answered = d.AnswerFileDialog(Record("k.txt", kRecord));
    Form1->BitBtn1->SetEnabled(false);
    BoxAnswerer boxes;
    d.PressKey('O', ssCtrl);
    d.PressKey(testdriver::kF1);
    d.Pump(50);
    EXPECT_FALSE(*answered);
    EXPECT_TRUE(boxes.Seen.empty());
    Form1->BitBtn1->SetEnabled(true);
    ASSERT_TRUE(d.Activate(*Form1));
    d.PressKey('O', ssCtrl);
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(Form1->SpeedButton5->Enabled()); // the record loaded
    Focus(Form1->SpinEdit1);                     // from any control
    d.PressKey(testdriver::kF1);
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].Title, Cp("Клавиши"));
    for (const char* line :
         {"Стрелка вправо — следующий полуход (Шаг)", "Ctrl+P — воспроизведение",
          "Ctrl+PageDown — следующая партия файла PGN", "Ctrl+PageUp — предыдущая партия файла PGN",
          "Ctrl+O — открыть запись партии", "F1 — эта справка"})
        EXPECT_NE(boxes.Seen[0].Text.find(Cp(line)), std::string::npos) << line;
}
