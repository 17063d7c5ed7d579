#pragma once
// Long game records for the benchmarks: pseudo-random half-moves that the
// program's rules replay to the end (each names the piece that stands on its
// source square), so the checker's replay runs over the whole record too.
#include "Record.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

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

inline void WriteRecord(const std::string& path, int lines) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const std::string text = MakeRecord(lines);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

} // namespace benchrec
