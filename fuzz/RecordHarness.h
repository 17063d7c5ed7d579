#pragma once
// The checks that fuzz-record runs on one input, shared with the regression
// test so that stored inputs are judged by the same code without libFuzzer.
#include <cstddef>
#include <cstdint>

namespace fuzzcheck {

// Reads the bytes as a game record, decodes and replays it. False when an
// invariant breaks; LastRecordFailure() then names the first one.
bool CheckRecord(const uint8_t* data, std::size_t size);
const char* LastRecordFailure();

} // namespace fuzzcheck
