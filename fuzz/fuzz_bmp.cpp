// libFuzzer entry: arbitrary bytes as a picture file.
#include "BmpHarness.h"

#include <cstdio>

// ASan fills only the first 4 KiB of new blocks with 0xBE; filling whole
// pictures makes pixels that the decoder never wrote show up as not opaque.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=268435456"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (!fuzzcheck::CheckBitmap(data, size)) {
        std::fprintf(stderr, "fuzz-bmp: %s\n", fuzzcheck::LastBitmapFailure());
        __builtin_trap();
    }
    return 0;
}
