#include "Slips.h"

#include "Cp1251.h"
#include "Record.h"

namespace checkrecord {

using namespace chess;

namespace {

bool IsFile(char c) { return (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'H'); }
bool IsRank(char c) { return c >= '1' && c <= '8'; }
bool SquareAt(std::string_view t, std::size_t p) {
    return p + 1 < t.size() && IsFile(t[p]) && IsRank(t[p + 1]);
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Capture signs: the colon, and x in Latin or Cyrillic.
bool IsCaptureSign(char c) {
    constexpr auto kSigns = cp1251::Lit(":xXхХ");
    return kSigns.view().find(c) != std::string_view::npos;
}

// The piece that English notation's letter names, and how many letters it takes: "Kp" is
// the Latin look-alike of "Кр".
int32_t LatinPiece(std::string_view t, std::size_t p, std::size_t& letters) {
    constexpr auto kCyrillicEr = cp1251::Lit("р");
    letters = 1;
    switch (p < t.size() ? t[p] : 0) {
    case 'K':
        if (p + 1 < t.size() &&
            (t[p + 1] == 'p' || t[p + 1] == 'P' || t[p + 1] == kCyrillicEr.view()[0]))
            letters = 2;
        return King;
    case 'Q': return Queen;
    case 'R': return Rook;
    case 'B': return Bishop;
    case 'N': return Knight;
    default: return 0;
    }
}

// English notation's letter for the piece a pawn becomes, or 0.
int32_t LatinPromotion(char c) {
    switch (c) {
    case 'Q': return Queen;
    case 'R': return Rook;
    case 'B': return Bishop;
    case 'N': return Knight;
    default: return 0;
    }
}

} // namespace

Slips FindSlips(std::string_view t) {
    Slips s;
    std::size_t p = t.find_first_not_of(' ');
    if (p == std::string_view::npos) return s;
    // "1.", "12...": the number of a move, then blanks.
    std::size_t q = p;
    while (q < t.size() && IsDigit(t[q])) ++q;
    if (q > p && q < t.size() && t[q] == '.') {
        while (q < t.size() && t[q] == '.') ++q;
        s.Number = t.substr(p, q - p);
        p = t.find_first_not_of(' ', q);
        if (p == std::string_view::npos) return {};
    }
    const std::string_view rest = t.substr(p);
    if (rest.starts_with(kShortCastlingText)) {
        const std::size_t n = rest.starts_with(kLongCastlingText) ? kLongCastlingText.size()
                                                                  : kShortCastlingText.size();
        s.Hash = rest.substr(n) == "#";
        s.Fixed.assign(rest.substr(0, n));
        s.Fixed.append(s.Hash ? std::string_view("x") : rest.substr(n));
        return s.Any() ? s : Slips{};
    }
    int32_t kind = PieceKindOf(rest);
    std::size_t letters = kind == Pawn ? 0 : PieceLetters(kind).size();
    if (kind == Pawn) {
        if (const int32_t latin = LatinPiece(t, p, letters); latin && SquareAt(t, p + letters)) {
            s.Latin = std::string(t.substr(p, letters));
            s.LatinKind = kind = latin;
        } else {
            letters = 0;
        }
    }
    const std::size_t from = p + letters, sign = from + 2, to = sign + 1;
    if (!SquareAt(t, from) || sign >= t.size() || !SquareAt(t, to)) return {};
    if (IsCaptureSign(t[sign])) s.Capture = t.substr(sign, 1);
    else if (t[sign] != '-') return {};
    std::string_view after = t.substr(to + 2);
    s.Fixed.assign(PieceLetters(kind));
    s.Fixed.append(t.substr(from, 2)).append("-").append(t.substr(to, 2));
    if (after.starts_with('#')) {
        s.Hash = true;
        s.Fixed += 'x';
        after.remove_prefix(1);
    } else if (kind == Pawn && (t[to + 1] == '1' || t[to + 1] == '8')) {
        const std::size_t eq = after.starts_with('=') ? 1 : 0;
        if (const int32_t becomes = after.size() > eq ? LatinPromotion(after[eq]) : 0) {
            s.Promotion = after.substr(eq, 1);
            s.Fixed.append(PieceLetters(becomes));
            after.remove_prefix(eq + 1);
        }
    }
    s.Fixed.append(after);
    return s.Any() ? s : Slips{};
}

void SlipNotes(const Slips& s, Reporter& rep, int line, std::size_t column) {
    const Quoted fixed{s.Fixed};
    if (!s.Number.empty())
        rep.Note(line, column) << "номер хода " << Quoted{s.Number}
                               << " программа не читает: номер хода — это номер строки; пишите "
                               << fixed << '\n';
    if (!s.Latin.empty()) {
        const std::string_view russian = PieceLetters(s.LatinKind);
        rep.Note(line, column) << Quoted{s.Latin}
                               << (s.Latin.size() > 1 ? " — латинские буквы" : " — латинская буква")
                               << ": " << kKindName[s.LatinKind] << " обозначается "
                               << (russian.size() > 1 ? "русскими буквами " : "русской буквой ")
                               << Quoted{russian} << ", пишите " << fixed << '\n';
    }
    if (!s.Capture.empty())
        rep.Note(line, column) << "взятие записано знаком " << Quoted{s.Capture}
                               << ", а в записи взятие пишется дефисом, как обычный ход: " << fixed
                               << '\n';
    if (s.Hash)
        rep.Note(line, column) << "знак \"#\" программа не знает: мат отмечается буквой \"x\", "
                                  "пишите "
                               << fixed << '\n';
    if (!s.Promotion.empty())
        rep.Note(line, column) << "латинскую букву фигуры " << Quoted{s.Promotion}
                               << " после хода пешки программа не читает; фигуру, в которую "
                                  "превращается пешка, пишите русской буквой: "
                               << fixed << '\n';
}

} // namespace checkrecord
