#include "CommandLine.h"
#include "FormFixture.h"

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
    // Ticks come by hand below: one inside the slow file dialog would play a half-move.
    Form1->Timer1->SetEnabled(false);
    Game.AutoPlay = 1;
    const std::string status = Status();
    const Pixels board = Board();

    auto boxes = Open(Record("bad.txt", "e2-e4;e7-e5\r\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Cp("ОШИБКА: не удается расшифровать файл"));
    EXPECT_EQ(boxes[0].Title, boxes[0].Text);
    EXPECT_EQ(boxes[0].Icon, 0u);
    // Board, move number and side as before; the grid shows the new record.
    EXPECT_EQ(Game.MoveNo, 2);
    EXPECT_EQ(Game.Side, -1);
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(Board(), board);
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 2);
    EXPECT_EQ(Form1->StringGrid1->Cell(2, 1), "7-e5");
    // Automatic replay has ended and the playback buttons wait for a record that loads.
    EXPECT_EQ(Game.AutoPlay, 0);
    for (TSpeedButton* b :
         {Form1->SpeedButton2, Form1->SpeedButton3, Form1->SpeedButton4, Form1->SpeedButton5})
        EXPECT_FALSE(b->Enabled());
    Form1->Timer1Timer(Form1);
    testdriver::TheDriver().Click(*Form1->SpeedButton5);
    testdriver::TheDriver().Click(*Form1->SpeedButton2);
    Form1->Timer1Timer(Form1);
    EXPECT_EQ(Game.MoveNo, 2);
    EXPECT_EQ(Game.Side, -1);
    EXPECT_EQ(Game.AutoPlay, 0);
    EXPECT_EQ(Board(), board);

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

// A record saved as UTF-8, with or without a byte-order mark, is the same record.
TEST_F(FormTest, UTF8CopiesOfEverySampleReadAsTheOriginal) {
    Start();
    struct Seen {
        std::vector<std::string> cells;
        std::vector<chess::TTurn> turns;
        std::vector<int32_t> kinds;
        std::vector<char> marks;
        std::vector<int32_t> field;
        size_t boxes = 0;
        bool operator==(const Seen&) const = default;
    };
    auto openAndReplay = [&](const std::string& path) {
        Seen s;
        s.boxes = Open(path).size();
        for (int r = 1; r < Form1->StringGrid1->RowCount(); ++r)
            for (int c = 0; c < 3; ++c) s.cells.emplace_back(Form1->StringGrid1->Cell(c, r));
        s.turns = Game.Turns;
        s.kinds = Game.TurnKinds;
        s.marks = Game.TurnMarks;
        BoxAnswerer replayBoxes;
        for (int i = 0; i < 200 && chess::HalfMoveRemains(Game); ++i)
            Form1->SpeedButton5Click(Form1);
        for (auto& file : Game.Field)
            s.field.insert(s.field.end(), std::begin(file), std::end(file));
        s.boxes += replayBoxes.Seen.size();
        return s;
    };
    int samples = 0;
    for (const auto& e : fs::directory_iterator(APP_DATA_DIR)) {
        if (e.path().extension() != ".txt") continue;
        ++samples;
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const Seen original = openAndReplay(e.path().string());
        const std::string utf8 = cp1251::ToUtf8(bytes);
        ASSERT_NE(utf8, bytes);
        for (const std::string& copy : {utf8, "\xEF\xBB\xBF" + utf8}) {
            const fs::path p = dir_ / "copy.txt";
            std::ofstream(p, std::ios::binary | std::ios::trunc) << copy;
            EXPECT_EQ(openAndReplay(p.string()), original);
        }
    }
    EXPECT_GE(samples, 5);
}

// A UTF-8 file with a character the code page lacks is read byte for byte, as before.
TEST_F(FormTest, UTF8WithACharacterOutsideTheCodePageIsReadAsBytes) {
    Start();
    const fs::path p = dir_ / "chess-symbols.txt";
    std::ofstream(p, std::ios::binary) << "e2-e4; e7-e5\r\nКg1-f3; ♞b8-c6\r\n";
    auto boxes = Open(p.string());
    EXPECT_EQ(boxes.size(), 0u); // black's knight reads as a pawn move, as it did
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 2), "\xD0\x9Ag1-f3"); // the UTF-8 bytes, one a character
    EXPECT_EQ(Game.TurnKinds[2], chess::Pawn);
}

TEST(CommandLine, Table) {
    using A = TCommandLine::TAction;
    struct Case {
        std::vector<std::string> args;
        A action;
        std::vector<std::string> files;
        std::string unknown = ""; // the option reported
    };
    const std::vector<Case> cases = {
        {{}, A::Run, {}},
        {{"a.txt"}, A::Run, {"a.txt"}},
        {{"a.txt", "b.txt"}, A::Run, {"a.txt", "b.txt"}},
        {{"--help"}, A::Help, {}},
        {{"-h"}, A::Help, {}},
        {{"a.txt", "--version"}, A::Version, {"a.txt"}},
        {{"-x", "a.txt"}, A::Unknown, {"a.txt"}, "-x"},
        {{"--", "--help", "-x"}, A::Run, {"--help", "-x"}},
        {{"a.txt", "--", "-"}, A::Run, {"a.txt", "-"}},
        {{"-"}, A::Run, {"-"}},
        {{"--version", "--help"}, A::Help, {}},
        {{"-x", "--version"}, A::Version, {}},
        {{"--bogus=1"}, A::Unknown, {}, "--bogus=1"},
        // Of several unknown options, or one given twice, the first is reported.
        {{"a.txt", "--bogus", "-y"}, A::Unknown, {"a.txt"}, "--bogus"},
        {{"-y", "-y", "--zz"}, A::Unknown, {}, "-y"},
        // --help and --version win over an unknown option wherever they stand before "--".
        {{"-x", "--help"}, A::Help, {}},
        {{"--version", "-x"}, A::Version, {}},
        {{"a.txt", "--", "--version"}, A::Run, {"a.txt", "--version"}},
        {{"--", "--"}, A::Run, {"--"}},
        {{"--game", "3", "a.pgn"}, A::Run, {"a.pgn"}},
        {{"a.pgn", "--game=12"}, A::Run, {"a.pgn"}},
        {{"--game", "0", "a.pgn"}, A::Unknown, {"a.pgn"}},
        {{"--game", "x", "a.pgn"}, A::Unknown, {"a.pgn"}},
        {{"--game", "3"}, A::Unknown, {}},
        {{"--game", "2", "--help"}, A::Help, {}},
    };
    for (const Case& c : cases) {
        const TCommandLine got = ParseCommandLine(c.args);
        EXPECT_EQ(got.Action, c.action) << ::testing::PrintToString(c.args);
        EXPECT_EQ(got.Files, c.files) << ::testing::PrintToString(c.args);
        if (c.action == A::Unknown && !c.unknown.empty()) {
            EXPECT_EQ(got.Mistake, "неизвестный параметр " + c.unknown)
                << ::testing::PrintToString(c.args);
        }
    }
    EXPECT_EQ(ParseCommandLine({"--game", "3", "a.pgn"}).Game, 3);
    EXPECT_EQ(ParseCommandLine({"a.pgn"}).Game, 0);
    EXPECT_EQ(ParseCommandLine({"--game", "x", "a.pgn"}).Mistake,
              "--game — номер партии от 1, а не \"x\"");
    EXPECT_EQ(ParseCommandLine({"--game", "3"}).Mistake,
              "--game выбирает партию файла, а файл не назван");
    EXPECT_EQ(ParseCommandLine({"a.txt", "-x", "-y"}).Mistake, "неизвестный параметр -x");
}

namespace {

bool Drop(const std::vector<fs::path>& paths) {
    std::vector<std::string> files;
    for (const fs::path& p : paths) files.push_back(p.string());
    return testdriver::TheDriver().DropFiles(*Form1, files);
}

} // namespace

TEST_F(FormTest, AFileDroppedOnTheWindowOpensAsIfChosen) {
    Start();
    fs::create_directory(dir_ / "folder");
    [[maybe_unused]] const bool took = Drop({dir_ / "folder"});
#ifndef _WIN32
    EXPECT_FALSE(took); // refused: the no-drop cursor (Windows' drop message cannot refuse)
#endif
    EXPECT_FALSE(Form1->SpeedButton5->Enabled()); // a folder is no record
    const std::string first = Record("first.txt", kOpera);
    const std::string second = Record("second.txt", "d2-d4; d7-d5\r\n");
    EXPECT_TRUE(Drop({dir_ / "folder", first, second})); // the first file of several
    EXPECT_TRUE(Form1->SpeedButton5->Enabled());
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 2), Cp("Кg1-f3"));
    BoxAnswerer boxes;
    EXPECT_TRUE(Drop({Record("bad.txt", "O-O; e7-e5\r\n")}));
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].Text, Cp("ОШИБКА: не удается расшифровать файл"));
}

namespace {

// The folder the next Open dialog shows; the dialog is cancelled.
std::string DialogFolder() {
    std::string folder;
    testdriver::TheDriver().AnswerFileDialog(
        "", 0, [&](const testdriver::FileDialog& d) { folder = d.Folder; });
    Form1->BitBtn1Click(Form1);
    return folder;
}

} // namespace

TEST_F(FormTest, TheDialogListsRecordsFirstAndReturnsToTheLastFolder) {
    Start();
    fs::create_directory(dir_ / "games");
    const std::string record = Record("games/a.txt", kOpera);
    testdriver::FileDialog seen;
    testdriver::TheDriver().AnswerFileDialog(record, 0,
                                             [&](const testdriver::FileDialog& d) { seen = d; });
    Form1->BitBtn1Click(Form1);
    EXPECT_EQ(seen.Filters,
              std::vector<std::string>({Cp("Партии (*.txt *.pgn)"), Cp("Записи партий (*.txt)"),
                                        Cp("Партии PGN (*.pgn)"), Cp("Все файлы (*)")}));
    EXPECT_EQ(seen.Folder, fs::current_path().string()); // the working folder at first
    EXPECT_TRUE(Form1->SpeedButton5->Enabled());
    EXPECT_EQ(DialogFolder(), (dir_ / "games").string()); // then where the last record was
}

// However a record was opened, the next dialog opens in its folder.
TEST_F(FormTest, TheDialogOpensInTheFolderOfTheRecordOpenedLast) {
    Start();
    for (const char* sub : {"named", "dropped", "chosen"}) fs::create_directory(dir_ / sub);
    Record("named/a.txt", kOpera);
    Form1->OpenRecord("named/a.txt"); // as from the command line, relative to the working folder
    ASSERT_TRUE(Form1->SpeedButton5->Enabled());
    EXPECT_EQ(DialogFolder(), (dir_ / "named").string());
    ASSERT_TRUE(Drop({Record("dropped/b.txt", kOpera)}));
    EXPECT_EQ(DialogFolder(), (dir_ / "dropped").string());
    ASSERT_TRUE(Open(Record("chosen/c.txt", kOpera)).empty());
    EXPECT_EQ(DialogFolder(), (dir_ / "chosen").string());
    {
        BoxAnswerer boxes; // a record that fails still sets the folder, as the dialog does
        Form1->OpenRecord(Record("named/bad.txt", "O-O; e7-e5\r\n"));
        EXPECT_EQ(boxes.Seen.size(), 1u);
    }
    EXPECT_EQ(DialogFolder(), (dir_ / "named").string());
}
