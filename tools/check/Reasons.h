#pragma once
// Why a half-move text did not decode, in words.
#include "Record.h"

#include <ostream>
#include <string_view>

namespace checkrecord {

// Writes the reasons, "; " between them, for a text that failed with result.
// side: 0 white, 1 black; separator: the byte the reader skipped after the
// semicolon (-1 none), which names the lost first character of black's text.
void Reasons(std::string_view text, int side, int separator, const chess::DecodeResult& result,
             std::ostream& o);

// A text whose blanks in front hide a piece letter: the reader takes it for a pawn.
bool BlankHidesPiece(std::string_view text);

} // namespace checkrecord
