#pragma once
// Long game records for the benchmarks: pseudo-random half-moves that the
// program's rules replay to the end (each names the piece that stands on its
// source square), so the checker's replay runs over the whole record too.
#include "Cp1251.h"
#include "Game.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace benchrec {

// One half-move text: piece letter, squares, now and then a check mark or castling.
inline std::string HalfMove(chess::TGameState& g, int side, std::mt19937& rng) {
    using namespace chess;
    const int back = side == 1 ? 1 : 8;
    if (g.Field[5][back] == side && rng() % 20 == 0) {
        for (int rookFile : {8, 1})
            if (g.Field[rookFile][back] == Rook * side) {
                // The program exchanges king and rook.
                g.Field[5][back] = Rook * side;
                g.Field[rookFile][back] = side;
                return rookFile == 8 ? "0-0" : "0-0-0";
            }
    }
    for (;;) {
        const int ff = 1 + static_cast<int>(rng() % 8), fr = 1 + static_cast<int>(rng() % 8);
        const int tf = 1 + static_cast<int>(rng() % 8), tr = 1 + static_cast<int>(rng() % 8);
        const int32_t code = g.Field[ff][fr];
        if (code * side <= 0 || g.Field[tf][tr] != 0) continue;
        g.Field[tf][tr] = code;
        g.Field[ff][fr] = 0;
        static constexpr auto kKing = cp1251::Lit("Кр");
        static constexpr auto kQueen = cp1251::Lit("Ф");
        static constexpr auto kRook = cp1251::Lit("Л");
        static constexpr auto kBishop = cp1251::Lit("С");
        static constexpr auto kKnight = cp1251::Lit("К");
        std::string t;
        switch (code * side) {
        case King: t = kKing.str(); break;
        case Queen: t = kQueen.str(); break;
        case Rook: t = kRook.str(); break;
        case Bishop: t = kBishop.str(); break;
        case Knight: t = kKnight.str(); break;
        default: break;
        }
        t += {static_cast<char>('a' + ff - 1), static_cast<char>('0' + fr), '-',
              static_cast<char>('a' + tf - 1), static_cast<char>('0' + tr)};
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
