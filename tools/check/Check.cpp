#include "Check.h"

#include "ChessGame.h"
#include "Cp1251.h"
#include "MemoryBytes.h"
#include "Move.h"
#include "Reasons.h"
#include "Record.h"
#include "Slips.h"
#include "Trace.h"
#include "Words.h"

#include <algorithm>
#include <ostream>

namespace checkrecord {

namespace {

using namespace chess;

// What the program makes of a text that decodes: its move in the record's form.
std::string ReadAs(std::string_view t, int sideIdx) {
    TTurn turn;
    int32_t kind = Pawn;
    char mark = 0;
    const DecodeResult r = DecodeText(t, turn, kind, mark, sideIdx == 0 ? 1 : -1);
    std::string text = MoveText(kind, turn);
    text += PieceLetters(r.Becomes);
    if (mark == '+' || mark == 'x' || mark == '*') text += mark;
    return text;
}

class Checker final : public RecordObserver {
public:
    Checker(std::string_view name, std::string_view bytes, std::ostream& out)
        : bytes_(bytes), rep_(name, out) {}

    Verdict Run() {
        MemoryBytes src(bytes_);
        // Every line is a row; the cells hold at most the file's bytes plus the line numbers.
        const std::size_t lines =
            static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.end(), '\n')) + 1;
        rows_.Reserve(lines + 1, bytes_.size() + 8 * lines);
        separators_.reserve(lines + 1);
        reader_.ReadLines(src, rows_, this);
        v_.Loads = reader_.Decode(rows_, g_, this);
        v_.Lines = rows_.RowCount() - 1;
        // The program keeps the grid's earlier rows when the file has no line.
        if (v_.Lines == 0)
            rep_.FileWarning() << "файл пуст; программа оставит в таблице прежние строки\n";
        ReportLineMarks();
        ScanRows();
        if (v_.Loads) Replay();
        if (!v_.Loads && rep_.errors == 0) rep_.FileError() << "файл не загружается\n";
        if (!v_.Loads && v_.Lines > 0) ShortNotationNote();
        v_.Errors = rep_.errors;
        v_.Warnings = rep_.warnings;
        return v_;
    }

    void Summary(std::ostream& out, std::string_view name) const {
        out << name << ": строк " << v_.Lines << ", полуходов " << v_.HalfMoves
            << ", загружается: " << (v_.Loads ? "да" : "нет") << ", ";
        if (!v_.Replayed) out << "воспроизведение не проверялось";
        else if (v_.ReachesEnd) out << "воспроизводится до конца";
        else
            out << "воспроизводится до полухода " << v_.ReplayStop + 1 << " (строка "
                << RowOf(v_.ReplayStop) << ", " << kSideName[v_.ReplayStop % 2] << ")";
        out << "; ошибок: " << v_.Errors << ", предупреждений: " << v_.Warnings << '\n';
    }

    // Where the replay stopped; the start position when it was not checked.
    void Position(std::ostream& out, std::string_view name) {
        if (!v_.Replayed) ResetGame(g_);
        out << name << ": позиция: " << Fen(g_) << '\n';
    }

    void OnEncoding(RecordEncoding encoding) override {
        if (encoding == RecordEncoding::Utf8)
            rep_.FileNote() << "файл в кодировке UTF-8; программа читает его как Windows-1251\n";
        else if (encoding == RecordEncoding::Utf16Like)
            rep_.FileNote() << "файл похож на UTF-16, а программа читает только Windows-1251 и "
                               "UTF-8: его байты читаются как есть\n";
    }
    void OnLine(int row, const LineParts& parts) override {
        separators_.resize(static_cast<std::size_t>(row) + 1, -1);
        separators_[static_cast<std::size_t>(row)] = static_cast<int16_t>(parts.Separator);
    }
    void OnText(std::size_t index, std::string_view, const DecodeResult& result) override {
        if (!result.Ok()) failed_.push_back({index, result});
    }
    void OnReadings(const std::vector<TReadingNote>& notes) override { readings_ = notes; }
    void OnLineMark(int line, LineMark mark, std::size_t column, std::string_view rest) override {
        Seen& seen = marks_[static_cast<std::size_t>(mark)];
        // Byte 26 closing a file, with only line ends or blanks after it, is the old end mark.
        if (seen.Count++ == 0)
            seen = {line, column, 1, rest.size(),
                    rest.find_first_not_of("\r\n\x1a \t") != std::string_view::npos};
    }

private:
    std::string_view Text(int64_t index) const {
        return rows_.Cell(1 + static_cast<int>(index % 2), RowOf(index));
    }
    // 1-based column where the half-move's text starts in its line.
    std::size_t Column(int64_t index) const {
        return index % 2 == 0 ? 1 : rows_.Cell(1, RowOf(index)).size() + 3;
    }
    int Separator(int row) const {
        return static_cast<std::size_t>(row) < separators_.size()
                   ? separators_[static_cast<std::size_t>(row)]
                   : -1;
    }
    // The reader's verdict on half-move i, when it failed.
    const DecodeResult* Failure(std::size_t i) const {
        auto it = std::lower_bound(failed_.begin(), failed_.end(), i,
                                   [](const auto& f, std::size_t at) { return f.first < at; });
        return it != failed_.end() && it->first == i ? &it->second : nullptr;
    }

    // The bytes the program drops while it splits lines, where they change what it reads:
    // the first of each kind, and how many there are.
    void ReportLineMarks() {
        const Seen& cr = marks_[static_cast<std::size_t>(LineMark::LoneCr)];
        const Seen& cut = marks_[static_cast<std::size_t>(LineMark::CtrlZInLine)];
        const Seen& end = marks_[static_cast<std::size_t>(LineMark::CtrlZEnd)];
        if (cr.Count) {
            std::ostream& o = rep_.Note(cr.Line, cr.Column)
                              << "одиночный CR без LF программа пропускает, и строка продолжается "
                                 "(строки кончаются на LF или CR LF)";
            if (cr.Count > 1) o << "; таких CR в файле: " << cr.Count;
            o << '\n';
        }
        if (cut.Count) {
            std::ostream& o =
                rep_.Note(cut.Line, cut.Column)
                << "байт 26 (Ctrl+Z) внутри строки: остаток строки программа не читает";
            if (cut.Count > 1) o << "; таких строк в файле: " << cut.Count;
            o << '\n';
        }
        if (end.Count && end.MoreText)
            rep_.Note(end.Line, 1) << "байт 26 (Ctrl+Z) в начале строки программа считает концом "
                                      "файла: дальше она не читает (непрочитанных байт: "
                                   << end.Rest << ")\n";
    }

    // Counts the half-moves and reports the rows that need it, with O(1) work per row.
    void ScanRows() {
        for (int r = 1; r <= v_.Lines; ++r) {
            bool report = reader_.RowFaults(r) != LineOk;
            for (int side = 0; side < 2; ++side) {
                const std::string_view t = rows_.Cell(1 + side, r);
                if (t.empty()) continue;
                ++v_.HalfMoves;
                lastText_ = 2 * static_cast<int64_t>(r - 1) + side;
                report = report || t[0] == ' ' || FindSlips(t).Any();
            }
            // Failed texts come in order: a row with one is reported too.
            for (; nextFailed_ < failed_.size() &&
                   RowOf(static_cast<int64_t>(failed_[nextFailed_].first)) == r;
                 ++nextFailed_)
                report = true;
            if (report) ReportRow(r);
        }
    }

    void ReportRow(int r) {
        const uint8_t faults = reader_.RowFaults(r);
        const std::string_view white = rows_.Cell(1, r);
        if (faults & NoSemicolon) {
            if (white.empty()) rep_.Error(r, 1) << "пустая строка (нет точки с запятой)\n";
            else rep_.Error(r, 1) << "нет точки с запятой в строке " << Quoted{white} << '\n';
            return;
        }
        for (int side = 0; side < 2; ++side) {
            const int64_t i = 2 * static_cast<int64_t>(r - 1) + side;
            const std::string_view t = Text(i);
            const std::size_t col = Column(i);
            const uint8_t tooLong = side == 0 ? WhiteTooLong : BlackTooLong;
            if (faults & tooLong)
                rep_.Error(r, col) << "ход " << kSideOf[side] << ' ' << Quoted{t} << " длиннее "
                                   << (side == 0 ? kWhiteLimit : kBlackLimit) << " символов: в нем "
                                   << t.size() << '\n';
            if (t.empty()) continue;
            const Slips slips = FindSlips(t);
            if (const DecodeResult* failure = Failure(static_cast<std::size_t>(i))) {
                std::ostream& o = rep_.Error(r, col) << "ход " << kSideOf[side] << ' ' << Quoted{t}
                                                     << " не читается: ";
                Reasons(t, side, Separator(r), *failure, o);
                o << '\n';
                SlipNotes(slips, rep_, r, col);
                continue;
            }
            if (slips.Any()) {
                rep_.Warning(r, col) << "ход " << kSideOf[side] << ' ' << Quoted{t}
                                     << " программа читает как " << Quoted{ReadAs(t, side)} << '\n';
                SlipNotes(slips, rep_, r, col);
            }
            if (t[0] == ' ') {
                std::ostream& o = rep_.Warning(r, col) << "ход " << kSideOf[side] << ' '
                                                       << Quoted{t} << " начинается с пробела";
                if (side == 1) o << " (после точки с запятой два пробела)";
                if (BlankHidesPiece(t)) o << ", поэтому читается как ход пешки";
                o << '\n';
            }
        }
    }

    void Replay() {
        v_.Replayed = true;
        ReportReadings();
        ResetGame(g_);
        TurnPlan plan;
        while (HalfMoveRemains(g_)) {
            plan = PlanTurn(g_);
            if (plan.Action == TurnAction::None) break;
            if (plan.Action == TurnAction::WrongPiece) {
                v_.WrongPiece = true;
                break;
            }
            const int32_t side = g_.Side;
            if (LooksLikeEnPassant(plan, side)) ReportNoEnPassant(plan);
            PlayTurn(g_);
            trace_.Played(plan, side);
        }
        v_.ReplayStop = HalfMoveIndex(g_);
        if (v_.WrongPiece) {
            ReportWrongPiece(plan);
            return;
        }
        v_.ReachesEnd = lastText_ < v_.ReplayStop;
        if (!v_.ReachesEnd) {
            const int64_t i = v_.ReplayStop;
            rep_.Error(RowOf(i), Column(i))
                << "ход " << kSideOf[i % 2]
                << " пуст: воспроизведение останавливается здесь, ходы после него (до строки "
                << RowOf(lastText_) << ") не воспроизводятся\n";
        } else if (lastText_ >= 0 && lastText_ % 2 == 0) {
            rep_.Note(RowOf(lastText_), Column(lastText_ + 1))
                << (RowOf(lastText_) == v_.Lines ? "в последней строке только ход белых"
                                                 : "после этого хода белых ходов больше нет")
                << ": воспроизведение заканчивается после него\n";
        }
    }

    // A pawn's diagonal step onto an empty square beside an enemy pawn that is no capture en
    // passant: the half-move before was not that pawn's two-square advance.
    bool LooksLikeEnPassant(const TurnPlan& p, int32_t side) const {
        if (p.Action != TurnAction::Ordinary || p.Kind != Pawn || p.TakenFile != 0) return false;
        const TTurn& m = p.Turn;
        return std::abs(m.ToFile - m.FromFile) == 1 && m.ToRank - m.FromRank == side &&
               g_.Field[m.ToFile][m.ToRank] == 0 && g_.Field[m.ToFile][m.FromRank] == -side * Pawn;
    }

    void ReportNoEnPassant(const TurnPlan& p) {
        const int64_t i = p.Index;
        const std::string beside = SquareName(p.Turn.ToFile, p.Turn.FromRank);
        rep_.Warning(RowOf(i), Column(i))
            << "ход " << kSideOf[i % 2] << ' ' << Quoted{Text(i)}
            << " похож на взятие на проходе, но пешка " << kSideOf[1 - i % 2] << " на " << beside
            << " остается на доске: взять на проходе можно только сразу после ее хода на два "
               "поля\n";
    }

    // A record written in short notation, as books print games: said, with its long form.
    void ShortNotationNote() {
        const ShortNotation sn = ReadShortNotation(rows_);
        if (!sn.Ok || sn.Moves.empty()) return;
        rep_.FileNote() << "в краткой нотации запись читается: все ее " << sn.Moves.size()
                        << " полуходов — ходы по правилам шахмат. В длинной нотации, как ее "
                           "читает программа (chessreplay-check --convert ФАЙЛ -o ЗАПИСЬ.txt), "
                           "она начинается так:\n";
        const std::string record = RecordBytes(sn.Moves);
        std::size_t at = 0;
        for (int line = 0; line < kLongFormLines && at < record.size(); ++line) {
            const std::size_t end = record.find("\r\n", at);
            rep_.More() << cp1251::ToUtf8(std::string_view(record).substr(at, end - at)) << '\n';
            at = end + 2;
        }
    }
    static constexpr int kLongFormLines = 5;

    // What the replay reads as in chess, and which later half-move showed it.
    void ReportReadings() {
        for (const TReadingNote& n : readings_) {
            const int64_t i = n.Turn;
            const auto at = static_cast<std::size_t>(i);
            std::ostream& o = rep_.Note(RowOf(i), Column(i));
            const int32_t s = i % 2 == 0 ? 1 : -1;
            if (g_.Turns[at] == kLongCastling || g_.Turns[at] == kShortCastling) {
                const TCastlingSquares c = CastlingSquares(g_.Turns[at] == kLongCastling, s);
                o << "рокировка " << Named{i, Text(i)} << " прочитана как в шахматах (король на "
                  << SquareName(c.KingChessFile, c.Rank) << ", ладья на "
                  << SquareName(c.RookChessFile, c.Rank) << ")";
            } else {
                const TTurn& m = g_.Turns[at];
                o << "пешка, дошедшая до " << SquareName(m.ToFile, m.ToRank) << " ходом "
                  << Named{i, Text(i)} << ", прочитана как превращение в "
                  << kKindAccusative[g_.TurnReadings[at] & kBecomesMask];
            }
            o << ": это показал ход " << RowOf(n.ShownBy) << ' ' << kSideOf[n.ShownBy % 2] << ' '
              << Quoted{Text(n.ShownBy)} << '\n';
        }
    }

    void Explain(int32_t file, int32_t rank, int32_t kind, int sideIdx) {
        trace_.ExplainSquare(
            file, rank, kind, sideIdx, rep_, [this](int64_t i) { return Text(i); },
            [this](int64_t i) { return Column(i); });
    }

    void ReportWrongPiece(const TurnPlan& p) {
        const int64_t i = p.Index;
        const int sideIdx = static_cast<int>(i % 2);
        const int32_t s = g_.Side;
        const int r = RowOf(i);
        const std::string_view t = Text(i);
        std::ostream& o = rep_.Error(r, Column(i))
                          << "неверно указана фигура: ход " << kSideOf[sideIdx] << ' ' << Quoted{t};
        if (p.Turn == kLongCastling || p.Turn == kShortCastling) {
            const TCastlingSquares c = CastlingSquares(p.Turn == kLongCastling, s);
            const int32_t kingCode = g_.Field[c.KingFile][c.Rank];
            const int32_t rookCode = g_.Field[c.RookFile][c.Rank];
            const std::string king = SquareName(c.KingFile, c.Rank);
            const std::string rook = SquareName(c.RookFile, c.Rank);
            o << " — для рокировки на " << king << " ожидается " << PieceWords(King * s) << " и на "
              << rook << ' ' << PieceWords(Rook * s) << ", а там: " << king << " — "
              << PieceWords(kingCode) << ", " << rook << " — " << PieceWords(rookCode) << '\n';
            if (kingCode != King * s) Explain(c.KingFile, c.Rank, King, sideIdx);
            if (rookCode != Rook * s) Explain(c.RookFile, c.Rank, Rook, sideIdx);
            return;
        }
        const TTurn& m = p.Turn;
        o << " — на " << SquareName(m.FromFile, m.FromRank) << " ожидается " << kKindName[p.Kind]
          << ", а там " << PieceWords(g_.Field[m.FromFile][m.FromRank]) << '\n';
        Explain(m.FromFile, m.FromRank, p.Kind, sideIdx);
        if (BlankHidesPiece(t))
            rep_.Note(r, Column(i)) << "ход начинается с пробела, поэтому прочитан как ход пешки\n";
        const int sep = Separator(r);
        if (sideIdx == 1 && sep >= 0 && sep != ' ') {
            const char lost = static_cast<char>(sep);
            rep_.Note(r, Column(i) - 1)
                << "после точки с запятой нет пробела: первый символ хода черных "
                << Quoted{std::string_view(&lost, 1)} << " пропал\n";
        }
    }

    std::string_view bytes_;
    Reporter rep_;
    MemoryRows rows_{1};
    RecordReader reader_;
    TGameState g_;
    Verdict v_;
    int64_t lastText_ = -1;
    std::vector<TReadingNote> readings_;
    std::vector<int16_t> separators_;                          // by row
    std::vector<std::pair<std::size_t, DecodeResult>> failed_; // by index, ascending
    struct Seen {
        int Line = 0;
        std::size_t Column = 0;
        std::size_t Count = 0;
        std::size_t Rest = 0;  // bytes after it
        bool MoreText = false; // more than line ends and blanks after it
    };
    Seen marks_[3]; // by LineMark
    std::size_t nextFailed_ = 0;
    ReplayTrace trace_;
};

} // namespace

Verdict CheckBytes(std::string_view name, std::string_view bytes, std::ostream& out,
                   const Options& options) {
    Checker c(name, bytes, out);
    Verdict v = c.Run();
    c.Summary(out, name);
    if (options.Position) c.Position(out, name);
    return v;
}

} // namespace checkrecord
