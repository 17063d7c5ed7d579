#include "GifWriter.h"

#include "Lzw.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace render {

using platform::TBitmap;
using platform::TRect;

namespace {

constexpr uint32_t kColourBits = 0xFFFFFF;
constexpr uint32_t kNoColour = 0xFFFFFFFFu; // colours have 24 bits
constexpr int kTableSize = 256;

int64_t RoundCs(int64_t ms) { return (ms + 5) / 10; }

// Colours to table indexes, by open addressing.
class ColourMap {
public:
    ColourMap() { Rehash(64); }
    // The colour's index, or -1.
    int Find(uint32_t c) const {
        for (std::size_t i = Slot(c);; i = (i + 1) & mask_) {
            if (keys_[i] == c) return values_[i];
            if (keys_[i] == kEmpty) return -1;
        }
    }
    // Adds the colour with this index unless it is there; returns its index.
    int Insert(uint32_t c, int index) {
        std::size_t i = Slot(c);
        for (; keys_[i] != kEmpty; i = (i + 1) & mask_)
            if (keys_[i] == c) return values_[i];
        keys_[i] = c;
        values_[i] = index;
        if (++size_ * 2 > keys_.size()) Rehash(keys_.size() * 2);
        return index;
    }
    std::size_t Size() const { return size_; }
    void Clear() {
        std::fill(keys_.begin(), keys_.end(), kEmpty);
        size_ = 0;
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // no colour: colours have 24 bits
    std::size_t Slot(uint32_t c) const {
        return static_cast<std::size_t>((c * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void Rehash(std::size_t entries) {
        std::vector<uint32_t> keys(entries, kEmpty);
        std::vector<int> values(entries);
        keys.swap(keys_);
        values.swap(values_);
        mask_ = entries - 1;
        shift_ = 64 - std::countr_zero(entries);
        size_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty) Insert(keys[i], values[i]);
    }
    std::vector<uint32_t> keys_;
    std::vector<int> values_;
    std::size_t mask_ = 0, size_ = 0;
    int shift_ = 0;
};

// The smallest rectangle inside bound holding every pixel where a and b differ
// (empty when none); strides in pixels.
TRect Changed(const uint32_t* a, std::size_t aStride, const uint32_t* b, std::size_t bStride,
              const TRect& bound) {
    const int w = bound.Width();
    int top = -1, bottom = -1, left = w, right = -1; // left and right from bound.Left
    for (int y = bound.Top; y < bound.Bottom; ++y) {
        const uint32_t* p = a + y * aStride + bound.Left;
        const uint32_t* q = b + y * bStride + bound.Left;
        if (std::memcmp(p, q, std::size_t(w) * 4) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        // Pixel by pixel only where the row differs outside the columns found so far.
        if (std::memcmp(p, q, std::size_t(left) * 4) != 0)
            for (left = 0; p[left] == q[left];) ++left;
        if (std::memcmp(p + right + 1, q + right + 1, std::size_t(w - 1 - right) * 4) != 0)
            for (right = w - 1; p[right] == q[right];) --right;
    }
    return top < 0 ? TRect() : TRect{bound.Left + left, top, bound.Left + right + 1, bottom + 1};
}

// True when the frame has at most 256 colours.
bool Fits(const std::vector<uint32_t>& frame, ColourMap& seen) {
    seen.Clear();
    for (uint32_t c : frame) {
        seen.Insert(c, 0);
        if (seen.Size() > kTableSize) return false;
    }
    return true;
}

uint32_t Rgb(GifByteType r, GifByteType g, GifByteType b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

int Distance(uint32_t a, uint32_t b) {
    const int dr = int(a >> 16) - int(b >> 16);
    const int dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// One table of at most 255 colours for every frame (one index stays free for
// transparency), and the entry of each colour. giflib's median cut over all
// pixels the frames store chooses the table; as it maps colours by boxes of 5
// bits a channel and keeps 5 bits, each entry then becomes the mean of its
// pixels, each colour goes to the nearest entry, and the entries become the
// means of what they got.
void Quantize(const std::vector<std::vector<uint32_t>*>& pixels, std::vector<uint32_t>& palette,
              ColourMap& toIndex) {
    std::size_t n = 0;
    for (const auto* p : pixels) n += p->size();
    std::vector<GifByteType> red(n), green(n), blue(n), index(n);
    std::size_t i = 0;
    for (const auto* p : pixels)
        for (uint32_t c : *p) {
            red[i] = static_cast<GifByteType>(c >> 16);
            green[i] = static_cast<GifByteType>(c >> 8);
            blue[i] = static_cast<GifByteType>(c);
            ++i;
        }
    int size = kTableSize - 1;
    GifColorType map[kTableSize];
    if (GifQuantizeBuffer(static_cast<unsigned>(n), 1, &size, red.data(), green.data(), blue.data(),
                          index.data(), map) == GIF_ERROR)
        throw std::runtime_error("giflib: GifQuantizeBuffer failed");
    palette.resize(static_cast<std::size_t>(size));
    for (int k = 0; k < size; ++k) palette[k] = Rgb(map[k].Red, map[k].Green, map[k].Blue);
    const auto means = [&] {
        std::vector<std::array<uint64_t, 4>> sum(palette.size());
        for (i = 0; i < n; ++i) {
            auto& s = sum[index[i]];
            s[0] += red[i];
            s[1] += green[i];
            s[2] += blue[i];
            ++s[3];
        }
        for (std::size_t k = 0; k < palette.size(); ++k) {
            const auto& s = sum[k];
            const auto mean = [&](int ch) { return GifByteType((s[ch] + s[3] / 2) / s[3]); };
            if (s[3]) palette[k] = Rgb(mean(0), mean(1), mean(2));
        }
    };
    means();
    for (i = 0; i < n; ++i) {
        const uint32_t c = Rgb(red[i], green[i], blue[i]);
        int best = toIndex.Find(c);
        if (best < 0) {
            best = 0;
            for (int k = 1; k < size; ++k)
                if (Distance(c, palette[k]) < Distance(c, palette[best])) best = k;
            toIndex.Insert(c, best);
        }
        index[i] = static_cast<GifByteType>(best);
    }
    means();
}

void PutShort(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

// The bits of the smallest table (2, 4, ... 256 entries) with room for n.
int TableBits(std::size_t n) {
    int bits = 1;
    while ((std::size_t{1} << bits) < n) ++bits;
    return bits;
}

// A table of 2^bits entries, those past the colours black.
void PutTable(std::string& out, const std::vector<uint32_t>& colours, int bits) {
    for (std::size_t i = 0; i < std::size_t{1} << bits; ++i) {
        const uint32_t c = i < colours.size() ? colours[i] : 0;
        out.push_back(static_cast<char>(c >> 16 & 0xFF));
        out.push_back(static_cast<char>(c >> 8 & 0xFF));
        out.push_back(static_cast<char>(c & 0xFF));
    }
}

// One frame as it is written.
struct Encoded {
    TRect Rect;
    int MinCodeSize = 2;
    int Transparent = -1;        // the index that leaves what is shown, or -1
    std::string Codes;           // LZW, without the sub-blocks
    std::vector<uint32_t> Table; // a table of its own; empty: the global one
    int64_t StartMs = 0, EndMs = 0;
};

void Put(std::string& out, const Encoded& e) {
    // Drawn over what is shown and left there (disposal 1), so that a transparent
    // pixel shows the frames before.
    const int delay = static_cast<int>(std::min<int64_t>(DelayCs(e.StartMs, e.EndMs), 65535));
    out += "\x21\xF9\x04";
    out.push_back(static_cast<char>(1 << 2 | (e.Transparent >= 0 ? 1 : 0)));
    PutShort(out, delay);
    out.push_back(static_cast<char>(std::max(e.Transparent, 0)));
    out.push_back('\0');
    out.push_back('\x2C');
    PutShort(out, e.Rect.Left);
    PutShort(out, e.Rect.Top);
    PutShort(out, e.Rect.Width());
    PutShort(out, e.Rect.Height());
    if (e.Table.empty()) {
        out.push_back('\0');
    } else {
        const int bits = TableBits(std::max(e.Table.size(), std::size_t(e.Transparent + 1)));
        out.push_back(static_cast<char>(0x80 | (bits - 1)));
        PutTable(out, e.Table, bits);
    }
    out.push_back(static_cast<char>(e.MinCodeSize));
    for (std::size_t i = 0; i < e.Codes.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, e.Codes.size() - i);
        out.push_back(static_cast<char>(n));
        out.append(e.Codes, i, n);
    }
    out.push_back('\0');
}

// Frames of this many pixels or more are coded with flexible codes too (LzwCoder),
// slower and often smaller: the first frame, and long moves at high speeds.
constexpr std::size_t kFlexibleFrom = std::size_t{1} << 15;

// The smallest coding of a frame's rectangle that shows its pixels. A pixel the
// viewer shows already may also be transparent; which of them are is up to the
// coder, and no one rule is best for every frame, so these are tried:
// - every pixel its colour, without transparency;
// - runs of unchanged pixels (row after row): a run of one colour keeps it, any
//   other run is transparent; as it is, and with each unchanged pixel free to
//   take the other value where that makes a code longer;
// - an unchanged pixel keeps its colour after a pixel showing that colour and is
//   transparent otherwise, with the same freedom.
// The transparent index is the lowest one the changed pixels do not use, so that
// the codes need no more bits for it.
class FrameCoder {
public:
    // index: each pixel's table entry, row by row; same: 1 where the viewer shows
    // that colour already; capacity: the entries of the table (transparency needs
    // one below it). Sets e's MinCodeSize, Transparent and Codes.
    void Code(const std::vector<uint8_t>& index, const std::vector<uint8_t>& same, int width,
              int capacity, Encoded& e);

private:
    // Codes value_ (or either of value_ and alt_) in codes from bits + 1 bits, and
    // keeps the result in e when it is smaller.
    void Try(bool either, int bits, int transparent, Encoded& e);
    // alt_: for each unchanged pixel whose colour fits the code size, the one of
    // its colour and t that value_ does not hold.
    void Either(const std::vector<uint8_t>& index, const std::vector<uint8_t>& same, int bits,
                uint8_t t);
    LzwCoder lzw_;
    std::vector<uint8_t> value_, alt_;
    std::string trial_;
};

void FrameCoder::Try(bool either, int bits, int transparent, Encoded& e) {
    for (bool flexible : {false, true}) {
        if (flexible && value_.size() < kFlexibleFrom) break;
        trial_.clear();
        const std::size_t limit =
            e.Codes.empty() ? std::numeric_limits<std::size_t>::max() : e.Codes.size() - 1;
        if (!lzw_.Code(value_.data(), either ? alt_.data() : nullptr, value_.size(), bits, flexible,
                       limit, trial_))
            continue;
        e.Codes.swap(trial_);
        e.MinCodeSize = bits;
        e.Transparent = transparent;
    }
}

void FrameCoder::Either(const std::vector<uint8_t>& index, const std::vector<uint8_t>& same,
                        int bits, uint8_t t) {
    const std::size_t n = value_.size();
    alt_.resize(n);
    const uint8_t *colour = index.data(), *unchanged = same.data(), *value = value_.data();
    uint8_t* alt = alt_.data();
    for (std::size_t i = 0; i < n; ++i) {
        // value_ holds the colour or t: the other one is value_ ^ colour ^ t.
        const uint8_t free = uint8_t(-int((unchanged[i] != 0) & (colour[i] >> bits == 0)));
        alt[i] = uint8_t(value[i] ^ (free & (colour[i] ^ t)));
    }
}

void FrameCoder::Code(const std::vector<uint8_t>& index, const std::vector<uint8_t>& same,
                      int width, int capacity, Encoded& e) {
    const std::size_t n = index.size();
    std::array<bool, kTableSize> needed{};
    int maxAll = 0, maxChanged = 0;
    bool anySame = false;
    for (std::size_t i = 0; i < n; ++i) {
        maxAll = std::max<int>(maxAll, index[i]);
        if (same[i]) {
            anySame = true;
        } else {
            needed[index[i]] = true;
            maxChanged = std::max<int>(maxChanged, index[i]);
        }
    }
    e.Codes.clear();
    value_.assign(index.begin(), index.end());
    Try(false, CodeSize(maxAll), -1, e);
    int transparent = 0;
    while (transparent < capacity && needed[std::size_t(transparent)]) ++transparent;
    if (!anySame || transparent >= capacity) return;
    const uint8_t t = static_cast<uint8_t>(transparent);
    const int bits = CodeSize(std::max(maxChanged, transparent));
    // An unchanged pixel whose colour does not fit the code size is transparent.
    const auto kept = [&](std::size_t i, bool keep) { return keep && !(index[i] >> bits); };
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i;
        bool one = true;
        for (; end < n && same[end]; ++end) one = one && index[end] == index[i];
        if (end == i) ++end;
        std::fill(value_.begin() + std::ptrdiff_t(i), value_.begin() + std::ptrdiff_t(end),
                  kept(i, one) ? index[i] : t);
        i = end;
    }
    Try(false, bits, t, e);
    Either(index, same, bits, t);
    Try(true, bits, t, e);
    for (std::size_t i = 0; i < n; ++i)
        value_[i] = kept(i, !same[i] || (i % std::size_t(width) && value_[i - 1] == index[i]))
                        ? index[i]
                        : t;
    Either(index, same, bits, t);
    Try(true, bits, t, e);
}

// For each frame, the colours (places in the census) it changes pixels to.
using Needs = std::vector<std::vector<uint8_t>>;

// The order of the global table, as places in the census. A frame's codes are as
// wide as its largest index needs, so from the top down each entry gets the colour
// the fewest frames still need, those not yet widened by a colour above.
std::vector<int> TableOrder(const Needs& needs, std::size_t colours) {
    std::vector<std::vector<std::size_t>> users(colours); // the frames needing each colour
    std::vector<int> cost(colours);
    for (std::size_t f = 0; f < needs.size(); ++f)
        for (uint8_t c : needs[f]) {
            users[c].push_back(f);
            ++cost[c];
        }
    std::vector<bool> widened(needs.size()), placed(colours);
    std::vector<int> order(colours);
    for (std::size_t slot = colours; slot-- > 0;) {
        std::size_t pick = colours;
        for (std::size_t c = 0; c < colours; ++c)
            if (!placed[c] && (pick == colours || cost[c] <= cost[pick])) pick = c;
        placed[pick] = true;
        order[slot] = int(pick);
        for (std::size_t f : users[pick])
            if (!widened[f]) {
                widened[f] = true;
                for (uint8_t c : needs[f]) --cost[c];
            }
    }
    return order;
}

} // namespace

int DelayCs(int64_t startMs, int64_t endMs) {
    return static_cast<int>(std::max<int64_t>(kMinDelayCs, RoundCs(endMs) - RoundCs(startMs)));
}

GifWriter::GifWriter(int width, int height, std::size_t maxStoredPixels)
    : width_(width), height_(height), maxStored_(maxStoredPixels),
      last_(std::size_t(width) * height) {}

void GifWriter::Add(const TBitmap& frame, int64_t ms) {
    if (frame.Width() != width_ || frame.Height() != height_)
        throw std::invalid_argument("GifWriter: a frame of another size");
    const uint32_t* px = frame.ScanLine(0);
    const std::size_t stride = std::size_t(width_);
    const TRect all{0, 0, width_, height_};
    const TRect r =
        frames_.empty() ? all : Changed(last_.data(), std::size_t(width_), px, stride, all);
    if (r.Width() <= 0) {
        frames_.back().Ms += ms;
        return;
    }
    const std::size_t area = std::size_t(r.Width()) * r.Height();
    if (area > maxStored_ - stored_) throw TooLarge("GifWriter: the frames pass the budget");
    stored_ += area;
    Stored s{r, {}, ms};
    s.Pixels.reserve(area);
    for (int y = r.Top; y < r.Bottom; ++y) {
        const uint32_t* row = px + y * stride;
        std::memcpy(&last_[std::size_t(y) * width_ + r.Left], row + r.Left,
                    std::size_t(r.Width()) * 4);
        for (int x = r.Left; x < r.Right; ++x) s.Pixels.push_back(row[x] & kColourBits);
    }
    frames_.push_back(std::move(s));
}

void GifWriter::Hold(int64_t ms) {
    if (!frames_.empty()) frames_.back().Ms += ms;
}

std::string GifWriter::Finish() {
    written_ = quantized_ = 0;
    if (frames_.empty()) throw std::logic_error("GifWriter: no frames");
    const std::size_t w = std::size_t(width_);
    const TRect all{0, 0, width_, height_};
    // Every colour, in the order of first appearance, and while they fit one table
    // what each frame needs of them.
    ColourMap census;
    std::vector<uint32_t> colours;
    Needs needs;
    {
        std::vector<uint16_t> screen(w * height_, 0xFFFF);
        std::array<bool, kTableSize> need{};
        uint32_t lastColour = kNoColour;
        int lastPlace = 0;
        for (const Stored& f : frames_) {
            const bool counting = colours.size() <= kTableSize;
            need.fill(false);
            std::size_t i = 0;
            for (int y = f.Rect.Top; y < f.Rect.Bottom; ++y)
                for (int x = f.Rect.Left; x < f.Rect.Right; ++x, ++i) {
                    const uint32_t c = f.Pixels[i];
                    if (c != lastColour) {
                        lastColour = c;
                        lastPlace = census.Insert(c, int(colours.size()));
                        if (lastPlace == int(colours.size())) colours.push_back(c);
                    }
                    uint16_t& s = screen[std::size_t(y) * w + std::size_t(x)];
                    if (counting && lastPlace < kTableSize && s != lastPlace)
                        need[std::size_t(lastPlace)] = true;
                    s = static_cast<uint16_t>(std::min(lastPlace, 0xFFFE));
                }
            needs.emplace_back();
            for (int c = 0; c < kTableSize; ++c)
                if (need[std::size_t(c)]) needs.back().push_back(static_cast<uint8_t>(c));
        }
    }
    const bool shared = colours.size() <= kTableSize;
    std::vector<uint32_t> palette;
    ColourMap toIndex; // a frame's colours to the global table's entries
    if (shared) {
        for (int place : TableOrder(needs, colours.size())) {
            toIndex.Insert(colours[std::size_t(place)], int(palette.size()));
            palette.push_back(colours[std::size_t(place)]);
        }
    } else {
        std::vector<std::vector<uint32_t>*> pixels;
        for (Stored& f : frames_) pixels.push_back(&f.Pixels);
        Quantize(pixels, palette, toIndex);
    }

    std::string out = "GIF89a";
    PutShort(out, width_);
    PutShort(out, height_);
    const int tableBits = TableBits(palette.size());
    out.push_back(static_cast<char>(0x80 | 7 << 4 | (tableBits - 1))); // 8 bits a channel
    out.append(2, '\0');
    PutTable(out, palette, tableBits);
    // Loop for ever: the application extension viewers follow.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);

    // What the frames show, what a viewer shows so far, and what it is to show next.
    std::vector<uint32_t> truth(w * height_), shown(w * height_), target(w * height_);
    enum class Table { Shared, Own, Quantized } before = Table::Shared;
    ColourMap seen, ownIndex;
    FrameCoder coder;
    std::vector<uint8_t> index, same;
    std::optional<Encoded> pending;
    int64_t clock = 0;
    for (std::size_t k = 0; k < frames_.size(); ++k) {
        const Stored& f = frames_[k];
        const uint32_t* src = f.Pixels.data();
        for (int y = f.Rect.Top; y < f.Rect.Bottom; ++y, src += f.Rect.Width())
            std::memcpy(&truth[y * w + f.Rect.Left], src, std::size_t(f.Rect.Width()) * 4);
        const Table table = shared              ? Table::Shared
                            : Fits(truth, seen) ? Table::Own
                                                : Table::Quantized;
        // Within one kind of table, the target changes only where the frame does.
        const TRect bound = k == 0 || table != before ? all : f.Rect;
        before = table;
        for (int y = bound.Top; y < bound.Bottom; ++y) {
            const std::size_t row = y * w;
            if (table != Table::Quantized) {
                std::memcpy(&target[row + bound.Left], &truth[row + bound.Left],
                            std::size_t(bound.Width()) * 4);
                continue;
            }
            for (int x = bound.Left; x < bound.Right; ++x)
                target[row + x] = palette[toIndex.Find(truth[row + x])];
        }
        const int64_t start = clock;
        clock += f.Ms;
        const TRect r = k == 0 ? all : Changed(shown.data(), w, target.data(), w, bound);
        if (r.Width() <= 0) {
            pending->EndMs = clock;
            continue;
        }
        if (pending) Put(out, *pending);
        Encoded e;
        e.Rect = r;
        e.StartMs = start;
        e.EndMs = clock;
        const auto each = [&](auto&& fn) {
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) fn(y * w + x);
        };
        same.clear();
        each([&](std::size_t p) { same.push_back(k > 0 && target[p] == shown[p]); });
        index.clear();
        if (table == Table::Own) {
            // The colours it changes pixels to first, so that the transparent index
            // comes right after them.
            ownIndex.Clear();
            const auto add = [&](std::size_t p) {
                if (ownIndex.Insert(target[p], int(e.Table.size())) == int(e.Table.size()))
                    e.Table.push_back(target[p]);
            };
            each([&](std::size_t p) {
                if (target[p] != shown[p] || k == 0) add(p);
            });
            each(add);
            each([&](std::size_t p) { index.push_back(uint8_t(ownIndex.Find(target[p]))); });
        } else {
            uint32_t lastColour = kNoColour;
            uint8_t lastIndex = 0;
            each([&](std::size_t p) {
                if (truth[p] != lastColour) {
                    lastColour = truth[p];
                    lastIndex = static_cast<uint8_t>(toIndex.Find(truth[p]));
                }
                index.push_back(lastIndex);
            });
        }
        coder.Code(index, same, r.Width(), table == Table::Own ? kTableSize : 1 << tableBits, e);
        // The codes use no entry from 2^MinCodeSize on.
        if (e.Table.size() > std::size_t{1} << e.MinCodeSize)
            e.Table.resize(std::size_t{1} << e.MinCodeSize);
        each([&](std::size_t p) { shown[p] = target[p]; });
        if (table == Table::Quantized) ++quantized_;
        ++written_;
        pending = std::move(e);
    }
    Put(out, *pending);
    out.push_back('\x3B');
    return out;
}

} // namespace render
