#include "BmpHarness.h"

#include "Failure.h"
#include "Graphics.h"

namespace fuzzcheck {

using detail::Fail;
using detail::lastFailure;

bool CheckBitmap(const uint8_t* data, std::size_t size, bool* loaded) {
    lastFailure = "";
    if (loaded) *loaded = false;
    // A bitmap that already holds a picture, so a failed load can be seen to keep it.
    platform::TBitmap bmp;
    bmp.SetSize(3, 2);
    try {
        bmp.LoadFromMemory(reinterpret_cast<const char*>(data), size);
    } catch (const platform::Exception&) {
        if (bmp.Width() != 3 || bmp.Height() != 2)
            return Fail("a rejected file changed the bitmap");
        return true;
    }
    if (bmp.Width() <= 0 || bmp.Height() <= 0) return Fail("a loaded bitmap is empty");
    // Reads every pixel once; a loaded picture keeps the top byte at 0xFF.
    for (int y = 0; y < bmp.Height(); ++y) {
        const uint32_t* line = bmp.ScanLine(y);
        for (int x = 0; x < bmp.Width(); ++x)
            if ((line[x] >> 24) != 0xFF) return Fail("a loaded pixel is not opaque");
    }
    if (loaded) *loaded = true;
    return true;
}

const char* LastBitmapFailure() { return lastFailure; }

} // namespace fuzzcheck
