#include "Words.h"

#include "Cp1251.h"

#include <utility>

namespace checkrecord {

std::string PieceWords(int32_t code) {
    if (code == 0) return "пусто";
    const int32_t kind = code < 0 ? -code : code;
    if (kind > chess::Pawn) return "фигура с кодом " + std::to_string(code);
    const bool feminine = kind == chess::Rook || kind == chess::Pawn;
    std::string s =
        code > 0 ? (feminine ? "белая " : "белый ") : (feminine ? "черная " : "черный ");
    return s + kKindName[kind];
}

std::string Fen(const chess::TGameState& g) {
    std::string fen;
    for (int32_t rank = chess::Rank8; rank >= chess::Rank1; --rank) {
        int empty = 0;
        for (int32_t file = chess::FileA; file <= chess::FileH; ++file) {
            const int32_t code = g.Field[file][rank];
            if (code == 0) {
                ++empty;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + std::exchange(empty, 0));
            const char letter = " KQRBNP"[code < 0 ? -code : code];
            fen += code > 0 ? letter : static_cast<char>(letter - 'A' + 'a');
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank > chess::Rank1) fen += '/';
    }
    return fen + (g.Side == -1 ? " b" : " w") + " - - 0 " + std::to_string(g.MoveNo);
}

std::ostream& operator<<(std::ostream& o, Quoted q) {
    if (q.cp.size() <= kQuotedMax) return o << '"' << cp1251::ToUtf8(q.cp) << '"';
    return o << '"' << cp1251::ToUtf8(q.cp.substr(0, kQuotedMax))
             << "…\" (символов: " << q.cp.size() << ')';
}

std::ostream& operator<<(std::ostream& o, const Named& n) {
    return o << kSideOf[n.Index % 2] << ' ' << Quoted{n.Text} << " в строке " << RowOf(n.Index);
}

} // namespace checkrecord
