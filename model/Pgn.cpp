#include "Pgn.h"

#include "Cp1251.h"

#include <algorithm>
#include <array>
#include <optional>

namespace chess::pgn {

namespace {

// ---- bytes ----

enum Class : uint8_t {
    Other, // a byte PGN does not use outside comments and strings
    Space, // blank, tab, form feed, vertical tab, and byte 26 (an old end-of-file mark)
    Lf,
    Cr,
    Sym,     // letters, digits, _ + # = : - / and every byte beyond ASCII
    Control, // a control byte that makes the file binary
    LBrace,
    Semicolon,
    Percent,
    LBracket,
    RBracket,
    Quote,
    LParen,
    RParen,
    Dot,
    Star,
    Dollar,
    Suffix, // ! ?
};

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> c{};
    for (int i = 0; i < 32; ++i) c[i] = Control;
    c[127] = Control;
    for (const char s : {' ', '\t', '\v', '\f', '\x1A'}) c[static_cast<unsigned char>(s)] = Space;
    c['\n'] = Lf;
    c['\r'] = Cr;
    for (int i = '0'; i <= '9'; ++i) c[i] = Sym;
    for (int i = 'a'; i <= 'z'; ++i) c[i] = Sym;
    for (int i = 'A'; i <= 'Z'; ++i) c[i] = Sym;
    for (const int s : {'_', '+', '#', '=', ':', '-', '/'}) c[s] = Sym;
    for (int i = 128; i < 256; ++i) c[i] = Sym;
    constexpr std::pair<char, Class> single[] = {
        {'{', LBrace}, {';', Semicolon}, {'%', Percent}, {'[', LBracket}, {']', RBracket},
        {'"', Quote},  {'(', LParen},    {')', RParen},  {'.', Dot},      {'*', Star},
        {'$', Dollar}, {'!', Suffix},    {'?', Suffix}};
    for (const auto& [ch, cls] : single) c[static_cast<unsigned char>(ch)] = cls;
    return c;
}
constexpr auto kClass = MakeClasses();

// Bytes that end a run inside a comment, a line comment and a string.
constexpr std::array<bool, 256> MakeStops(std::string_view extra) {
    std::array<bool, 256> s{};
    for (int i = 0; i < 256; ++i) s[i] = kClass[i] == Control || kClass[i] == Lf || kClass[i] == Cr;
    for (const char e : extra) s[static_cast<unsigned char>(e)] = true;
    return s;
}
constexpr auto kCommentStop = MakeStops("}");
constexpr auto kLineStop = MakeStops("");
constexpr auto kStringStop = MakeStops("\"\\");

unsigned char U(char c) { return static_cast<unsigned char>(c); }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Characters in a run of bytes: every byte but a UTF-8 continuation byte counts.
int Characters(const char* from, const char* to) {
    int n = 0;
    for (; from < to; ++from) n += (U(*from) & 0xC0) != 0x80;
    return n;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// ---- tokens ----

enum class Tok : uint8_t {
    End,
    TagOpen,
    TagClose,
    String, // quotes included; Value() is the text between them, escapes not yet undone
    Symbol,
    Period,
    Star,
    Nag,
    Suffix,
    Open,
    Close,
    Bad,             // one byte PGN does not use
    Binary,          // a control byte
    UnclosedComment, // Line and Column given: where the "{" stands
    UnclosedString,  // Line and Column given: where the opening quote stands
};

struct Token {
    Tok Kind = Tok::End;
    const char* Begin = nullptr;
    const char* End = nullptr;
    int Line = 0, Column = 0; // given only for the kinds that say so; else ask the lexer
    std::string_view Text() const { return {Begin, static_cast<std::size_t>(End - Begin)}; }
    // A String's text between its quotes.
    std::string_view Value() const { return Text().substr(1, Text().size() - 2); }
};

// Splits PGN text into tokens, skipping white space, comments and escape lines; it keeps
// the line, and the column of a token on the current line, without looking back.
class Lexer {
public:
    // column: of the first byte; a start inside a line (column > 1) takes no "%" escape there.
    Lexer(const char* begin, const char* end, int line, int column)
        : p_(begin), end_(end), line_(line), lineStart_(column == 1 ? begin : nullptr),
          colPos_(begin), colVal_(column) {}

    int Line() const { return line_; }
    // The column of a byte of the current line at or after the last one asked about.
    int Column(const char* pos) {
        colVal_ += Characters(colPos_, pos);
        colPos_ = pos;
        return colVal_;
    }

    Token Next() {
        for (;;) {
            if (p_ == end_) return Make(Tok::End, p_);
            const char* at = p_;
            switch (kClass[U(*p_)]) {
            case Space: ++p_; continue;
            case Lf:
            case Cr: NewLine(); continue;
            case Semicolon: SkipLine(); continue;
            case Percent:
                if (at != lineStart_) return Single(Tok::Bad);
                SkipLine();
                continue;
            case LBrace: {
                // Where the comment starts, for the rare one not closed.
                const int line = line_, colVal = colVal_;
                const char* colPos = colPos_;
                for (++p_;;) {
                    while (p_ != end_ && !kCommentStop[U(*p_)]) ++p_;
                    if (p_ == end_) {
                        Token t = Make(Tok::UnclosedComment, at);
                        t.Line = line;
                        t.Column = colVal + Characters(colPos, at);
                        return t;
                    }
                    if (*p_ == '}') break;
                    if (kClass[U(*p_)] == Control) return Single(Tok::Binary);
                    NewLine();
                }
                ++p_;
                continue;
            }
            case Control: return Single(Tok::Binary);
            case LBracket: return Single(Tok::TagOpen);
            case RBracket: return Single(Tok::TagClose);
            case LParen: return Single(Tok::Open);
            case RParen: return Single(Tok::Close);
            case Dot: return Single(Tok::Period);
            case Star: return Single(Tok::Star);
            case Sym:
                while (p_ != end_ && kClass[U(*p_)] == Sym) ++p_;
                return Make(Tok::Symbol, at);
            case Suffix:
                while (p_ != end_ && kClass[U(*p_)] == Suffix) ++p_;
                return Make(Tok::Suffix, at);
            case Dollar: {
                ++p_;
                const char* digits = p_;
                while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
                return Make(p_ == digits ? Tok::Bad : Tok::Nag, at);
            }
            case Quote: {
                for (++p_;;) {
                    while (p_ != end_ && !kStringStop[U(*p_)]) ++p_;
                    if (p_ == end_ || kClass[U(*p_)] == Lf || kClass[U(*p_)] == Cr) {
                        Token t = Make(Tok::UnclosedString, at);
                        t.Line = line_; // the line end is not consumed
                        t.Column = Column(at);
                        return t;
                    }
                    if (kClass[U(*p_)] == Control) return Single(Tok::Binary);
                    if (*p_ == '"') break;
                    // A backslash: the byte after it belongs to the string, unless it ends the
                    // line.
                    if (++p_ != end_ && !kLineStop[U(*p_)]) ++p_;
                }
                ++p_;
                return Make(Tok::String, at);
            }
            default: return Single(Tok::Bad);
            }
        }
    }

    // The index's fast way through the main line: white space, periods, NAGs, "!" and "?",
    // move numbers and words, counting the words as moves. Stops before anything else
    // (results among it), which Next then reads; lastEnd is moved past what it consumed.
    void SkipMoves(int& moves, const char*& lastEnd) {
        while (p_ != end_) {
            const auto c = U(*p_);
            const uint8_t k = kClass[c];
            if (k == Sym) {
                const char* at = p_;
                if (IsDigit(c)) {
                    while (++p_ != end_ && IsDigit(U(*p_))) {}
                    if (p_ != end_ && kClass[U(*p_)] == Sym) { // a result or "0-0": not here
                        p_ = at;
                        return;
                    }
                } else {
                    while (++p_ != end_ && kClass[U(*p_)] == Sym) {}
                    ++moves;
                }
                lastEnd = p_;
            } else if (k == Space) {
                ++p_;
            } else if (k == Dot || k == Suffix) {
                lastEnd = ++p_;
            } else if (k == Lf || k == Cr) {
                NewLine();
            } else if (k == Dollar && p_ + 1 != end_ && IsDigit(U(p_[1]))) {
                while (++p_ != end_ && IsDigit(U(*p_))) {}
                lastEnd = p_;
            } else {
                return;
            }
        }
    }

    // A tag pair written plainly on its line, [Name "value"], read in one go after its "[";
    // false, nothing consumed, for anything else (escapes among it), which Next then reads.
    bool QuickTag(std::string_view& name, std::string_view& value, const char*& end) {
        const char* q = p_;
        auto blanks = [&] {
            while (q != end_ && (*q == ' ' || *q == '\t')) ++q;
        };
        blanks();
        const char* n = q;
        while (q != end_ && kClass[U(*q)] == Sym) ++q;
        const char* nameEnd = q;
        blanks();
        if (n == nameEnd || q == end_ || *q != '"') return false;
        const char* v = ++q;
        while (q != end_ && !kStringStop[U(*q)]) ++q;
        if (q == end_ || *q != '"') return false;
        const char* valueEnd = q++;
        blanks();
        if (q == end_ || *q != ']') return false;
        name = {n, static_cast<std::size_t>(nameEnd - n)};
        value = {v, static_cast<std::size_t>(valueEnd - v)};
        end = p_ = q + 1;
        return true;
    }

private:
    Token Make(Tok kind, const char* begin) {
        Token t;
        t.Kind = kind;
        t.Begin = begin;
        t.End = p_;
        return t;
    }
    Token Single(Tok kind) {
        ++p_;
        Token t = Make(kind, p_ - 1);
        return t;
    }
    // At a line end (LF, CR LF or a lone CR): steps over it.
    void NewLine() {
        if (*p_++ == '\r' && p_ != end_ && *p_ == '\n') ++p_;
        ++line_;
        lineStart_ = colPos_ = p_;
        colVal_ = 1;
    }
    void SkipLine() {
        while (p_ != end_ && !kLineStop[U(*p_)]) ++p_;
    }

    const char* p_;
    const char* end_;
    int line_;
    const char* lineStart_;
    const char* colPos_;
    int colVal_;
};

// ---- words ----

// The tags the index looks at; the first seven, the standard roster, every game has once.
enum TagName { Event, Site, Date, Round, White, Black, Result, Fen, SetUp, OtherTag };
constexpr unsigned kRoster = (1u << (Result + 1)) - 1;

TagName NameOf(std::string_view n) {
    // One comparison at most: told apart by length and first letter.
    auto is = [&](std::string_view name, TagName t) { return n == name ? t : OtherTag; };
    switch (n.size()) {
    case 3: return is("FEN", Fen);
    case 4: return n[0] == 'D' ? is("Date", Date) : is("Site", Site);
    case 5:
        switch (n[0]) {
        case 'E': return is("Event", Event);
        case 'R': return is("Round", Round);
        case 'W': return is("White", White);
        case 'B': return is("Black", Black);
        case 'S': return is("SetUp", SetUp);
        default: return OtherTag;
        }
    case 6: return is("Result", Result);
    default: return OtherTag;
    }
}

bool IsResult(std::string_view s) { return s == "1-0" || s == "0-1" || s == "1/2-1/2"; }

bool IsMoveNumber(std::string_view s) {
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A tag value as UTF-8: the escapes undone, and bytes that are no valid UTF-8 read as
// Windows-1251.
std::string TagValue(std::string_view raw) {
    bool plain = true; // ASCII without escapes, as nearly every value is
    for (const char c : raw) plain &= c != '\\' && U(c) < 0x80;
    if (plain) return std::string(raw);
    std::string s;
    s.reserve(raw.size());
    bool ascii = true;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '\\' || raw[i + 1] == '"'))
            c = raw[++i];
        ascii &= U(c) < 0x80;
        s += c;
    }
    if (ascii) return s;
    for (std::size_t i = 0; i < s.size();)
        if (cp1251::NextUtf8(s, i) == cp1251::kBadUtf8) return cp1251::ToUtf8(s);
    return s;
}

// One tag pair after its "[": name, value and "]". On a fault the rest of the pair's line is
// skipped, so that the next line is read afresh; Line, Column and FaultText then say where
// it broke (at the "[" for a pair that goes on to another line or to the end).
struct TagPair {
    std::string_view Name, Value; // the value raw, as the String token has it
    bool Fault = false;
    int Line = 0, Column = 0;
    std::string_view FaultText;
    const char* End = nullptr; // after the last token of the pair
    std::optional<Token> Next; // a token read past the pair, for the caller
};

// openColumn: the column of the "[" (for the report only).
TagPair ReadTagPair(Lexer& lx, const Token& open, int openColumn) {
    TagPair r;
    if (lx.QuickTag(r.Name, r.Value, r.End)) return r;
    const int line = lx.Line();
    r.End = open.End;
    Token t = lx.Next();
    if (t.Kind == Tok::Symbol) {
        r.Name = t.Text();
        r.End = t.End;
        t = lx.Next();
        if (t.Kind == Tok::String) {
            r.Value = t.Value();
            r.End = t.End;
            t = lx.Next();
            if (t.Kind == Tok::TagClose) {
                r.End = t.End;
                return r;
            }
        }
    }
    r.Fault = true;
    const bool sameLine = lx.Line() == line && t.Kind != Tok::End && t.Kind != Tok::Binary &&
                          t.Kind != Tok::UnclosedComment;
    if (!sameLine) {
        r.Line = line;
        r.Column = openColumn;
        r.FaultText = "[";
        r.Next = t;
        return r;
    }
    r.Line = t.Line ? t.Line : lx.Line();
    r.Column = t.Column ? t.Column : lx.Column(t.Begin);
    r.FaultText = t.Text();
    for (;;) {
        r.End = t.End;
        if (t.Kind == Tok::TagClose) return r;
        t = lx.Next();
        if (t.Kind == Tok::End || t.Kind == Tok::Binary || t.Kind == Tok::UnclosedComment ||
            lx.Line() != line) {
            r.Next = t;
            return r;
        }
    }
}

bool StartsFromInitial(std::string_view fenValue) {
    rules::Position p;
    return p.FromFen(TagValue(fenValue)) && p == rules::Position::Initial();
}

// The SAN reason of a move's refusal, and back: the two lists keep the same order.
static_assert(PromotionMissing - NotAMove == rules::SanPromotionMissing - rules::SanBadSyntax);
int SanReason(int reason) { return reason - NotAMove + rules::SanBadSyntax; }
int FromSanReason(int san) { return san - rules::SanBadSyntax + NotAMove; }

std::string Shown(std::string_view token) { return std::string(token.substr(0, 40)); }

} // namespace

std::string_view ReasonText(int reason) {
    switch (reason) {
    case Ok: return "";
    case TooLarge: return "file too large";
    case Binary: return "binary data, not a PGN text";
    case NoSuchGame: return "no such game in the file";
    case SetUpPosition: return "the game starts from a set-up position (FEN), not the initial one";
    case Variant: return "the game is not standard chess";
    case BadTag: return "malformed tag pair";
    case BadToken: return "character not allowed here";
    case UnclosedComment: return "comment not closed";
    case UnclosedVariation: return "variation not closed";
    case StrayParenthesis: return "\")\" without \"(\"";
    case NotAMove:
    case NoSuchMove:
    case AmbiguousMove:
    case IllegalMove:
    case PromotionMissing: return rules::SanReasonText(SanReason(reason));
    default: return "unknown reason";
    }
}

std::string_view ReasonTextRu(int reason) {
    switch (reason) {
    case Ok: return "";
    case TooLarge: return "файл слишком велик";
    case Binary: return "двоичные данные, а не текст PGN";
    case NoSuchGame: return "такой партии в файле нет";
    case SetUpPosition: return "партия начинается с заданной позиции (FEN), а не с начальной";
    case Variant: return "партия не по правилам обычных шахмат";
    case BadTag: return "неверный тег";
    case BadToken: return "недопустимый здесь символ";
    case UnclosedComment: return "комментарий не закрыт";
    case UnclosedVariation: return "вариант не закрыт";
    case StrayParenthesis: return "\")\" без \"(\"";
    case NotAMove:
    case NoSuchMove:
    case AmbiguousMove:
    case IllegalMove:
    case PromotionMissing: return rules::SanReasonTextRu(SanReason(reason));
    default: return "неизвестная причина";
    }
}

std::vector<GameEntry> IndexGames(std::string_view file, Error* error) {
    return IndexGames(file, 0, 1, 1, error);
}

std::vector<GameEntry> IndexGames(std::string_view file, uint64_t from, int line, int column,
                                  Error* error) {
    if (error) *error = {};
    std::vector<GameEntry> games;
    if (file.size() > kMaxPgnBytes) {
        if (error) {
            error->Reason = TooLarge;
            error->Text = std::string(ReasonText(TooLarge));
        }
        return games;
    }
    // Room for games of half a kilobyte, most files' average or more: regrowing the list of
    // a large file would move it several times.
    from = std::min<uint64_t>(from, file.size());
    games.reserve((file.size() - from) / 512);
    const char* base = file.data();
    const std::size_t skip = from == 0 && file.starts_with(kBom) ? 3 : 0;
    Lexer lx(base + from + skip, base + file.size(), std::max(line, 1), std::max(column, 1));

    enum { Between, Tags, Moves } state = Between;
    GameEntry cur;
    int depth = 0;
    const char* lastEnd = nullptr;
    bool fenSeen = false, fenInitial = false, setUp = false;
    unsigned roster = 0; // which of the seven standard tags the game has had
    auto open = [&](const Token& t, int line, int column) {
        cur = GameEntry{};
        cur.Offset = static_cast<uint64_t>(t.Begin - base);
        cur.Line = line;
        cur.Column = column;
        depth = 0;
        fenSeen = fenInitial = setUp = false;
        roster = 0;
        state = Tags;
    };
    auto openHere = [&](const Token& t) {
        if (state == Between)
            open(t, t.Line ? t.Line : lx.Line(), t.Line ? t.Column : lx.Column(t.Begin));
        state = Moves;
    };
    auto close = [&] {
        cur.Size = static_cast<uint64_t>(lastEnd - base) - cur.Offset;
        cur.SetUp = fenSeen ? !fenInitial : setUp;
        games.push_back(std::move(cur));
        state = Between;
    };

    std::optional<Token> pending;
    for (;;) {
        if (state == Moves && !depth && !pending) lx.SkipMoves(cur.Moves, lastEnd);
        const Token t = pending ? *pending : lx.Next();
        pending.reset();
        switch (t.Kind) {
        case Tok::End:
            if (state != Between) close();
            return games;
        case Tok::Binary:
            if (error) {
                error->Game = static_cast<int>(games.size()) + 1;
                error->Line = lx.Line();
                error->Column = lx.Column(t.Begin);
                error->Reason = Binary;
                error->Text = std::string(ReasonText(Binary));
            }
            return games;
        case Tok::UnclosedComment: // runs to the end: the game it is in says so when read
            openHere(t);
            lastEnd = t.End;
            close();
            return games;
        case Tok::TagOpen: {
            // Tags after moves, or a standard tag the game has already, start the next game:
            // the one before had no result, or no moves and no result.
            const int line = lx.Line(), column = lx.Column(t.Begin);
            const char* before = lastEnd;
            if (state == Moves) close();
            if (state == Between) open(t, line, column);
            const TagPair tag = ReadTagPair(lx, t, column);
            lastEnd = tag.End;
            pending = tag.Next;
            if (tag.Fault) break;
            const TagName name = NameOf(tag.Name);
            if (const unsigned bit = (1u << name) & kRoster) {
                if (roster & bit) {
                    lastEnd = before;
                    close();
                    open(t, line, column);
                    lastEnd = tag.End;
                }
                roster |= bit;
            }
            switch (name) {
            case White: cur.White = TagValue(tag.Value); break;
            case Black: cur.Black = TagValue(tag.Value); break;
            case Result: cur.Result = TagValue(tag.Value); break;
            case Date: cur.Date = TagValue(tag.Value); break;
            case Event: cur.Event = TagValue(tag.Value); break;
            case Fen:
                fenSeen = true;
                fenInitial = StartsFromInitial(tag.Value);
                break;
            case SetUp: setUp = tag.Value == "1"; break;
            default: break;
            }
            break;
        }
        case Tok::Symbol: {
            openHere(t);
            lastEnd = t.End;
            if (depth) break;
            const std::string_view s = t.Text();
            if (IsResult(s)) close();
            else if (!IsMoveNumber(s)) ++cur.Moves; // as ReadGame resolves every other word
            break;
        }
        case Tok::Star:
            openHere(t);
            lastEnd = t.End;
            if (!depth) close();
            break;
        case Tok::Open:
        case Tok::Close:
        case Tok::Period:
        case Tok::Nag:
        case Tok::Suffix:
        case Tok::TagClose:
        case Tok::String:
        case Tok::Bad:
        case Tok::UnclosedString:
            openHere(t);
            lastEnd = t.End;
            if (t.Kind == Tok::Open) ++depth;
            if (t.Kind == Tok::Close && depth) --depth;
            break;
        }
    }
}

bool ReadGame(std::string_view file, const GameEntry& entry, int gameNumber, Game& game,
              Error& error) {
    game = Game{};
    error = Error{};
    error.Game = gameNumber;
    auto fail = [&](int reason, int line, int column, std::string_view token) {
        error.Line = line;
        error.Column = column;
        error.Reason = reason;
        error.Token = Shown(token);
        error.Text = token.empty() ? std::string(ReasonText(reason))
                                   : error.Token + ": " + std::string(ReasonText(reason));
        return false;
    };
    if (file.size() > kMaxPgnBytes) return fail(TooLarge, 0, 0, {});
    if (entry.Offset > file.size() || entry.Size > file.size() - entry.Offset || entry.Line < 1 ||
        entry.Column < 1)
        return fail(NoSuchGame, 0, 0, {});
    const char* begin = file.data() + entry.Offset;
    const char* end = begin + entry.Size;
    if (entry.Offset == 0 && file.starts_with(kBom)) begin += std::min<std::size_t>(3, entry.Size);
    Lexer lx(begin, end, entry.Line, entry.Column);

    bool inMoves = false, ended = false;
    int depth = 0, openLine = 0, openColumn = 0;
    // Where the tags that refuse the game stand (line 0: no such tag).
    struct Place {
        int Line = 0, Column = 0;
    } fen, setUp, variant;
    bool fenInitial = false;
    auto refusal = [&]() -> std::optional<std::pair<int, Place>> {
        if (fen.Line && !fenInitial) return std::pair{int{SetUpPosition}, fen};
        if (setUp.Line && !fen.Line) return std::pair{int{SetUpPosition}, setUp};
        if (variant.Line) return std::pair{int{Variant}, variant};
        return std::nullopt;
    };
    rules::Position& pos = game.Final;
    // The index's count, bounded by what the game's bytes can hold.
    game.Moves.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max(0, entry.Moves)),
                                             static_cast<std::size_t>(entry.Size / 2)));
    std::optional<Token> pending;
    for (;;) {
        const Token t = pending ? *pending : lx.Next();
        pending.reset();
        // Variations are skipped, so what would be a fault there is not looked at.
        if (depth && (t.Kind == Tok::Bad || t.Kind == Tok::String || t.Kind == Tok::TagClose ||
                      t.Kind == Tok::UnclosedString))
            continue;
        auto here = [&](int reason) {
            if (t.Line) return fail(reason, t.Line, t.Column, t.Text());
            return fail(reason, lx.Line(), lx.Column(t.Begin), t.Text());
        };
        switch (t.Kind) {
        case Tok::End:
            if (depth) return fail(UnclosedVariation, openLine, openColumn, "(");
            if (const auto r = refusal(); r && !inMoves)
                return fail(r->first, r->second.Line, r->second.Column, {});
            return true;
        case Tok::Binary: return here(Binary);
        case Tok::UnclosedComment: return fail(UnclosedComment, t.Line, t.Column, "{");
        case Tok::TagOpen: {
            if (inMoves) return here(BadToken);
            const Place at{lx.Line(), lx.Column(t.Begin)};
            const TagPair tag = ReadTagPair(lx, t, at.Column);
            pending = tag.Next;
            if (tag.Fault) {
                if (pending &&
                    (pending->Kind == Tok::Binary || pending->Kind == Tok::UnclosedComment))
                    continue; // said as what it is
                return fail(BadTag, tag.Line, tag.Column, tag.FaultText);
            }
            std::string value = TagValue(tag.Value);
            if (tag.Name == "FEN") {
                fen = at;
                fenInitial = StartsFromInitial(tag.Value);
            } else if (tag.Name == "SetUp" && value == "1") {
                setUp = at;
            } else if (tag.Name == "Variant" && !value.empty() && value != "Standard" &&
                       value != "standard" && value != "Chess") {
                variant = at;
            }
            game.Tags.emplace_back(std::string(tag.Name), std::move(value));
            continue;
        }
        case Tok::TagClose:
        case Tok::String:
        case Tok::UnclosedString:
        case Tok::Bad: return here(BadToken);
        default: break;
        }

        // The moves.
        if (!inMoves) {
            inMoves = true;
            if (const auto r = refusal())
                return fail(r->first, r->second.Line, r->second.Column, {});
        }
        switch (t.Kind) {
        case Tok::Open:
            if (!depth++) {
                openLine = lx.Line();
                openColumn = lx.Column(t.Begin);
            }
            continue;
        case Tok::Close:
            if (!depth) return here(StrayParenthesis);
            --depth;
            continue;
        case Tok::Period:
        case Tok::Nag:
        case Tok::Suffix: continue;
        default: break;
        }
        if (depth) continue;
        const std::string_view s = t.Text();
        if (ended) return here(BadToken);
        if (t.Kind == Tok::Star || IsResult(s)) {
            game.Result = std::string(s);
            ended = true;
            continue;
        }
        if (IsMoveNumber(s)) continue;
        const rules::SanResult r = rules::PlaySan(pos, s);
        if (!r.Ok) {
            const int reason = FromSanReason(r.Reason);
            const bool ok = here(reason);
            if (reason == AmbiguousMove) error.Text = r.Text; // names the candidates
            return ok;
        }
        PlayedMove m;
        m.M = r.M;
        m.Line = lx.Line();
        m.Column = lx.Column(t.Begin);
        m.San = std::string(s);
        m.Check = pos.InCheck();
        m.Mate = m.Check && pos.Checkmate();
        m.Stalemate = !m.Check && pos.Stalemate();
        game.Moves.push_back(std::move(m));
    }
}

std::string FirstMoveText(std::string_view file, const GameEntry& entry) {
    if (entry.Offset > file.size() || entry.Size > file.size() - entry.Offset || entry.Line < 1 ||
        entry.Column < 1)
        return {};
    const char* begin = file.data() + entry.Offset;
    const char* end = begin + entry.Size;
    if (entry.Offset == 0 && file.starts_with(kBom)) begin += std::min<std::size_t>(3, entry.Size);
    Lexer lx(begin, end, entry.Line, entry.Column);
    int depth = 0;
    std::optional<Token> pending;
    for (;;) {
        const Token t = pending ? *pending : lx.Next();
        pending.reset();
        switch (t.Kind) {
        case Tok::End:
        case Tok::Binary:
        case Tok::UnclosedComment: return {};
        case Tok::TagOpen:
            if (!depth) pending = ReadTagPair(lx, t, lx.Column(t.Begin)).Next;
            continue;
        case Tok::Open: ++depth; continue;
        case Tok::Close: depth -= depth > 0; continue;
        case Tok::Symbol: {
            const std::string_view s = t.Text();
            if (depth || IsMoveNumber(s)) continue;
            return IsResult(s) ? std::string() : Shown(s);
        }
        case Tok::Star: return {};
        default: continue;
        }
    }
}

} // namespace chess::pgn
