#pragma once
// GIF's LZW coding of one frame's indexes, where a pixel may have two indexes that
// show alike (its colour, or the transparent index when the pixel is unchanged).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

// The bits GIF's LZW needs for indexes up to max (at least 2).
int CodeSize(int max);

class LzwCoder {
public:
    LzwCoder();
    // Appends to out the codes of n indexes (below 2^minCodeSize), without the
    // sub-block framing; false, leaving out longer than limit, as soon as the codes
    // pass limit bytes. Where alt is given and alt[i] differs from index[i], pixel i
    // may take either: whichever lets the codes go on longer, index[i] when both do.
    // Flexible: a code is cut one pixel short when the next code then reaches
    // further. Codes end at 4094 and a clear code starts again, as giflib writes
    // them, which every reader takes. Throws std::invalid_argument for an index
    // from 2^minCodeSize on, or a minCodeSize outside 2..8.
    bool Code(const uint8_t* index, const uint8_t* alt, std::size_t n, int minCodeSize,
              bool flexible, std::size_t limit, std::string& out);

private:
    struct Match {
        int Code, Len, First; // the string's code, its length and first index
    };
    // The longest string of the table the pixels from i may show, starting with
    // root when that is given.
    Match Longest(std::size_t i, int root = -1);
    template <bool kAlt> Match Longest(std::size_t i, int root);
    // The code of prefix's string and index, or -1.
    static int Find(const uint32_t* slots, int prefix, int index);
    void Add(int prefix, int index);
    void Reset();
    bool Allows(std::size_t i, int v) const { return index_[i] == v || (alt_ && alt_[i] == v); }

    // The table: slots of (prefix << 8 | index) << 12 | code, by open addressing.
    static constexpr std::size_t kSlots = 8192;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // no string has code 4095
    std::vector<uint32_t> slots_;
    std::vector<uint16_t> taken_; // the slots taken since the last reset, used_ of them
    int used_ = 0;
    std::vector<uint16_t> parent_; // each code's string without its last index
    std::vector<uint8_t> first_;   // each code's first index
    std::vector<Match> stack_;
    const uint8_t* index_ = nullptr;
    const uint8_t* alt_ = nullptr;
    std::size_t n_ = 0;
    int clear_ = 0, next_ = 0;
};

} // namespace render
