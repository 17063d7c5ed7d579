#pragma once
// Long game records for the benchmarks: pseudo-random half-moves that the
// program's rules replay to the end (each names the piece that stands on its
// source square), so the checker's replay runs over the whole record too.
#include "Cp1251.h"
#include "Record.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace benchrec {

// One half-move text: piece letter, squares, now and then a check mark or castling.
inline std::string HalfMove(chess::TGameState& g, int side, std::mt19937& rng) {
    using namespace chess;
    const TCastlingSquares home = CastlingSquares(false, side);
    if (g.Field[home.KingFile][home.Rank] == King * side && rng() % 20 == 0) {
        for (bool isLong : {false, true}) {
            const TCastlingSquares c = CastlingSquares(isLong, side);
            if (g.Field[c.RookFile][c.Rank] == Rook * side) {
                // The program exchanges king and rook.
                g.Field[c.KingFile][c.Rank] = Rook * side;
                g.Field[c.RookFile][c.Rank] = King * side;
                return std::string(isLong ? kLongCastlingText : kShortCastlingText);
            }
        }
    }
    for (;;) {
        const int ff = 1 + static_cast<int>(rng() % 8), fr = 1 + static_cast<int>(rng() % 8);
        const int tf = 1 + static_cast<int>(rng() % 8), tr = 1 + static_cast<int>(rng() % 8);
        const int32_t code = g.Field[ff][fr];
        if (code * side <= 0 || g.Field[tf][tr] != 0) continue;
        g.Field[tf][tr] = code;
        g.Field[ff][fr] = 0;
        std::string t = MoveText(code * side, TTurn{ff, fr, tf, tr});
        if (rng() % 12 == 0) t += '+';
        return t;
    }
}

// The whole record as Windows-1251 text with CR LF line ends; fixed seed.
inline std::string MakeRecord(int lines, uint32_t seed = 1851) {
    std::mt19937 rng(seed);
    chess::TGameState g;
    chess::SetInitialPosition(g);
    std::string out;
    out.reserve(static_cast<std::size_t>(lines) * 17);
    for (int i = 0; i < lines; ++i) {
        out += HalfMove(g, 1, rng);
        out += "; ";
        out += HalfMove(g, -1, rng);
        out += "\r\n";
    }
    return out;
}

// A record built to be hard for settling how castling and promotion are read: both sides
// castle over and over, on both wings, and most castlings are shown to be as in chess only by
// a move far later (a stretch of knight moves between); the others stay the exchange and stay
// candidates for every later failure. At the end the 16 pawns run to the last rank, and the
// pieces they became move only after another long stretch. Fixed for a given line count.
inline std::string MakeHardRecord(int lines, int stretch = 200) {
    std::string out;
    out.reserve(static_cast<std::size_t>(lines) * 17);
    int written = 0;
    auto line = [&](std::string_view white, std::string_view black) {
        if (written >= lines) return;
        out.append(white).append("; ").append(black).append("\r\n");
        ++written;
    };
    auto Cp = [](const char* utf8) { return cp1251::FromUtf8(utf8); };
    auto shuffle = [&](int n) { // knights out and back; n even keeps the position
        for (int k = 0; k < n; ++k)
            line(Cp(k % 2 == 0 ? "Кb1-c3" : "Кc3-b1"), Cp(k % 2 == 0 ? "Кb8-c6" : "Кc6-b8"));
    };
    const int tail = 4 + stretch + 4;
    while (written + 2 * stretch + 16 < lines - tail) {
        // Short castling as in chess, shown a stretch later; then back home.
        line("0-0", "0-0");
        shuffle(stretch);
        line(Cp("Крg1-e1"), Cp("Крg8-e8"));
        line(Cp("Лf1-h1"), Cp("Лf8-h8"));
        // Short castling as the exchange, undone the same way.
        line("0-0", "0-0");
        line(Cp("Лe1-e2"), Cp("Лe8-e7"));
        line(Cp("Крh1-e1"), Cp("Крh8-e8"));
        line(Cp("Лe2-h1"), Cp("Лe7-h8"));
        // Long castling as in chess, shown a stretch later.
        line("0-0-0", "0-0-0");
        shuffle(stretch);
        line(Cp("Крc1-e1"), Cp("Крc8-e8"));
        line(Cp("Лd1-a1"), Cp("Лd8-a8"));
        // Long castling as the exchange.
        line("0-0-0", "0-0-0");
        line(Cp("Лe1-e2"), Cp("Лe8-e7"));
        line(Cp("Крa1-e1"), Cp("Крa8-e8"));
        line(Cp("Лe2-a1"), Cp("Лe7-a8"));
    }
    // Four pawns a side to the squares castling emptied; each becomes a piece, seen a
    // stretch later.
    for (char f : std::string_view("cdfg"))
        line(std::string{f, '2', '-', f, '8'}, std::string{f, '7', '-', f, '1'});
    shuffle(stretch);
    line(Cp("Фc8-c5"), Cp("Фc1-c4"));
    line(Cp("Лd8-d5"), Cp("Лd1-d4"));
    line(Cp("Сf8-b4"), Cp("Сf1-b5"));
    line(Cp("Кg8-f6"), Cp("Кg1-f3"));
    while (written < lines) shuffle(2);
    return out;
}

inline void WriteRecord(const std::string& path, int lines) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const std::string text = MakeRecord(lines);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

} // namespace benchrec
