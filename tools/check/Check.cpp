#include "Check.h"

#include "Cp1251.h"
#include "Game.h"
#include "Move.h"
#include "Record.h"
#include "Sys.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace checkrecord {

namespace {

using namespace chess;

constexpr std::size_t kChunk = 1 << 16;

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buf, std::size_t size) override {
        std::size_t n = std::min(size, bytes_.size() - pos_);
        if (n > 0) std::memcpy(buf, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

constexpr const char* kSideOf[2] = {"белых", "черных"};
constexpr const char* kSideName[2] = {"белые", "черные"};
constexpr const char* kKindName[7] = {"", "король", "ферзь", "ладья", "слон", "конь", "пешка"};

constexpr char kCyrKa = static_cast<char>(0xCA);
constexpr char kCyrEf = static_cast<char>(0xD4);
constexpr char kCyrEl = static_cast<char>(0xCB);
constexpr char kCyrEs = static_cast<char>(0xD1);

std::string Shown(std::string_view cp) { return cp1251::ToUtf8(cp); }

std::string SquareName(int32_t file, int32_t rank) {
    return {static_cast<char>('a' + file - 1), static_cast<char>('0' + rank)};
}

// What stands on a square, in words: "пусто", "белый конь", "черная ладья".
std::string PieceWords(int32_t code) {
    if (code == 0) return "пусто";
    const int32_t kind = code < 0 ? -code : code;
    if (kind > Pawn) return "фигура с кодом " + std::to_string(code);
    const bool feminine = kind == Rook || kind == Pawn;
    std::string s =
        code > 0 ? (feminine ? "белая " : "белый ") : (feminine ? "черная " : "черный ");
    return s + kKindName[kind];
}

bool IsCastling(const TTurn& t) { return t == kLongCastling || t == kShortCastling; }

// The reader writes only the fields a text gives, so a non-empty text failed
// exactly when its element is no castling and lacks a square field or a kind.
bool TextFailed(std::string_view text, const TGameState& g, std::size_t i) {
    if (text.empty()) return false;
    const TTurn& t = g.Turns[i];
    if (IsCastling(t) && g.TurnKinds[i] == 0) return false;
    return t.FromFile == 0 || t.FromRank == 0 || t.ToFile == 0 || t.ToRank == 0 ||
           g.TurnKinds[i] == 0;
}

bool IsPieceLetter(char c) { return c == kCyrKa || c == kCyrEf || c == kCyrEl || c == kCyrEs; }

// A text whose blanks in front hide a piece letter: the reader takes it for a pawn.
bool BlankHidesPiece(std::string_view t) {
    std::size_t p = t.find_first_not_of(' ');
    return p != 0 && p != std::string_view::npos && IsPieceLetter(t[p]);
}

bool IsZeroLike(char c) {
    return c == '0' || c == 'O' || c == 'o' || c == static_cast<char>(0xCE) ||
           c == static_cast<char>(0xEE);
}

bool IsCastlingMark(char c) {
    return c == '+' || c == '*' || c == 'x' || c == 'X' || c == static_cast<char>(0xF5) ||
           c == static_cast<char>(0xD5);
}

// A record's text in quotes, decoded for the terminal.
struct Quoted {
    std::string_view cp;
};
std::ostream& operator<<(std::ostream& o, Quoted q) { return o << '"' << Shown(q.cp) << '"'; }

// Writes the reasons of a list, "; " between them.
class ReasonList {
public:
    explicit ReasonList(std::ostream& o) : o_(o) {}
    std::ostream& Next() {
        if (any_) o_ << "; ";
        any_ = true;
        return o_;
    }

private:
    std::ostream& o_;
    bool any_ = false;
};

// Writes the reasons for a failed text that looks like castling; false,
// writing nothing, when it does not look like castling.
bool CastlingReasons(std::string_view t, std::ostream& o) {
    const std::size_t lead = t.find_first_not_of(' ');
    if (lead == std::string_view::npos) return false;
    const std::string_view s = t.substr(lead);
    if (s.size() < 3 || !IsZeroLike(s[0]) || s[1] != '-' || !IsZeroLike(s[2])) return false;
    const std::size_t n = s.size() >= 5 && s[3] == '-' && IsZeroLike(s[4]) ? 5 : 3;
    std::size_t letter = n;
    for (std::size_t i = 0; i < n && letter == n; i += 2)
        if (s[i] != '0') letter = i;
    const std::string_view rest = s.substr(n);
    const std::size_t last = rest.find_last_not_of(' ');
    const std::string_view core =
        last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1);
    const bool badMark = core.size() == 1 && !IsCastlingMark(core[0]);
    if (letter == n && lead == 0 && !badMark && core.size() <= 1 && core.size() == rest.size())
        return false;
    ReasonList why(o);
    if (letter < n)
        why.Next() << "рокировка записана буквой " << Quoted{s.substr(letter, 1)}
                   << " вместо цифры 0";
    if (lead > 0) why.Next() << "пробел перед рокировкой";
    if (badMark)
        why.Next() << "недопустимый знак " << Quoted{core}
                   << " после рокировки (допустимы +, x, X, х, Х, *)";
    else if (core.size() > 1) why.Next() << "лишние символы " << Quoted{core} << " после рокировки";
    if (core.size() < rest.size()) why.Next() << "пробел после рокировки";
    return true;
}

// Writes why a text did not decode. sep is the character the reader skipped
// after the semicolon (black only; -1 when unknown).
void Reasons(std::string_view t, int side, int sep, std::ostream& o) {
    if (CastlingReasons(t, o)) return;
    TTurn turn;
    int32_t kind = 0;
    char mark = 0;
    const uint16_t f = DecodeText(t, turn, kind, mark).Faults;
    const std::size_t k = t.find('-');
    const char lost = static_cast<char>(sep);
    const bool lostFirst = side == 1 && sep >= 0 && sep != ' ';
    ReasonList why(o);
    if (lostFirst)
        why.Next() << "пропущен пробел после точки с запятой: ход черных потерял первый символ "
                   << Quoted{std::string_view(&lost, 1)};
    if (f & NoHyphen) why.Next() << "нет дефиса";
    if (f & HyphenFirst) why.Next() << "дефис стоит первым";
    if (f & ShortAfterHyphen) why.Next() << "после дефиса меньше двух символов";
    if (f & BadFromFile) {
        if (k >= 2)
            why.Next() << "неверная вертикаль начального поля " << Quoted{t.substr(k - 2, 1)}
                       << " (нужна буква a–h)";
        else if (!lostFirst)
            why.Next() << "нет вертикали начального поля (дефис на второй позиции)";
    }
    if (f & BadFromRank)
        why.Next() << "неверная горизонталь начального поля " << Quoted{t.substr(k - 1, 1)}
                   << " (нужна цифра 1–8)";
    if (f & BadToFile)
        why.Next() << "неверная вертикаль конечного поля " << Quoted{t.substr(k + 1, 1)}
                   << " (нужна буква a–h)";
    if (f & BadToRank)
        why.Next() << "неверная горизонталь конечного поля " << Quoted{t.substr(k + 2, 1)}
                   << " (нужна цифра 1–8)";
}

// The character after the first semicolon of each given line (ascending line
// numbers), -1 where there is none; one more pass of the reader's splitter.
std::vector<int> Separators(std::string_view bytes, const std::vector<int>& lines) {
    std::vector<int> seps(lines.size(), -1);
    if (lines.empty()) return seps;
    LineSplitter splitter;
    int k = 0;
    std::size_t next = 0;
    auto onLine = [&](std::string_view line) {
        ++k;
        if (next < lines.size() && lines[next] == k) {
            const std::size_t semi = line.find(';');
            if (semi != std::string_view::npos && semi + 1 < line.size())
                seps[next] = static_cast<unsigned char>(line[semi + 1]);
            ++next;
        }
    };
    for (std::size_t pos = 0; pos < bytes.size() && next < lines.size() && !splitter.Ended();
         pos += kChunk)
        splitter.Feed(bytes.substr(pos, kChunk), onLine);
    if (next < lines.size()) splitter.Finish(onLine);
    return seps;
}

int SeparatorOf(const std::vector<int>& lines, const std::vector<int>& seps, int line) {
    auto it = std::lower_bound(lines.begin(), lines.end(), line);
    return it != lines.end() && *it == line ? seps[static_cast<std::size_t>(it - lines.begin())]
                                            : -1;
}

// "белых "e2-e4" в строке 1": a half-move named in a note.
struct Named {
    int64_t Index;
    std::string_view Text;
};
std::ostream& operator<<(std::ostream& o, const Named& n) {
    return o << kSideOf[n.Index % 2] << ' ' << Quoted{n.Text} << " в строке " << n.Index / 2 + 1;
}

class Reporter {
public:
    Reporter(std::string_view name, std::ostream& out) : name_(name), out_(out) {}
    std::ostream& Error(int line, std::size_t col) {
        ++errors;
        return At(line, col, "ошибка");
    }
    std::ostream& Warning(int line, std::size_t col) {
        ++warnings;
        return At(line, col, "предупреждение");
    }
    std::ostream& Note(int line, std::size_t col) { return At(line, col, "примечание"); }
    std::ostream& FileError() {
        ++errors;
        return out_ << name_ << ": ошибка: ";
    }
    std::ostream& FileWarning() {
        ++warnings;
        return out_ << name_ << ": предупреждение: ";
    }
    int errors = 0;
    int warnings = 0;

private:
    std::ostream& At(int line, std::size_t col, const char* kind) {
        return out_ << name_ << ':' << line << ':' << col << ": " << kind << ": ";
    }
    std::string_view name_;
    std::ostream& out_;
};

// How a square got its content during the replay.
enum class Change : uint8_t { None, Moved, Emptied, CastledKing, CastledRook, Promoted };

struct SquareChange {
    int64_t Index = -1;
    Change How = Change::None;
};

struct Castled {
    int64_t Index = -1;
    bool Long = false;
};

class Checker {
public:
    Checker(std::string_view name, std::string_view bytes, std::ostream& out)
        : bytes_(bytes), rep_(name, out) {}

    Verdict Run() {
        MemorySource src(bytes_);
        // Every line is a row; the cells hold at most the file's bytes plus the line numbers.
        const std::size_t lines =
            static_cast<std::size_t>(std::count(bytes_.begin(), bytes_.end(), '\n')) + 1;
        rows_.Reserve(lines + 1, bytes_.size() + 8 * lines);
        reader_.ReadLines(src, rows_);
        v_.Loads = reader_.Decode(rows_, g_);
        v_.Lines = rows_.RowCount() - 1;
        // The program keeps the grid's earlier rows when the file has no line.
        if (v_.Lines == 0)
            rep_.FileWarning() << "файл пуст; программа оставит в таблице прежние строки\n";
        ScanRows();
        if (v_.Loads) Replay();
        if (!v_.Loads && rep_.errors == 0) rep_.FileError() << "файл не загружается\n";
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
                << Row(v_.ReplayStop) << ", " << kSideName[v_.ReplayStop % 2] << ")";
        out << "; ошибок: " << v_.Errors << ", предупреждений: " << v_.Warnings << '\n';
    }

private:
    static int Row(int64_t index) { return static_cast<int>(index / 2 + 1); }
    std::string_view Text(int64_t index) const {
        return rows_.Cell(1 + static_cast<int>(index % 2), Row(index));
    }
    // 1-based column where the half-move's text starts in its line.
    std::size_t Column(int64_t index) const {
        return index % 2 == 0 ? 1 : rows_.Cell(1, Row(index)).size() + 3;
    }

    // Finds the rows to report with O(1) work per row; only they are decoded again.
    void ScanRows() {
        std::vector<int> marked, sepLines;
        for (int r = 1; r <= v_.Lines; ++r) {
            bool mark = reader_.RowFaults(r) != LineOk;
            for (int side = 0; side < 2; ++side) {
                const std::size_t i =
                    2 * static_cast<std::size_t>(r - 1) + static_cast<std::size_t>(side);
                const std::string_view t = rows_.Cell(1 + side, r);
                if (t.empty()) continue;
                ++v_.HalfMoves;
                lastText_ = static_cast<int64_t>(i);
                const bool failed = !v_.Loads && TextFailed(t, g_, i);
                if (failed && side == 1) sepLines.push_back(r);
                mark = mark || failed || t[0] == ' ';
            }
            if (mark) marked.push_back(r);
        }
        const std::vector<int> seps = Separators(bytes_, sepLines);
        for (int r : marked) ReportRow(r, SeparatorOf(sepLines, seps, r));
    }

    void ReportRow(int r, int sep) {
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
            if (!v_.Loads && TextFailed(t, g_, static_cast<std::size_t>(i))) {
                std::ostream& o = rep_.Error(r, col) << "ход " << kSideOf[side] << ' ' << Quoted{t}
                                                     << " не читается: ";
                Reasons(t, side, sep, o);
                o << '\n';
            } else if (t[0] == ' ') {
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
            PlayTurn(g_);
            Track(plan, side);
        }
        v_.ReplayStop = HalfMoveIndex(g_);
        if (v_.WrongPiece) {
            ReportWrongPiece(plan);
            return;
        }
        v_.ReachesEnd = lastText_ < v_.ReplayStop;
        if (!v_.ReachesEnd) {
            const int64_t i = v_.ReplayStop;
            rep_.Error(Row(i), Column(i))
                << "ход " << kSideOf[i % 2]
                << " пуст: воспроизведение останавливается здесь, ходы после него (до строки "
                << Row(lastText_) << ") не воспроизводятся\n";
        } else if (lastText_ >= 0 && lastText_ % 2 == 0) {
            rep_.Note(Row(lastText_), Column(lastText_ + 1))
                << (Row(lastText_) == v_.Lines ? "в последней строке только ход белых"
                                               : "после этого хода белых ходов больше нет")
                << ": воспроизведение заканчивается после него\n";
        }
    }

    void Track(const TurnPlan& p, int32_t side) {
        const int64_t i = p.Index;
        if (p.Action == TurnAction::LongCastling || p.Action == TurnAction::ShortCastling) {
            const bool isLong = p.Action == TurnAction::LongCastling;
            const int32_t r = BackRank(side);
            squares_[5][r] = {i, Change::CastledRook};
            squares_[isLong ? 1 : 8][r] = {i, Change::CastledKing};
            castled_[side == 1 ? 0 : 1] = {i, isLong};
            return;
        }
        const TTurn& t = p.Turn;
        squares_[t.FromFile][t.FromRank] = {i, Change::Emptied};
        const bool lastRank = t.ToRank == (side == 1 ? 8 : 1);
        squares_[t.ToFile][t.ToRank] = {i, p.Kind == Pawn && lastRank ? Change::Promoted
                                                                      : Change::Moved};
    }

    Named HalfMoveWords(int64_t i) const { return {i, Text(i)}; }

    // Notes on why a square does not hold what the record names.
    void ExplainSquare(int32_t file, int32_t rank, int32_t kind, int sideIdx) {
        const SquareChange& c = squares_[file][rank];
        const std::string sq = SquareName(file, rank);
        bool told = false;
        if (c.How == Change::CastledKing || c.How == Change::CastledRook) {
            rep_.Note(Row(c.Index), Column(c.Index))
                << (c.How == Change::CastledKing ? "король" : "ладья") << " попал"
                << (c.How == Change::CastledRook ? "а" : "") << " на " << sq << " рокировкой "
                << HalfMoveWords(c.Index)
                << ": в программе при рокировке король и ладья меняются местами\n";
            told = true;
        } else if (c.How == Change::Promoted) {
            rep_.Note(Row(c.Index), Column(c.Index))
                << "пешка дошла до " << sq << " ходом " << HalfMoveWords(c.Index)
                << " и осталась пешкой: в программе пешка не превращается в другую фигуру\n";
            told = true;
        }
        // The square where a real castling would have put this king or rook.
        const Castled& cs = castled_[sideIdx];
        const int32_t back = sideIdx == 0 ? 1 : 8;
        if (cs.Index >= 0 && rank == back && c.Index < cs.Index && (kind == King || kind == Rook)) {
            const int32_t realFile = kind == King ? (cs.Long ? 3 : 7) : (cs.Long ? 4 : 6);
            if (file == realFile) {
                const int32_t nowFile = kind == King ? (cs.Long ? 1 : 8) : 5;
                rep_.Note(Row(cs.Index), Column(cs.Index))
                    << "после рокировки " << HalfMoveWords(cs.Index) << ' ' << kKindName[kind]
                    << " стоит на " << SquareName(nowFile, back) << ", а не на " << sq
                    << ": в программе при рокировке король и ладья меняются местами\n";
                told = true;
            }
        }
        if (!told && c.Index >= 0) {
            if (c.How == Change::Emptied)
                rep_.Note(Row(c.Index), Column(c.Index))
                    << "поле " << sq << " освободил ход " << HalfMoveWords(c.Index) << '\n';
            else
                rep_.Note(Row(c.Index), Column(c.Index))
                    << "на " << sq << " фигуру поставил ход " << HalfMoveWords(c.Index) << '\n';
        }
    }

    void ReportWrongPiece(const TurnPlan& p) {
        const int64_t i = p.Index;
        const int sideIdx = static_cast<int>(i % 2);
        const int32_t s = g_.Side;
        const int r = Row(i);
        const std::string_view t = Text(i);
        std::ostream& o = rep_.Error(r, Column(i))
                          << "неверно указана фигура: ход " << kSideOf[sideIdx] << ' ' << Quoted{t};
        if (IsCastling(p.Turn)) {
            const int32_t back = BackRank(s);
            const int32_t rookFile = p.Turn == kLongCastling ? 1 : 8;
            const std::string king = SquareName(5, back), rook = SquareName(rookFile, back);
            o << " — для рокировки на " << king << " ожидается " << PieceWords(s) << " и на "
              << rook << ' ' << PieceWords(Rook * s) << ", а там: " << king << " — "
              << PieceWords(g_.Field[5][back]) << ", " << rook << " — "
              << PieceWords(g_.Field[rookFile][back]) << '\n';
            if (g_.Field[5][back] != s) ExplainSquare(5, back, King, sideIdx);
            if (g_.Field[rookFile][back] != Rook * s) ExplainSquare(rookFile, back, Rook, sideIdx);
            return;
        }
        const TTurn& m = p.Turn;
        o << " — на " << SquareName(m.FromFile, m.FromRank) << " ожидается " << kKindName[p.Kind]
          << ", а там " << PieceWords(g_.Field[m.FromFile][m.FromRank]) << '\n';
        ExplainSquare(m.FromFile, m.FromRank, p.Kind, sideIdx);
        if (BlankHidesPiece(t))
            rep_.Note(r, Column(i)) << "ход начинается с пробела, поэтому прочитан как ход пешки\n";
        if (sideIdx == 1) {
            const std::vector<int> line{r};
            const int sep = Separators(bytes_, line)[0];
            const char lost = static_cast<char>(sep);
            if (sep >= 0 && sep != ' ')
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
    SquareChange squares_[9][9];
    Castled castled_[2];
};

// The system's reason from the text of a file error: what follows the quoted path.
std::string Reason(const std::string& message) {
    const std::size_t p = message.rfind("\". ");
    return p == std::string::npos ? message : message.substr(p + 3);
}

void Usage(std::ostream& o) {
    o << "Использование: chessreplay-check ФАЙЛ...\n"
         "Проверяет записи партий так же, как их читает и воспроизводит chessreplay,\n"
         "и сообщает о каждой ошибке строкой ФАЙЛ:СТРОКА:СТОЛБЕЦ: ошибка: ...\n"
         "Коды выхода: 0 — все записи загружаются и воспроизводятся до конца,\n"
         "1 — есть ошибки, 2 — файл не удается прочитать.\n";
}

} // namespace

Verdict CheckBytes(std::string_view name, std::string_view bytes, std::ostream& out) {
    Checker c(name, bytes, out);
    Verdict v = c.Run();
    c.Summary(out, name);
    return v;
}

int CheckFile(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string bytes;
    try {
        platform::TReadFile file(path);
        bytes = file.ReadAll();
    } catch (const platform::EInOutError& e) {
        out.flush();
        err << path << ": ошибка: не удается прочитать файл: " << Reason(e.what()) << '\n';
        return 2;
    }
    return CheckBytes(path, bytes, out).ExitCode();
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            Usage(out);
            return 0;
        } else if (options && a.size() > 1 && a[0] == '-') {
            err << "chessreplay-check: неизвестный параметр " << a << '\n';
            Usage(err);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        Usage(err);
        return 2;
    }
    int code = 0;
    for (const std::string& f : files) code = std::max(code, CheckFile(f, out, err));
    return code;
}

} // namespace checkrecord
