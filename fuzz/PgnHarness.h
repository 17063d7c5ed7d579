#pragma once
// The checks that fuzz-pgn runs on one input, shared with the regression test so that
// stored inputs are judged by the same code without libFuzzer.
#include <cstddef>
#include <cstdint>

namespace fuzzcheck {

// Reads the bytes as a PGN file (index, every game, the FEN tags' positions) and as
// half-moves of a short-notation record. False when an invariant breaks;
// LastPgnFailure() then names the first one.
bool CheckPgn(const uint8_t* data, std::size_t size);
const char* LastPgnFailure();

} // namespace fuzzcheck
