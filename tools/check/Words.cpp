#include "Words.h"

#include "Cp1251.h"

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

std::ostream& operator<<(std::ostream& o, Quoted q) {
    return o << '"' << cp1251::ToUtf8(q.cp) << '"';
}

std::ostream& operator<<(std::ostream& o, const Named& n) {
    return o << kSideOf[n.Index % 2] << ' ' << Quoted{n.Text} << " в строке " << RowOf(n.Index);
}

} // namespace checkrecord
