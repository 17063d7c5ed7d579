#include "PgnHarness.h"

#include "Chess.h"
#include "Cp1251.h"
#include "Failure.h"
#include "Pgn.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcheck {

using detail::Fail;
using detail::lastFailure;
using namespace chess;

namespace {

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (cp1251::NextUtf8(s, i) == cp1251::kBadUtf8) return false;
    return true;
}

// Where each line of the file starts, with the reader's line ends (LF, CR LF, a lone CR)
// and its byte-order mark, which is no column.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {
        starts_.push_back(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (text[i] == '\n' || text[i] == '\r') starts_.push_back(i + 1);
        }
    }
    // Whether a text stands at a line and column (characters, a UTF-8 sequence once).
    bool Holds(int line, int column, std::string_view what) const {
        if (line < 1 || static_cast<std::size_t>(line) > starts_.size() || column < 1) return false;
        int col = 1;
        for (std::size_t p = starts_[static_cast<std::size_t>(line) - 1]; p <= text_.size(); ++p) {
            if (p > starts_[static_cast<std::size_t>(line) - 1] &&
                (static_cast<unsigned char>(text_[p - 1]) & 0xC0) != 0x80)
                ++col;
            if (col > column) return false;
            if (col == column && text_.substr(p).starts_with(what)) return true;
        }
        return false;
    }

private:
    std::string_view text_;
    std::vector<std::size_t> starts_;
};

// A position the rules hand out must read back from its FEN as itself.
bool Sane(const rules::Position& p) {
    rules::Position again;
    if (!again.FromFen(p.Fen())) return Fail("a position's FEN is refused by FromFen");
    if (!(again == p)) return Fail("a position's FEN reads back as another position");
    return true;
}

// What a resolved move says agrees with the board it was played on.
bool MoveAgrees(const rules::Position& before, const rules::Move& m) {
    const int code = before.PieceAt(m.From);
    if (code * before.Side() != m.Piece) return Fail("a move's piece is not on its square");
    const bool capture = before.PieceAt(m.To) != 0 || m.EnPassant;
    if (capture != m.Capture) return Fail("a move's capture flag disagrees with the board");
    if (m.Castling && (m.Piece != rules::King || std::abs(m.To.File - m.From.File) != 2))
        return Fail("a castling is no king's move of two files");
    if (m.Promotion && (m.Piece != rules::Pawn || (m.To.Rank != 1 && m.To.Rank != 8)))
        return Fail("a promotion is no pawn's move to the last rank");
    // The SAN written for it reads back as the same move.
    const rules::SanResult r = rules::ResolveSan(before, rules::ToSan(before, m));
    if (!r.Ok || !(r.M == m)) return Fail("a move's SAN does not read back as the move");
    return true;
}

// A FEN of the input: if read, its moves and perft agree with each other.
bool CheckFen(std::string_view fen) {
    rules::Position p;
    if (!p.FromFen(fen)) return true;
    if (!Sane(p)) return false;
    uint64_t leaves = 0;
    for (const rules::Move& m : p.LegalMoves()) {
        rules::Position next = p;
        if (!MoveAgrees(p, m)) return false;
        if (!next.Make(m)) return Fail("a listed legal move is refused by Make");
        if (!Sane(next)) return false;
        leaves += rules::Perft(next, 1);
    }
    if (leaves != rules::Perft(p, 2)) return Fail("perft counted in bulk disagrees with playing");
    if ((p.Checkmate() || p.Stalemate()) != p.LegalMoves().empty())
        return Fail("no legal move but neither mate nor stalemate");
    return true;
}

bool CheckGames(std::string_view text) {
    pgn::Error indexError;
    const std::vector<pgn::GameEntry> games = pgn::IndexGames(text, &indexError);
    if (indexError.Reason != pgn::Ok && indexError.Reason != pgn::Binary)
        return Fail("the index failed for a reason other than binary data");
    const Lines lines(text);
    if (indexError.Reason == pgn::Binary &&
        (indexError.Game != static_cast<int>(games.size()) + 1 || indexError.Line < 1 ||
         indexError.Column < 1))
        return Fail("the index's binary error names no game, line or column");
    uint64_t end = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const pgn::GameEntry& e = games[i];
        if (e.Offset < end || e.Offset > text.size() || e.Size > text.size() - e.Offset)
            return Fail("a game's bytes overlap the one before or leave the file");
        end = e.Offset + e.Size;
        if (!lines.Holds(e.Line, e.Column, text.substr(e.Offset, 1)))
            return Fail("a game's line and column are not where its first byte is");
        if (e.Moves < 0) return Fail("a game counts fewer than no moves");
        for (const std::string* s : {&e.White, &e.Black, &e.Result, &e.Date, &e.Event})
            if (!ValidUtf8(*s)) return Fail("a tag value of the index is not UTF-8");

        pgn::Game g;
        pgn::Error err;
        const bool ok = pgn::ReadGame(text, e, static_cast<int>(i) + 1, g, err);
        for (const auto& [name, value] : g.Tags)
            if (!ValidUtf8(value)) return Fail("a tag value of a game is not UTF-8");
        if (e.SetUp && ok) return Fail("a game with a set-up position was read");
        if (!ok) {
            if (err.Reason < pgn::Binary || err.Reason > pgn::PromotionMissing ||
                err.Reason == pgn::NoSuchGame)
                return Fail("a game was refused for no reason it may have");
            if (err.Game != static_cast<int>(i) + 1 || err.Text.empty())
                return Fail("a refusal names another game or says nothing");
            if (!err.Token.empty() && !lines.Holds(err.Line, err.Column, err.Token))
                return Fail("a refusal's line and column are not where its word is");
            if (err.Token.empty() && err.Line < e.Line)
                return Fail("a refusal lies before its game");
            continue;
        }
        if (static_cast<int>(g.Moves.size()) != e.Moves)
            return Fail("the index counted another number of moves than the game has");
        rules::Position p = rules::Position::Initial();
        int line = e.Line;
        for (const pgn::PlayedMove& m : g.Moves) {
            if (m.Line < line) return Fail("a move stands on a line before the one before it");
            line = m.Line;
            if (!lines.Holds(m.Line, m.Column, m.San))
                return Fail("a move's line and column are not where its text is");
            if (!MoveAgrees(p, m.M)) return false;
            if (!p.Make(m.M)) return Fail("a played move is refused by Make");
            if (m.Check != p.InCheck() || m.Mate != p.Checkmate() || m.Stalemate != p.Stalemate())
                return Fail("a move's check, mate or stalemate mark is wrong");
        }
        if (!(p == g.Final)) return Fail("replaying the moves gives another final position");
        if (!Sane(p)) return false;
        if (!g.Result.empty() && g.Result != "*" && g.Result != "1-0" && g.Result != "0-1" &&
            g.Result != "1/2-1/2")
            return Fail("a game's result is no termination marker");
    }
    return true;
}

// The input's words as half-moves of a short-notation record, from the initial position.
bool CheckShortNotation(std::string_view text) {
    rules::Position p = rules::Position::Initial();
    int words = 0;
    for (std::size_t i = 0; i < text.size() && words < 300;) {
        auto separator = [&](char c) { return c == ' ' || c == ';' || c == '\n' || c == '\r'; };
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        if (i == start) break;
        const std::string_view word = text.substr(start, std::min<std::size_t>(i - start, 64));
        ++words;
        for (const bool russian : {false, true}) {
            const rules::SanResult r = rules::ResolveSan(p, word, russian);
            if (r.Ok != r.Text.empty())
                return Fail("a move text's verdict and its reason disagree");
            if (r.Reason < rules::SanOk || r.Reason > rules::SanPromotionMissing)
                return Fail("a move text was refused for no known reason");
            rules::Position played = p;
            const rules::SanResult again = rules::PlaySan(played, word, russian);
            if (again.Ok != r.Ok || again.Reason != r.Reason || !(again.M == r.M))
                return Fail("PlaySan and ResolveSan disagree");
            if (!r.Ok) {
                if (!(played == p)) return Fail("a refused move text changed the position");
                continue;
            }
            if (!MoveAgrees(p, r.M)) return false;
            rules::Position expected = p;
            if (!expected.Make(r.M) || !(expected == played))
                return Fail("PlaySan played another move than the one it found");
            if (!Sane(played)) return false;
            if (russian) p = played;
        }
    }
    return true;
}

} // namespace

bool CheckPgn(const uint8_t* data, std::size_t size) {
    lastFailure = "";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!CheckGames(text)) return false;
    // The first line as a FEN, and the FEN tags' values.
    if (!CheckFen(text.substr(0, std::min(text.find('\n'), std::size_t{200})))) return false;
    for (std::size_t at = text.find("[FEN \""); at != std::string_view::npos;
         at = text.find("[FEN \"", at + 1)) {
        const std::size_t begin = at + 6, end = text.find('"', begin);
        if (end == std::string_view::npos) break;
        if (!CheckFen(text.substr(begin, std::min<std::size_t>(end - begin, 200)))) return false;
    }
    return CheckShortNotation(text.substr(0, 4096));
}

const char* LastPgnFailure() { return lastFailure; }

} // namespace fuzzcheck
