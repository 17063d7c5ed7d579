#pragma once
// The checker's words: how it names sides, pieces, squares and record texts.
#include "Record.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace checkrecord {

inline constexpr const char* kSideOf[2] = {"белых", "черных"};
inline constexpr const char* kSideName[2] = {"белые", "черные"};
inline constexpr const char* kKindName[7] = {"",     "король", "ферзь", "ладья",
                                             "слон", "конь",   "пешка"};
// "превращение в ферзя"
inline constexpr const char* kKindAccusative[7] = {"",      "короля", "ферзя", "ладью",
                                                   "слона", "коня",   "пешку"};

using chess::SquareName;
// What stands on a square, in words: "пусто", "белый конь", "черная ладья".
std::string PieceWords(int32_t code);

// The position in Forsyth-Edwards notation (no castling or en passant rights:
// the program knows none).
std::string Fen(const chess::TGameState& g);

// A record's text in quotes, decoded for the terminal; a longer text than kQuotedMax
// characters (a line that is no record) is cut there, with its length.
inline constexpr std::size_t kQuotedMax = 80;
struct Quoted {
    std::string_view cp;
};
std::ostream& operator<<(std::ostream& o, Quoted q);

// "белых "e2-e4" в строке 1": a half-move named in a note.
struct Named {
    int64_t Index;
    std::string_view Text;
};
std::ostream& operator<<(std::ostream& o, const Named& n);

// Grid row and 1-based text column of a half-move.
inline int RowOf(int64_t index) { return static_cast<int>(index / 2 + 1); }

// Writes diagnostics in compiler form and counts them.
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
    std::ostream& FileNote() { return out_ << name_ << ": примечание: "; }
    // A line that goes on the diagnostic before it, such as a quoted text.
    std::ostream& More() { return out_ << "    "; }
    int errors = 0;
    int warnings = 0;

private:
    std::ostream& At(int line, std::size_t col, const char* kind) {
        return out_ << name_ << ':' << line << ':' << col << ": " << kind << ": ";
    }
    std::string_view name_;
    std::ostream& out_;
};

} // namespace checkrecord
