#pragma once
// How books and other programs write a half-move where the record writes it otherwise:
// the user's slip, named with the record's own form of the text.
#include "Words.h"

#include <string>
#include <string_view>

namespace checkrecord {

struct Slips {
    std::string Number;    // a move number written before the move ("1."), as written
    std::string Latin;     // Latin piece letters ("N", "Kp"), as written
    int32_t LatinKind = 0; // the piece they name
    std::string Capture;   // ":" or "x" between the squares, as written
    bool Hash = false;     // "#" for mate
    std::string Promotion; // a Latin piece letter after a pawn's move to the last rank
    std::string Fixed;     // the text as the record writes it
    bool Any() const {
        return !Number.empty() || !Latin.empty() || !Capture.empty() || Hash || !Promotion.empty();
    }
};

// The slips in a half-move text (Windows-1251); none for a text of another shape.
Slips FindSlips(std::string_view text);

// One note for each slip, at the text's line and column.
void SlipNotes(const Slips& s, Reporter& rep, int line, std::size_t column);

} // namespace checkrecord
