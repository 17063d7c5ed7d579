// libFuzzer entry: arbitrary bytes as a game record file.
#include "RecordHarness.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (!fuzzcheck::CheckRecord(data, size)) {
        std::fprintf(stderr, "fuzz-record: %s\n", fuzzcheck::LastRecordFailure());
        __builtin_trap();
    }
    return 0;
}
