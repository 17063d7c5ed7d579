#pragma once
// The checks that fuzz-bmp runs on one input, shared with the regression test.
#include <cstddef>
#include <cstdint>

namespace fuzzcheck {

// Loads the bytes as a picture file. False when an invariant breaks;
// LastBitmapFailure() then names it. A rejected file is no failure;
// loaded, when given, tells whether the file was taken.
bool CheckBitmap(const uint8_t* data, std::size_t size, bool* loaded = nullptr);
const char* LastBitmapFailure();

} // namespace fuzzcheck
