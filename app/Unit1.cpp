#include "Unit1.h"

#include "Cp1251.h"
#include "Move.h"
#include "Resources.h"

#include <cmath>
#include <limits>
#include <memory>

TForm1* Form1 = nullptr;
chess::TGameState Game;
view::TPictureSet Pictures;

using namespace platform;

namespace {

constexpr auto kDecodeError = cp1251::Lit("ОШИБКА: не удается расшифровать файл");
constexpr auto kWrongPiece = cp1251::Lit("ОШИБКА: не верно указана фигура");

constexpr auto kKeysCaption = cp1251::Lit("Клавиши");

// The list of a PGN file's games: its columns (chess::GameColumn order) and their widths.
constexpr auto kNumberTitle = cp1251::Lit("№");
constexpr auto kWhiteTitle = cp1251::Lit("Белые");
constexpr auto kBlackTitle = cp1251::Lit("Чёрные");
constexpr auto kResultTitle = cp1251::Lit("Результат");
constexpr auto kDateTitle = cp1251::Lit("Дата");
constexpr auto kEventTitle = cp1251::Lit("Событие");
constexpr auto kMovesTitle = cp1251::Lit("Ходы");
constexpr std::pair<std::string_view, int> kGameColumns[] = {
    {kNumberTitle, 50}, {kWhiteTitle, 150}, {kBlackTitle, 150}, {kResultTitle, 70},
    {kDateTitle, 75},   {kEventTitle, 200}, {kMovesTitle, 45}};
constexpr auto kKeysText = cp1251::Lit("Стрелка вправо — следующий полуход (Шаг)\n"
                                       "Стрелка влево — на полуход назад\n"
                                       "Home — к началу партии (Стоп)\n"
                                       "End — к последней позиции записи\n"
                                       "Ctrl+P — воспроизведение или пауза\n"
                                       "Ctrl+C — копировать доску в буфер обмена\n"
                                       "Ctrl+PageDown — следующая партия файла PGN\n"
                                       "Ctrl+PageUp — предыдущая партия файла PGN\n"
                                       "Ctrl+O — открыть запись партии\n"
                                       "F1 — эта справка");

// A picture compiled into the program, by its file name, read into picture.
void LoadPicture(TBitmap& picture, std::string_view name) {
    for (const Resource& r : Resources())
        if (r.Name == name) return picture.LoadFromMemory(r.Data, r.Size);
    throw Exception("No picture " + std::string(name) + " in the program");
}

std::unique_ptr<TBitmap> Picture(std::string_view name) {
    auto b = std::make_unique<TBitmap>();
    LoadPicture(*b, name);
    return b;
}

// The grid as the record reader sees it.
class GridRows final : public chess::RecordRows {
public:
    explicit GridRows(TStringGrid& grid) : grid_(grid) {}
    int RowCount() const override { return grid_.RowCount(); }
    void SetRowCount(int rows) override { grid_.SetRowCount(rows); }
    std::string_view Cell(int col, int row) const override { return grid_.Cell(col, row); }
    void SetCell(int col, int row, std::string_view text) override {
        grid_.SetCell(col, row, text);
    }

private:
    TStringGrid& grid_;
};

} // namespace

TForm1::TForm1() {
    SetCaption("Form1");
    SetBounds(238, 131, 655, 457);
    SetIcon(*Picture("icon.bmp"));
    OnCreate = [this](TObject* s) { FormCreate(s); };

    Image1 = new TImage(this);
    Image1->SetBounds(0, 0, 417, 417);
    Image1->SetAccessibleName(cp1251::Lit("Доска"));
    LoadPicture(Image1->Picture(), "initial-board.bmp"); // no copy: it is the size of the board

    auto speedButton = [this](int left, const char* glyph, std::string_view name) {
        auto* b = new TSpeedButton(this);
        b->SetBounds(left, 288, 35, 35);
        b->SetGlyph(*Picture(glyph));
        b->SetAccessibleName(name);
        return b;
    };
    SpeedButton2 = speedButton(456, "play.bmp", cp1251::Lit("Воспроизведение"));
    SpeedButton3 = speedButton(496, "pause.bmp", cp1251::Lit("Пауза"));
    SpeedButton4 = speedButton(576, "stop.bmp", cp1251::Lit("Стоп"));
    SpeedButton5 = speedButton(536, "step.bmp", cp1251::Lit("Шаг"));
    SpeedButton2->SetHint(cp1251::Lit("Воспроизведение: ход в секунду (Ctrl+P)"));
    SpeedButton3->SetHint(cp1251::Lit("Пауза (Ctrl+P)"));
    SpeedButton4->SetHint(cp1251::Lit("Стоп: к началу партии (Home)"));
    SpeedButton5->SetHint(cp1251::Lit("Шаг: следующий полуход (стрелка вправо; назад — стрелка "
                                      "влево, к концу — End)"));
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };

    Label1 = new TLabel(this);
    Label1->SetBounds(432, 360, 104, 13);
    Label1->SetCaption(cp1251::Lit("Скорость анимации:"));

    StringGrid1 = new TStringGrid(this);
    StringGrid1->SetBounds(424, 8, 217, 273);
    StringGrid1->SetColCount(3);
    StringGrid1->SetDefaultColWidth(60);
    StringGrid1->SetTabOrder(0);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetBounds(432, 392, 75, 25);
    BitBtn1->SetCaption(cp1251::Lit("Открыть"));
    BitBtn1->SetGlyph(*Picture("open.bmp"));
    BitBtn1->SetTabOrder(1);
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };

    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetBounds(560, 392, 75, 25);
    BitBtn2->SetKind(bkClose);
    BitBtn2->SetCaption(cp1251::Lit("Выход"));
    BitBtn2->SetTabOrder(2);

    Panel1 = new TPanel(this);
    Panel1->SetBounds(432, 328, 201, 25);
    Panel1->SetCaption(cp1251::Lit("Ход белых "));
    Panel1->SetTabOrder(3);

    SpinEdit1 = new TSpinEdit(this);
    SpinEdit1->SetBounds(544, 360, 89, 22);
    SpinEdit1->SetMinValue(1);
    SpinEdit1->SetMaxValue(1000);
    SpinEdit1->SetValue(50);
    SpinEdit1->SetTabOrder(4);

    KeyPreview = true;
    OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyDown(s, key, shift); };
    AddShortCut("Ctrl+P", [this] { PlayOrPause(); });
    AddShortCut("Ctrl+C", [this] { CopyBoard(); });
    AddShortCut("Ctrl+O", [this] { OpenByKey(); });
    AddShortCut("Ctrl+PgDown", [this] { NextGame(1); });
    AddShortCut("Ctrl+PgUp", [this] { NextGame(-1); });
    AddShortCut("F1", [this] { ShowKeys(); });

    Timer1 = new TTimer(this);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetFilter(
        cp1251::Lit("Партии (*.txt *.pgn)|*.txt;*.pgn|Записи партий (*.txt)|*.txt|"
                    "Партии PGN (*.pgn)|*.pgn|Все файлы (*)|*"));
    ListDialog1 = new TListDialog(this);
    ListDialog1->SetCaption(cp1251::Lit("Партии"));
    ListDialog1->SetClientSize(780, 420);
    for (const auto& [title, width] : kGameColumns) ListDialog1->AddColumn(title, width);
    ListDialog1->SetButtons(cp1251::Lit("Открыть"), cp1251::Lit("Отмена"));
    ListDialog1->SetAccessibleDescription(
        cp1251::Lit("Стрелки, PageUp, PageDown, Home и End выбирают партию, Enter открывает ее, "
                    "Esc закрывает список; набранные буквы ищут игрока по фамилии или имени"));
    // A file dropped on the window opens as if chosen in the dialog.
    OnDropFiles = [this](const std::vector<std::string>& paths) { OpenRecord(paths.front()); };
}

void TForm1::FormCreate(TObject*) {
    view::LoadSprites(Pictures);
    chess::SetInitialPosition(Game);
    view::LoadEmptyBoard(Pictures);
    StringGrid1->SetColWidth(0, 30);
    // The move columns share the width less 60, not less the number column's 30:
    // that is how the window was laid out, and it makes them 78 pixels each.
    StringGrid1->SetColWidth(1, static_cast<int>(std::lrint((StringGrid1->Width() - 60) / 2.0)));
    StringGrid1->SetColWidth(2, static_cast<int>(std::lrint((StringGrid1->Width() - 60) / 2.0)));
    StringGrid1->SetCell(0, 0, "No");
    StringGrid1->SetCell(1, 0, cp1251::Lit("Белые"));
    StringGrid1->SetCell(2, 0, cp1251::Lit("Черные"));
    StringGrid1->SetEnabled(false);
    SetPlaybackEnabled(false);
    Game.AutoPlay = 0;
    Game.MoveNo = 1;
    Game.Side = 1;
    DrawField();
}

void TForm1::DrawField() {
    view::DrawBoard(Image1->Picture(), Pictures, Game);
    char buf[64];
    Panel1->SetCaption(view::StatusLine(Game, buf));
    MarkHalfMove(chess::HalfMoveIndex(Game) - 1); // the move list follows the replay
    // The board in words for screen readers.
    Image1->SetAccessibleDescription(view::PositionWords(Game) + LastHalfMoveWords());
}

std::string TForm1::LastHalfMoveWords() const {
    static constexpr auto kLast = cp1251::Lit(" Последний ход: ");
    const int64_t last = chess::HalfMoveIndex(Game) - 1;
    if (last < 0 || last >= static_cast<int64_t>(Game.Turns.size())) return {};
    const std::string_view text =
        StringGrid1->Cell(1 + static_cast<int>(last % 2), static_cast<int>(last / 2 + 1));
    return kLast.str() + std::string(text);
}

void TForm1::AnnounceHalfMove() { Announce(Panel1->Caption() + LastHalfMoveWords()); }

void TForm1::MarkHalfMove(int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(Game.Turns.size()))
        StringGrid1->SetCurrentCell(0, 0);
    else
        StringGrid1->SetCurrentCell(1 + static_cast<int>(index % 2),
                                    static_cast<int>(index / 2 + 1));
}

bool TForm1::Parce(const std::string& fileName) {
    chess::RecordFile file(fileName);
    return Parce(file);
}

bool TForm1::Parce(chess::ByteSource& source) {
    GridRows rows(*StringGrid1);
    Reader.ReadLines(source, rows);
    return Reader.Decode(rows, Game);
}

void TForm1::BitBtn1Click(TObject*) {
    if (OpenDialog1->Execute()) OpenRecord(OpenDialog1->FileName());
}

namespace {

// "ОШИБКА: в файле нет партии 7 (партий в нем: 5)".
std::string NoSuchGameText(int game, int count) {
    return cp1251::Lit("ОШИБКА: в файле нет партии ").str() + std::to_string(game) +
           cp1251::Lit(" (партий в нем: ").str() + std::to_string(count) + ")";
}

// One of the program's boxes (text and caption the same, no owner); open says that it is on
// the screen, cleared however the box ends, so that a failing box cannot stop a command for good.
void ShowOwnBox(const char* text, bool& open) {
    struct Guard {
        bool& open;
        ~Guard() { open = false; }
    } guard{open};
    open = true;
    MessageBoxA(nullptr, text, text, MB_OK);
}

// UTF-8 as Windows-1251 when every character is there; else nothing.
std::string ExactCp1251(std::string_view utf8) {
    const std::string cp = cp1251::FromUtf8(utf8);
    return cp1251::ToUtf8(cp) == utf8 ? cp : std::string();
}

} // namespace

void TForm1::OpenRecord(const std::string& fileName, int game) {
    OpenDialog1->SetFileName(fileName); // the dialog opens where this file is
    auto file = std::make_unique<chess::GameFileSource>(fileName);
    if (!file->IsPgn()) {
        if (game > 1) {
            const std::string text = NoSuchGameText(game, 1);
            MessageBoxA(nullptr, text.c_str(), text.c_str(), MB_OK);
            return;
        }
        const bool ok = Parce(*file);
        Pgn.reset(); // the next and the previous game are a PGN file's
        PgnGame = 0;
        const chess::RecordReader::Cell fault = Reader.FirstFault(); // where it is wrong
        Loaded(ok, fault.Col, fault.Row);
        return;
    }
    // Read as far as the list's first rows need: the rest is read while the list shows.
    auto pgn = std::make_unique<chess::PgnFile>(std::move(file));
    if (game > 0 || !pgn->ReadGames(2)) pgn->ReadAll();
    if (pgn->Count() == 0) { // nothing in it to load: the window as it was
        ShowDecodeError();
        return;
    }
    if (game > pgn->Count()) {
        const std::string text = NoSuchGameText(game, pgn->Count());
        MessageBoxA(nullptr, text.c_str(), text.c_str(), MB_OK);
        return;
    }
    if (game == 0) game = pgn->Count() == 1 ? 1 : ChooseGame(*pgn, 1);
    if (game == 0) return; // the list cancelled: the window as it was
    pgn->ReadAll();        // the next and the previous game need the whole index
    Pgn = std::move(pgn);
    LoadGame(game);
}

int TForm1::ChooseGame(chess::PgnFile& file, int current) {
    ListDialog1->OnCellText = [&file](int row, int col) {
        return file.Cell(row + 1, static_cast<chess::GameColumn>(col));
    };
    ListDialog1->OnSearch = [&file](std::string_view typed, int from) {
        return file.FindPlayer(typed, from + 1) - 1;
    };
    ListDialog1->OnIdle = [this, &file] { // the rest of a large file, a step at a time
        const bool more = file.ReadMore();
        ListDialog1->SetRowCount(file.Count());
        return more;
    };
    struct Forget { // the list's texts were the file's
        TListDialog& d;
        ~Forget() {
            d.OnCellText = nullptr;
            d.OnSearch = nullptr;
            d.OnIdle = nullptr;
        }
    } forget{*ListDialog1};
    return ListDialog1->Execute(file.Count(), current - 1) + 1;
}

void TForm1::LoadGame(int number) {
    GridRows rows(*StringGrid1);
    const chess::GameLoad load = Pgn->Load(number, Reader, rows, Game);
    PgnGame = number;
    Loaded(load.Ok, load.Col, load.Row);
}

void TForm1::Loaded(bool ok, int col, int row) {
    if (ok) {
        SetPlaybackEnabled(true);
        chess::ResetGame(Game);
        DrawField();
        return;
    }
    // Nothing plays from a list that failed: the board of the earlier game and the
    // moves of the broken record would not belong together.
    SetPlaybackEnabled(false);
    Game.AutoPlay = 0;
    StringGrid1->SetCurrentCell(col, row);
    ShowDecodeError();
}

void TForm1::ShowDecodeError() { ShowOwnBox(kDecodeError.c_str(), DecodeBoxOpen); }

void TForm1::NextGame(int step) {
    // Not while the box of a game that failed waits: a key held down would pile boxes up.
    if (!Pgn || !BitBtn1->Enabled() || DecodeBoxOpen) return;
    const int number = PgnGame + step;
    if (number < 1 || number > Pgn->Count()) {
        Announce(step > 0 ? cp1251::Lit("Это последняя партия файла").str()
                          : cp1251::Lit("Это первая партия файла").str());
        return;
    }
    // Screen readers say which game comes, as the list would show it.
    std::string words = cp1251::Lit("Партия ").str() + std::to_string(number) +
                        cp1251::Lit(" из ").str() + std::to_string(Pgn->Count());
    const std::string white = ExactCp1251(Pgn->Cell(number, chess::ColWhite));
    const std::string black = ExactCp1251(Pgn->Cell(number, chess::ColBlack));
    if (!white.empty() && !black.empty()) words += ": " + white + cp1251::Lit(" — ").str() + black;
    Announce(words);
    LoadGame(number);
}

void TForm1::SetPlaybackEnabled(bool enabled) {
    SpeedButton2->SetEnabled(enabled);
    SpeedButton3->SetEnabled(enabled);
    SpeedButton4->SetEnabled(enabled);
    SpeedButton5->SetEnabled(enabled);
}

void TForm1::SpeedButton4Click(TObject*) {
    chess::ResetGame(Game);
    DrawField();
    AnnounceHalfMove();
}

void TForm1::SpeedButton2Click(TObject*) {
    Game.AutoPlay = 1;
    DrawField();
}

void TForm1::SpeedButton3Click(TObject*) {
    Game.AutoPlay = 0;
    DrawField();
}

void TForm1::DoTurn() {
    // While the wrong-piece box waits, its half-move is still the current one:
    // ticks and steps return at once so boxes do not pile up.
    if (FailureBoxOpen) return;
    const chess::TurnPlan plan = chess::PlanTurn(Game);
    // The success flag and the closing DrawField keep the order of drawing the
    // window has always had: a half-move draws twice, a failure draws after its restart.
    bool success = false;
    switch (plan.Action) {
    case chess::TurnAction::None:
        // No half-move to play (a half-move with no text, or no such index):
        // the replay ends here without a change.
        return;
    case chess::TurnAction::WrongPiece:
        MarkHalfMove(plan.Index);
        ShowWrongPiece();
        Form1->SpeedButton4Click(Form1);
        break;
    default:
        chess::LiftPieces(Game, plan);
        if (plan.Action == chess::TurnAction::LongCastling) Draw000(plan.AsInChess);
        else if (plan.Action == chess::TurnAction::ShortCastling) Draw00(plan.AsInChess);
        else DrawTurn(static_cast<int>(plan.Index));
        chess::PlacePieces(Game, plan);
        DrawField();
        success = true;
        break;
    }
    if (success) chess::AdvanceTurn(Game);
    DrawField();
    if (success) AnnounceHalfMove(); // a failure's restart was announced by Stop
}

void TForm1::ShowWrongPiece() { ShowOwnBox(kWrongPiece.c_str(), FailureBoxOpen); }

void TForm1::Animate(std::span<const view::MovingPiece> pieces) {
    const int pause = view::PauseMs(SpinEdit1->Value());
    DrawField();
    view::RunFrames(Image1->Picture(), Image1->Width(), Image1->Height(), Pictures, pieces, pause,
                    [] { Form1->Repaint(); });
    DropHeldKeys(); // a key held during the slide steps on from now, not by its queued repeats
}

void TForm1::DrawTurn(int index) {
    const auto i = static_cast<std::size_t>(index);
    const view::MovingPiece piece =
        view::OrdinaryPiece(Game.Turns[i], Game.TurnKinds[i], Game.Side);
    Animate({&piece, 1});
}

void TForm1::Draw000(bool asInChess) {
    const auto pieces = view::Castling(true, Game.Side, asInChess);
    Animate(pieces);
}

void TForm1::Draw00(bool asInChess) {
    const auto pieces = view::Castling(false, Game.Side, asInChess);
    Animate(pieces);
}

void TForm1::Timer1Timer(TObject*) {
    if (Game.AutoPlay == 1 && chess::HalfMoveRemains(Game)) DoTurn();
}

void TForm1::SpeedButton5Click(TObject*) {
    if (chess::HalfMoveRemains(Game)) DoTurn();
}

void TForm1::FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
    // Only while the playback buttons work, and not in the speed field, whose keys edit it.
    if (Shift != 0 || !SpeedButton5->Enabled() || SpinEdit1->Focused()) return;
    switch (Key) {
    case VK_RIGHT: SpeedButton5Click(this); break;
    case VK_LEFT: StepBack(); break;
    case VK_HOME: SpeedButton4Click(this); break;
    case VK_END: GoToEnd(); break;
    default: return;
    }
    Key = 0;
}

void TForm1::StepBack() {
    const int64_t played = chess::HalfMoveIndex(Game);
    if (played <= 0) return; // the initial position
    // Replayed on the model from the start, so it agrees with Step by construction.
    chess::ReplayTo(Game, played - 1);
    DrawField();
    AnnounceHalfMove();
}

void TForm1::GoToEnd() {
    chess::ReplayTo(Game, std::numeric_limits<int64_t>::max());
    DrawField();
    AnnounceHalfMove();
}

void TForm1::PlayOrPause() {
    if (!SpeedButton5->Enabled()) return;
    if (Game.AutoPlay == 1) SpeedButton3Click(this);
    else SpeedButton2Click(this);
}

void TForm1::OpenByKey() {
    if (BitBtn1->Enabled()) BitBtn1Click(this);
}

void TForm1::ShowKeys() {
    if (!BitBtn1->Enabled()) return;
    MessageBoxA(Native(), kKeysText.c_str(), kKeysCaption.c_str(), MB_OK); // modal, like a dialog
}

void TForm1::CopyBoard() { Clipboard::SetPicture(Image1->Picture()); }
