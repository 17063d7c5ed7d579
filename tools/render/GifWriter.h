#pragma once
// An animated GIF made from whole frames. Each frame is stored as the rectangle
// that changed, drawn over the frame before, in whichever of several codings is
// smallest: its pixels as they are, or with pixels the viewer shows already
// transparent (Lzw.h).
#include "Graphics.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace render {

// Browsers show a delay of 0 or 1 hundredths as 10; 2 is the shortest they honour.
inline constexpr int kMinDelayCs = 2;

// The delay of a frame shown from startMs to endMs: both ends rounded to the
// nearest hundredth (halves up), so that rounding does not add up over an
// animation, and at least kMinDelayCs.
int DelayCs(int64_t startMs, int64_t endMs);

// The pixels the frames may store until Finish (4 bytes each): about 256 MB, so a
// record of any length ends in a message instead of the memory running out. A real
// game stores a few million (the longest sample, 75 half-moves, 3 million).
inline constexpr std::size_t kMaxStoredPixels = std::size_t{64} << 20;

// Thrown by Add when a frame would pass the writer's budget of stored pixels.
class TooLarge : public std::length_error {
public:
    using std::length_error::length_error;
};

class GifWriter {
public:
    GifWriter(int width, int height, std::size_t maxStoredPixels = kMaxStoredPixels);
    // A frame of the writer's size, shown for ms. A frame equal to the one
    // before lengthens that one instead. Throws TooLarge past the budget.
    void Add(const platform::TBitmap& frame, int64_t ms);
    // Lengthens the last frame.
    void Hold(int64_t ms);
    // The animation, looping for ever. When the colours of all frames fit 256
    // they share one exact table, ordered so that frames need few bits a code;
    // otherwise a frame whose own colours fit gets an exact table of its own and
    // the others share one table of giflib's quantizer. Throws std::runtime_error
    // when giflib fails.
    std::string Finish();
    // After Finish: the frames written, and how many of them were quantized.
    int Frames() const { return written_; }
    int QuantizedFrames() const { return quantized_; }

private:
    struct Stored {
        platform::TRect Rect;
        std::vector<uint32_t> Pixels; // colours of Rect, row by row
        int64_t Ms;
    };
    int width_, height_;
    std::size_t maxStored_, stored_ = 0;
    std::vector<uint32_t> last_; // the last frame added, as given
    std::vector<Stored> frames_;
    int written_ = 0;
    int quantized_ = 0;
};

} // namespace render
