// PGN files in the window: the list of a file's games, a game named on the command line, the
// next and the previous game, and a game that cannot be read.
#include "ChessGame.h"
#include "FormFixture.h"
#include "Move.h"
#include "PgnCheck.h"

#include <limits>
#include <sstream>

namespace {

using testdriver::ListWindow;

// Two real games (the Opera game, Paris 1858; the Immortal game, London 1851), a game with a
// move no piece can make (black's third), one from a set-up position and a short one, then
// games to fill a list that scrolls.
std::string Games() {
    std::string text =
        "[Event \"Paris\"]\n[White \"Morphy, Paul\"]\n[Black \"Duke Karl / Count Isouard\"]\n"
        "[Date \"1858.??.??\"]\n[Result \"1-0\"]\n\n"
        "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7\n"
        "8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7\n"
        "14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0\n\n"
        "[Event \"London\"]\n[White \"Anderssen, Adolf\"]\n[Black \"Kieseritzky, Lionel\"]\n"
        "[Date \"1851.06.21\"]\n[Result \"1-0\"]\n\n"
        "1. e4 e5 2. f4 exf4 3. Bc4 Qh4+ 4. Kf1 b5 5. Bxb5 Nf6 6. Nf3 Qh6 7. d3 Nh5\n"
        "8. Nh4 Qg5 9. Nf5 c6 10. g4 Nf6 11. Rg1 cxb5 12. h4 Qg6 13. h5 Qg5 14. Qf3 Ng8\n"
        "15. Bxf4 Qf6 16. Nc3 Bc5 17. Nd5 Qxb2 18. Bd6 Bxg1 19. e5 Qxa1+ 20. Ke2 Na6\n"
        "21. Nxg7+ Kd8 22. Qf6+ Nxf6 23. Be7# 1-0\n\n"
        "[White \"Алехин, Александр\"]\n[Black \"Nguyễn, Ngọc Trường Sơn\"]\n[Result \"*\"]\n\n"
        "1. e4 e5 2. Nf3 Nc6 3. Bb5 Qxf2 *\n\n"
        "[White \"Study\"]\n[FEN \"8/8/8/4k3/8/8/8/4K2R w K - 0 1\"]\n[SetUp \"1\"]\n\n"
        "1. Kd2 Kd5 *\n\n"
        "[White \"Fool\"]\n[Black \"Mate\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n\n";
    for (int i = 6; i <= 60; ++i)
        text += "[White \"Player " + std::to_string(i) + "\"]\n[Black \"Other\"]\n\n1. d4 d5 *\n\n";
    return text;
}
constexpr int kGames = 60;

// What a game of the file loaded as shows in the grid: its rows and first half-move.
std::pair<int, std::string> Shown() {
    return {Form1->StringGrid1->RowCount(), std::string(Form1->StringGrid1->Cell(1, 1))};
}
const std::pair<int, std::string> kOpera{18, "e2-e4"}, kImmortal{24, "e2-e4"}, kFool{3, "f2-f3"},
    kFiller{2, "d2-d4"};

// Keys to the main window, as a user presses them.
void Press(WORD key, TShiftState shift = 0) {
    testdriver::Driver& d = testdriver::TheDriver();
    ASSERT_TRUE(d.Activate(*Form1)); // a box or the list may have taken the activation
    d.PressKey(key, shift);
}

} // namespace

class PgnTest : public FormTest {
protected:
    std::string pgn_;
    void SetUp() override {
        FormTest::SetUp();
        Start();
        pgn_ = (dir_ / "games.pgn").string();
        std::ofstream(pgn_, std::ios::binary) << Games();
    }
};

TEST_F(PgnTest, TheListOfAFilesGamesIsWorkedByKeys) {
    testdriver::Driver& d = testdriver::TheDriver();
    std::vector<std::string> columns, first, third;
    std::string caption, name, description;
    int rows = 0;
    bool focused = false;
    const auto answered = d.AnswerList([&](ListWindow& list) {
        caption = list.Caption();
        columns = list.Columns();
        rows = list.Rows();
        focused = list.HasFocus();
        name = list.AccessibleName();
        description = list.AccessibleDescription();
        for (int c = 0; c < 7; ++c) {
            first.push_back(list.Cell(0, c));
            third.push_back(list.Cell(2, c));
        }
        EXPECT_EQ(list.Current(), 0);
        const struct {
            WORD key;
            int row;
        } steps[] = {{VK_DOWN, 1},         {VK_DOWN, 2}, {VK_UP, 1},
                     {VK_END, kGames - 1}, {VK_HOME, 0}, {VK_DOWN, 1}};
        for (const auto& s : steps) {
            d.PressKey(s.key);
            EXPECT_EQ(list.Current(), s.row) << s.key;
        }
        d.PressKey(testdriver::kPageDown); // a page on (Windows: to the page's last row first)
        EXPECT_GT(list.Current(), 5);
        d.PressKey(testdriver::kPageDown); // and the rows scrolled with it
        const int page = list.Current();
        EXPECT_LT(page, kGames - 1);
        EXPECT_GT(list.TopRow(), 0);
        d.PressKey(testdriver::kPageUp);
        EXPECT_LT(list.Current(), page);
        // Typing searches the players' names, from the row after the current one.
        d.Type(Cp("алех"));
        EXPECT_EQ(list.Current(), 2);
        d.Pump(1100); // a pause: a new search, from the next row round to Karl, then Ki...
        d.Type("Ki");
        EXPECT_EQ(list.Current(), 1); // Kieseritzky: Black's name too
        d.PressKey(testdriver::kReturn);
    });
    EXPECT_TRUE(Open(pgn_).empty());
    ASSERT_TRUE(*answered);
    EXPECT_EQ(caption, Cp("Партии"));
    EXPECT_EQ(name, Cp("Партии")); // and screen readers hear its keys
    EXPECT_NE(description.find(Cp("Enter открывает")), std::string::npos) << description;
    EXPECT_EQ(columns,
              std::vector<std::string>({Cp("№"), Cp("Белые"), Cp("Чёрные"), Cp("Результат"),
                                        Cp("Дата"), Cp("Событие"), Cp("Ходы")}));
    EXPECT_EQ(rows, kGames);
    EXPECT_TRUE(focused);
    EXPECT_EQ(first, std::vector<std::string>({"1", "Morphy, Paul", "Duke Karl / Count Isouard",
                                               "1-0", "1858", "Paris", "17"}));
    // Names in any alphabet as the file has them; no "?" for what is unknown.
    EXPECT_EQ(third, std::vector<std::string>(
                         {"3", "Алехин, Александр", "Nguyễn, Ngọc Trường Sơn", "*", "", "", "3"}));
    // The game chosen loads as a record does.
    EXPECT_EQ(Shown(), kImmortal);
    EXPECT_EQ(Form1->StringGrid1->Cell(2, 23), "");
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 23), Cp("Сd6-e7x"));
    EXPECT_TRUE(Form1->SpeedButton5->Enabled());
    EXPECT_EQ(Status(), Cp("Ход №1 : белые."));
}

TEST_F(PgnTest, EscapeLeavesTheWindowAsItWasAndADropOpensTheListToo) {
    testdriver::Driver& d = testdriver::TheDriver();
    ASSERT_TRUE(Open(Record("a.txt", "e2-e4; e7-e5\r\nКg1-f3; d7-d6\r\n")).empty());
    Form1->SpeedButton5Click(Form1);
    Form1->SpeedButton5Click(Form1);
    const Snapshot before = Take();
    const Pixels board = Board();
    ASSERT_TRUE(d.Focus(*Form1->BitBtn1));
    auto answered = d.AnswerList([&](ListWindow&) {
        d.PressKey(VK_DOWN);
        d.PressKey(testdriver::kEscape);
    });
    Form1->OpenRecord(pgn_);
    EXPECT_TRUE(*answered);
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(Board(), board);
    // The window active again, the focus where it was.
    EXPECT_TRUE(d.WaitUntil([] { return Form1->BitBtn1->Focused(); }, 2000));
    Press(testdriver::kPageDown, ssCtrl); // the record is still the one shown: no next game
    EXPECT_EQ(Take(), before);

    answered = d.AnswerList([&](ListWindow& list) {
        d.PressKey(VK_END);
        EXPECT_EQ(list.Current(), kGames - 1);
        d.PressKey(testdriver::kReturn);
    });
    std::vector<std::string> files{pgn_};
    EXPECT_TRUE(d.DropFiles(*Form1, files));
    EXPECT_TRUE(*answered);
    EXPECT_EQ(Shown(), kFiller);
    EXPECT_EQ(Form1->StringGrid1->Cell(2, 1), "d7-d5");
}

// A file larger than what is read before the list shows: the list grows while the rest is
// read, and the whole file is there for the next and the previous game.
TEST_F(PgnTest, TheListOfALargeFileGrowsWhileItIsRead) {
    std::string text;
    constexpr int kMany = 40000;
    for (int i = 1; i <= kMany; ++i)
        text += "[White \"Player" + std::to_string(i) + "\"]\n\n1. e4 e5 *\n\n";
    ASSERT_GT(text.size(), chess::PgnFile::kReadStep);
    const std::string large = Record("large.pgn", text.c_str());
    testdriver::Driver& d = testdriver::TheDriver();
    const auto answered = d.AnswerList([&](ListWindow& list) {
        // Read past its first step only while the list shows.
        EXPECT_TRUE(d.WaitUntil([&] { return list.Rows() == kMany; }, 30000)) << list.Rows();
        d.Type("player39999");
        EXPECT_EQ(list.Current(), kMany - 2);
        d.PressKey(VK_END);
        EXPECT_EQ(list.Cell(list.Current(), 1), "Player40000");
        d.PressKey(testdriver::kReturn);
    });
    Form1->OpenRecord(large);
    ASSERT_TRUE(*answered);
    EXPECT_EQ(Shown(), std::pair(2, std::string("e2-e4")));
    const Snapshot last = Take();
    Press(testdriver::kPageDown, ssCtrl); // the last game
    EXPECT_EQ(Take(), last);
}

TEST_F(PgnTest, AGameNamedOnTheCommandLineOpensAtOnce) {
    BoxAnswerer boxes;
    Form1->OpenRecord(pgn_, 5); // no list: it would wait for an answer
    EXPECT_EQ(Shown(), kFool);
    EXPECT_EQ(Form1->StringGrid1->Cell(2, 2), Cp("Фd8-h4x"));
    Form1->SpeedButton5Click(Form1);
    const Snapshot before = Take();

    const std::string record = Record("one.txt", "d2-d4; d7-d5\r\n");
    const struct {
        std::string file;
        int game;
        std::string box; // UTF-8
    } missing[] = {
        {pgn_, 61, "ОШИБКА: в файле нет партии 61 (партий в нем: 60)"},
        {record, 2, "ОШИБКА: в файле нет партии 2 (партий в нем: 1)"}, // a record is one game
    };
    for (const auto& m : missing) {
        boxes.Seen.clear();
        Form1->OpenRecord(m.file, m.game);
        ASSERT_EQ(boxes.Seen.size(), 1u) << m.box;
        EXPECT_EQ(boxes.Seen[0].Text, Cp(m.box.c_str()));
        EXPECT_EQ(boxes.Seen[0].Title, boxes.Seen[0].Text);
        EXPECT_EQ(boxes.Seen[0].Icon, 0u);
        EXPECT_EQ(Take(), before);
    }
    Form1->OpenRecord(record, 1);
    EXPECT_EQ(Shown(), std::pair(2, std::string("d2-d4")));

    // A file of one game needs no list; one of none is a file that does not decode.
    const std::string one = Record("one.pgn", "[White \"A\"]\n\n1. c4 e5 *\n");
    Form1->OpenRecord(one);
    EXPECT_EQ(Shown(), std::pair(2, std::string("c2-c4")));
    const Snapshot loaded = Take();
    boxes.Seen.clear();
    Form1->OpenRecord(Record("none.pgn", "{nothing but a comment}\n"));
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].Text, Cp("ОШИБКА: не удается расшифровать файл"));
    EXPECT_EQ(Take(), loaded);
}

TEST_F(PgnTest, CtrlPageDownAndCtrlPageUpGoThroughTheFile) {
    Form1->OpenRecord(pgn_, 1);
    ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->BitBtn1));
    BoxAnswerer boxes;
    const struct {
        TShiftState shift;
        WORD key;
        std::pair<int, std::string> shown;
        bool fails; // the decode-error box, and nothing plays
    } steps[] = {
        {ssCtrl, testdriver::kPageDown, kImmortal, false},
        {ssCtrl, testdriver::kPageDown, {4, "e2-e4"}, true}, // black's third move
        {ssCtrl, testdriver::kPageDown, {2, "Kd2"}, true},   // a set-up position
        {ssCtrl, testdriver::kPageDown, kFool, false},
        {ssCtrl, testdriver::kPageUp, {2, "Kd2"}, true},
        {ssCtrl, testdriver::kPageUp, {4, "e2-e4"}, true},
        {ssCtrl, testdriver::kPageUp, kImmortal, false},
        {ssCtrl, testdriver::kPageUp, kOpera, false},
        {ssCtrl, testdriver::kPageUp, kOpera, false}, // the first game: nothing before it
        {0, testdriver::kPageDown, kOpera, false},    // without Ctrl: nothing
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.shown.first);
        boxes.Seen.clear();
        Press(s.key, s.shift);
        EXPECT_EQ(Shown(), s.shown);
        EXPECT_EQ(boxes.Seen.size(), s.fails ? 1u : 0u);
        EXPECT_EQ(Form1->SpeedButton5->Enabled(), !s.fails);
    }
    // From the speed field too, whose text stays.
    ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->SpinEdit1));
    Press(testdriver::kPageDown, ssCtrl);
    EXPECT_EQ(Shown(), kImmortal);
    EXPECT_EQ(Form1->SpinEdit1->Text(), "50");

    // The last game: nothing after it. A record shown: no next game.
    Form1->OpenRecord(pgn_, kGames);
    const Snapshot last = Take();
    Press(testdriver::kPageDown, ssCtrl);
    EXPECT_EQ(Take(), last);
    Press(testdriver::kPageUp, ssCtrl);
    EXPECT_EQ(Shown(), kFiller);
    ASSERT_TRUE(Open(Record("a.txt", "c2-c4; e7-e5\r\n")).empty());
    const Snapshot record = Take();
    Press(testdriver::kPageUp, ssCtrl);
    EXPECT_EQ(Take(), record);
}

// The replay of a game is a record's, with the boards the commands show (chessreplay-render
// --at K loads a game the same way).
TEST_F(PgnTest, AGameReplaysAsTheCommandsReplayIt) {
    std::ifstream in(pgn_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        Form1->OpenRecord(pgn_, game);
        ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->BitBtn1));
        chess::TGameState commands;
        std::ostringstream err;
        ASSERT_TRUE(checkrecord::LoadPgnGame(pgn_, bytes, game, commands, err)) << err.str();
        chess::ReplayTo(commands, std::numeric_limits<int64_t>::max());
        Press(VK_END);
        EXPECT_EQ(chess::HalfMoveIndex(Game), chess::HalfMoveIndex(commands));
        EXPECT_TRUE(std::equal(&Game.Field[0][0], &Game.Field[0][0] + 81, &commands.Field[0][0]));
        EXPECT_EQ(Status(),
                  game == 1 ? Cp("Ход №17 : черные. МАТ.") : Cp("Ход №23 : черные. МАТ."));
        // Back and on again by the keys: the same board.
        const Pixels end = Board();
        Press(VK_LEFT);
        Press(VK_RIGHT);
        EXPECT_EQ(Board(), end);
    }
}

TEST_F(PgnTest, AGameThatCannotBeReadFailsAsARecordDoes) {
    Form1->OpenRecord(pgn_, 1);
    Form1->SpeedButton5Click(Form1);
    Form1->SpeedButton5Click(Form1);
    Form1->Timer1->SetEnabled(false); // its ticks come by hand below
    Game.AutoPlay = 1;
    const Pixels board = Board();
    const std::string status = Status();
    BoxAnswerer boxes;
    Form1->OpenRecord(pgn_, 3);
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].Text, Cp("ОШИБКА: не удается расшифровать файл"));
    EXPECT_EQ(boxes.Seen[0].Title, boxes.Seen[0].Text);
    EXPECT_EQ(boxes.Seen[0].Icon, 0u);
    // The moves before it in long notation, then the move at fault as written, marked.
    auto* grid = Form1->StringGrid1;
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cell(1, 3), Cp("Сf1-b5"));
    EXPECT_EQ(grid->Cell(2, 3), "Qxf2");
    EXPECT_EQ(std::pair(grid->CurrentCol(), grid->CurrentRow()), std::pair(2, 3));
    // The board of the game before, and nothing plays.
    EXPECT_EQ(Board(), board);
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(Game.AutoPlay, 0);
    EXPECT_FALSE(Form1->SpeedButton2->Enabled());
    const Snapshot failed = Take();
    Form1->Timer1Timer(Form1);
    Press(VK_RIGHT);
    Press(VK_END);
    Press('P', ssCtrl);
    EXPECT_EQ(Take(), failed);

    Form1->OpenRecord(pgn_, 4); // a set-up position: its first move, at the first cell
    ASSERT_EQ(boxes.Seen.size(), 2u);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cell(1, 1), "Kd2");
    EXPECT_EQ(std::pair(grid->CurrentCol(), grid->CurrentRow()), std::pair(1, 1));
    EXPECT_EQ(Board(), board);
}
