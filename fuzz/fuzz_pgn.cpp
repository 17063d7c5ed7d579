// libFuzzer entry: arbitrary bytes as a PGN file.
#include "PgnHarness.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (!fuzzcheck::CheckPgn(data, size)) {
        std::fprintf(stderr, "fuzz-pgn: %s\n", fuzzcheck::LastPgnFailure());
        __builtin_trap();
    }
    return 0;
}
