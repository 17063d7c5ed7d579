#include "CommandLine.h"
#include "FormFixture.h"
#include "Shell.h"
#include "Version.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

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
    const QImage board = ImageOf(Form1->Image1->Picture()).copy();

    auto boxes = Open(Record("bad.txt", "e2-e4;e7-e5\r\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Cp("ОШИБКА: не удается расшифровать файл"));
    EXPECT_EQ(boxes[0].Title, boxes[0].Text);
    EXPECT_EQ(boxes[0].Icon, 0u);
    // Board, move number and side as before; the grid shows the new record.
    EXPECT_EQ(Game.MoveNo, 2);
    EXPECT_EQ(Game.Side, -1);
    EXPECT_EQ(Status(), status);
    EXPECT_EQ(ImageOf(Form1->Image1->Picture()), board);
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
    EXPECT_EQ(ImageOf(Form1->Image1->Picture()), board);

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
    };
    for (const Case& c : cases) {
        const TCommandLine got = ParseCommandLine(c.args);
        EXPECT_EQ(got.Action, c.action) << ::testing::PrintToString(c.args);
        EXPECT_EQ(got.Files, c.files) << ::testing::PrintToString(c.args);
        if (c.action == A::Unknown) {
            EXPECT_EQ(got.Mistake, "неизвестный параметр " + c.unknown)
                << ::testing::PrintToString(c.args);
        }
    }
    EXPECT_EQ(ParseCommandLine({"a.txt", "-x", "-y"}).Mistake, "неизвестный параметр -x");
}

// The program itself: --help and --version are answered before Qt starts (no display
// needed), Qt takes its own options out of what the launcher passes on, and a mistake
// ends with exit code 2 and a short hint.
TEST(CommandLine, TheProgramAnswers) {
    const std::string hint = "Использование: chessreplay [ФАЙЛ]\nПодробнее: chessreplay --help\n";
    struct Case {
        std::string args;
        int code;
        std::string out, err;
    };
    const Case cases[] = {
        {"--version", 0, VersionText(), ""},
        {"--help", 0, UsageText(), ""},
        {"-platform offscreen -style fusion --version", 0, VersionText(), ""},
        {"-x a.txt -h", 0, UsageText(), ""},
        {"-platform offscreen -x a.txt", 2, "", "chessreplay: неизвестный параметр -x\n" + hint},
        {"-platform offscreen -qwindowtitle t --colour=red", 2, "",
         "chessreplay: неизвестный параметр --colour=red\n" + hint},
    };
    for (const Case& c : cases) {
        const ShellResult r = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                    ShellWord(APP_EXE) + " " + c.args);
        EXPECT_EQ(r.Code, c.code) << c.args;
        EXPECT_EQ(r.Out, c.out) << c.args;
        // What the program says, after any warning of Qt's.
        const std::size_t ours = std::min(r.Err.find("chessreplay:"), r.Err.size());
        EXPECT_EQ(r.Err.substr(ours), c.err) << c.args << ": " << r.Err;
    }
    EXPECT_EQ(VersionText(), "chessreplay " CHESSREPLAY_VERSION "\n");
}

namespace {

// What a file manager sends: one drag entering the window, then the drop.
bool Drop(const std::vector<fs::path>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p.string()));
    data.setUrls(urls);
    QWidget* window = WidgetOf(*Form1);
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    testutil::ProcessEventsFor(20);
    return drop.isAccepted();
}

} // namespace

TEST_F(FormTest, AFileDroppedOnTheWindowOpensAsIfChosen) {
    Start();
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(Drop({dir_ / "folder"})); // refused: the no-drop cursor
    EXPECT_FALSE(Form1->SpeedButton5->Enabled());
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

TEST_F(FormTest, TheDialogSpeaksRussianListsRecordsFirstAndReturnsToTheLastFolder) {
    Start();
    fs::create_directory(dir_ / "games");
    const std::string record = Record("games/a.txt", kOpera);
    QStringList filters;
    QString lookIn, folder;
    testutil::AnswerFileDialog(QString::fromStdString(record), 0, [&](QFileDialog* d) {
        filters = d->nameFilters();
        lookIn = d->labelText(QFileDialog::LookIn);
        folder = d->directory().absolutePath();
    });
    Form1->BitBtn1Click(Form1);
    EXPECT_EQ(filters, QStringList({QString::fromUtf8("Записи партий (*.txt)"),
                                    QString::fromUtf8("Все файлы (*)")}));
    EXPECT_EQ(lookIn, QString::fromUtf8("Перейти к:"));
    EXPECT_EQ(folder.toStdString(), fs::current_path().string()); // the working folder at first
    testutil::AnswerFileDialog(QString(), 0,
                               [&](QFileDialog* d) { folder = d->directory().absolutePath(); });
    Form1->BitBtn1Click(Form1);
    EXPECT_EQ(folder.toStdString(), (dir_ / "games").string()); // then where the last record was
}

// However a record was opened, the next dialog opens in its folder.
TEST_F(FormTest, TheDialogOpensInTheFolderOfTheRecordOpenedLast) {
    Start();
    for (const char* sub : {"named", "dropped", "chosen"}) fs::create_directory(dir_ / sub);
    auto dialogFolder = [] {
        QString folder;
        testutil::AnswerFileDialog(QString(), 0,
                                   [&](QFileDialog* d) { folder = d->directory().absolutePath(); });
        Form1->BitBtn1Click(Form1);
        return folder.toStdString();
    };
    Record("named/a.txt", kOpera);
    Form1->OpenRecord("named/a.txt"); // as from the command line, relative to the working folder
    ASSERT_TRUE(Form1->SpeedButton5->Enabled());
    EXPECT_EQ(dialogFolder(), (dir_ / "named").string());
    ASSERT_TRUE(Drop({Record("dropped/b.txt", kOpera)}));
    EXPECT_EQ(dialogFolder(), (dir_ / "dropped").string());
    ASSERT_TRUE(Open(Record("chosen/c.txt", kOpera)).empty());
    EXPECT_EQ(dialogFolder(), (dir_ / "chosen").string());
    {
        BoxAnswerer boxes; // a record that fails still sets the folder, as the dialog does
        Form1->OpenRecord(Record("named/bad.txt", "O-O; e7-e5\r\n"));
        EXPECT_EQ(boxes.Seen.size(), 1u);
    }
    EXPECT_EQ(dialogFolder(), (dir_ / "named").string());
}

// As Windows' own boxes: the title bar has room for the whole caption.
TEST_F(FormTest, BoxesAreWideEnoughForTheirCaption) {
    Start();
    int width = 0, caption = 0;
    BoxAnswerer boxes;
    boxes.WhileOpen = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
                font.setBold(true);
                width = box->width();
                caption = QFontMetrics(font).horizontalAdvance(box->windowTitle());
            }
    };
    Form1->OpenRecord(Record("bad.txt", "O-O; e7-e5\r\n"));
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_GT(caption, 0);
    EXPECT_GE(width, caption + 64); // and the bar's icon and buttons
}
