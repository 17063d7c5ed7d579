#include "Graphics.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include <stb_image.h>

namespace platform {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int64_t kMaxSide = 16384;
// Bounds what a small compressed file may make us allocate (64 MB as 32-bit pixels).
constexpr int64_t kMaxPixels = int64_t{1} << 24;

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::string& s, std::size_t at, uint32_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8 & 0xFF);
}
void Put32(std::string& s, std::size_t at, uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

struct Header {
    int64_t width, height; // a negative height: rows stored top-down
    uint32_t bits, compression;
    uint64_t offBits, sizeImage, colours, entrySize, tableStart;
};

// The header, when it describes a picture that lies wholly inside the file.
// Decoders read truncated files as garbage rows and take some odd headers, so
// the header is checked against the file's size before decoding.
std::optional<Header> CheckedHeader(const unsigned char* d, uint64_t size) {
    if (size < 26 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
    Header h{};
    h.offBits = U32(d + 10);
    const uint64_t headerSize = U32(d + 14);
    if (14 + headerSize > size) return std::nullopt;

    uint32_t planes;
    h.compression = BI_RGB;
    h.tableStart = 14 + headerSize;
    if (headerSize == 12) {
        h.width = U16(d + 18);
        h.height = U16(d + 20);
        planes = U16(d + 22);
        h.bits = U16(d + 24);
        h.entrySize = 3;
        if (h.bits == 16 || h.bits == 32) return std::nullopt;
    } else if (headerSize >= 40) {
        h.width = static_cast<int32_t>(U32(d + 18));
        h.height = static_cast<int32_t>(U32(d + 22));
        planes = U16(d + 26);
        h.bits = U16(d + 28);
        h.compression = U32(d + 30);
        h.sizeImage = U32(d + 34);
        h.colours = U32(d + 46);
        h.entrySize = 4;
        if (h.compression == BI_BITFIELDS && headerSize == 40) h.tableStart += 12; // the masks
    } else {
        return std::nullopt;
    }

    const uint32_t bits = h.bits;
    if (planes != 1) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    switch (h.compression) {
    case BI_RGB: break;
    case BI_RLE8:
        if (bits != 8 || h.height < 0) return std::nullopt;
        break;
    case BI_RLE4:
        if (bits != 4 || h.height < 0) return std::nullopt;
        break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32) return std::nullopt;
        break;
    default: return std::nullopt;
    }
    const int64_t rows = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || rows == 0 || h.width > kMaxSide || rows > kMaxSide) return std::nullopt;
    if (h.width * rows > kMaxPixels) return std::nullopt;

    if (bits <= 8) {
        const uint64_t most = uint64_t{1} << bits;
        if (h.colours > most) return std::nullopt; // more entries than the depth can index
        if (h.colours == 0) h.colours = most;
    } else {
        h.colours = 0; // an optional table only hints at a display palette
    }
    if (h.tableStart + h.colours * h.entrySize > size) return std::nullopt;
    // The pixels may not start inside the tables.
    if (h.offBits < h.tableStart + h.colours * h.entrySize) return std::nullopt;

    if (h.offBits >= size) return std::nullopt;
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        if (h.sizeImage == 0 || h.offBits + h.sizeImage > size) return std::nullopt;
        return h;
    }
    const uint64_t stride = (static_cast<uint64_t>(h.width) * bits + 31) / 32 * 4;
    if (h.offBits + stride * static_cast<uint64_t>(rows) > size) return std::nullopt;
    return h;
}

// Run-length coded pixels as one index a byte, rows bottom-up, each row padded to
// four bytes; pixels the code skips or never reaches keep index 0.
std::string ExpandRle(const unsigned char* data, uint64_t size, const Header& h) {
    const int64_t width = h.width, rows = h.height;
    const int64_t stride = (width + 3) / 4 * 4;
    std::string out(std::size_t(stride * rows), '\0');
    const bool four = h.compression == BI_RLE4;
    int64_t x = 0, y = 0;
    auto put = [&](unsigned v) {
        if (x < width && y < rows) out[std::size_t(y * stride + x)] = char(v);
        ++x;
    };
    uint64_t i = 0;
    while (i + 1 < size && y < rows) {
        const unsigned count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                put(four ? (k % 2 == 0 ? value >> 4 : value & 0x0F) : value);
        } else if (value == 0) { // end of the row
            x = 0;
            ++y;
        } else if (value == 1) { // end of the picture
            break;
        } else if (value == 2) { // move right and up
            if (i + 1 >= size) break;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else { // value pixels as they are, padded to a 16-bit boundary
            const uint64_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > size) break;
            for (unsigned k = 0; k < value; ++k)
                put(four ? (k % 2 == 0 ? data[i + k / 2] >> 4 : data[i + k / 2] & 0x0F)
                         : data[i + k]);
            i += (bytes + 1) / 2 * 2;
        }
    }
    return out;
}

// A picture of up to 8 bits a pixel as a plain file that any decoder reads alike:
// an information header, the colour table filled up to the depth's size with black
// (an index past the file's table then reads black), uncompressed rows.
std::string PlainIndexedFile(const unsigned char* d, const Header& h) {
    const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    const uint32_t bits = rle ? 8 : h.bits;
    const uint64_t entries = uint64_t{1} << bits;
    const int64_t rows = h.height < 0 ? -h.height : h.height;
    const uint64_t stride = (static_cast<uint64_t>(h.width) * bits + 31) / 32 * 4;
    std::string pixels =
        rle ? ExpandRle(d + h.offBits, h.sizeImage, h)
            : std::string(reinterpret_cast<const char*>(d + h.offBits), stride * uint64_t(rows));
    const uint64_t offBits = 14 + 40 + entries * 4;
    std::string s(offBits, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, uint32_t(offBits + pixels.size()));
    Put32(s, 10, uint32_t(offBits));
    Put32(s, 14, 40);
    Put32(s, 18, uint32_t(h.width));
    Put32(s, 22, uint32_t(h.height));
    Put16(s, 26, 1);
    Put16(s, 28, bits);
    Put32(s, 34, uint32_t(pixels.size()));
    Put32(s, 46, uint32_t(entries));
    for (uint64_t k = 0; k < h.colours; ++k) {
        const unsigned char* e = d + h.tableStart + k * h.entrySize;
        std::memcpy(s.data() + 54 + k * 4, e, 3); // blue, green, red
    }
    return s + pixels;
}

// The usual form of a picture, read straight into the pixels: no decoder's buffer to fill and
// convert, which for a picture the board's size is 700 KB more of fresh memory to touch.
std::vector<uint32_t> Pixels24(const unsigned char* d, const Header& h) {
    const int64_t w = h.width, rows = h.height < 0 ? -h.height : h.height;
    const uint64_t stride = (uint64_t(w) * 3 + 3) / 4 * 4;
    std::vector<uint32_t> pixels(std::size_t(w * rows));
    for (int64_t y = 0; y < rows; ++y) {
        const unsigned char* p = d + h.offBits + stride * uint64_t(h.height < 0 ? y : rows - 1 - y);
        uint32_t* out = pixels.data() + y * w;
        for (int64_t x = 0; x < w; ++x, p += 3)
            out[x] = kOpaque | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    return pixels;
}

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

} // namespace

TBitmap::TBitmap() = default;

void TBitmap::SetWidth(int w) { SetSize(w, Height()); }
void TBitmap::SetHeight(int h) { SetSize(Width(), h); }

void TBitmap::SetSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == Width() && h == Height()) return;
    if (w == 0 || h == 0) w = h = 0;
    std::vector<uint32_t> next;
    try {
        next.assign(std::size_t(w) * std::size_t(h), kOpaque);
    } catch (const std::bad_alloc&) {
        throw Exception("Not enough memory for a bitmap of " + std::to_string(w) + " x " +
                        std::to_string(h));
    }
    const int cw = std::min(w, Width()), ch = std::min(h, Height());
    for (int y = 0; y < ch; ++y)
        std::memcpy(next.data() + std::size_t(y) * std::size_t(w), ScanLine(y),
                    std::size_t(cw) * 4);
    Take(std::move(next), w, h);
}

void TBitmap::Take(std::vector<uint32_t>&& pixels, int w, int h) {
    pixels_ = std::move(pixels);
    width_ = w;
    height_ = h;
    Changed({0, 0, w, h});
}

void TBitmap::Fill(uint32_t colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour | kOpaque);
    Changed({0, 0, width_, height_});
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    std::string bytes;
    {
        std::unique_ptr<TReadFile> file;
        try {
            file = std::make_unique<TReadFile>(fileName);
        } catch (const EInOutError& e) {
            throw EFOpenError(e.what());
        }
        bytes = file->ReadAll();
    }
    LoadFromMemory(bytes.data(), bytes.size());
}

void TBitmap::LoadFromMemory(const void* data, std::size_t size) {
    const auto* d = static_cast<const unsigned char*>(data);
    const std::optional<Header> h = d ? CheckedHeader(d, size) : std::nullopt;
    if (!h) throw EInvalidGraphic("Bitmap image is not valid");
    if (h->bits == 24 && h->compression == BI_RGB)
        return Take(Pixels24(d, *h), int(h->width), int(h->height < 0 ? -h->height : h->height));
    std::string plain;
    if (h->bits <= 8) {
        plain = PlainIndexedFile(d, *h);
        d = reinterpret_cast<const unsigned char*>(plain.data());
        size = plain.size();
    }
    int w = 0, rows = 0, channels = 0;
    const std::unique_ptr<unsigned char, StbFree> rgba(
        stbi_load_from_memory(d, static_cast<int>(size), &w, &rows, &channels, 4));
    if (!rgba || w != h->width || rows != (h->height < 0 ? -h->height : h->height))
        throw EInvalidGraphic("Bitmap image is not valid");
    std::vector<uint32_t> pixels(std::size_t(w) * std::size_t(rows));
    // An alpha channel is dropped, not blended: the colour bits count as they are.
    const unsigned char* p = rgba.get();
    for (uint32_t& px : pixels) {
        px = kOpaque | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        p += 4;
    }
    Take(std::move(pixels), w, rows);
}

void TBitmap::Assign(const TBitmap& other) {
    if (&other == this) return;
    std::vector<uint32_t> pixels = other.pixels_;
    Take(std::move(pixels), other.width_, other.height_);
}

namespace {

// The part of a one-to-one copy that lies inside both bitmaps; 64-bit so that
// extreme rectangles cannot overflow; never scaled.
struct Span {
    int64_t dx, dy, sx, sy, w, h;
};

Span Clip(const TRect& dest, const TRect& source, const TBitmap& to, const TBitmap& from) {
    Span c{dest.Left,
           dest.Top,
           source.Left,
           source.Top,
           std::min<int64_t>(dest.Width(), source.Width()),
           std::min<int64_t>(dest.Height(), source.Height())};
    auto clipStart = [](int64_t& a, int64_t& b, int64_t& len) {
        const int64_t cut = std::max<int64_t>({0, -a, -b});
        a += cut;
        b += cut;
        len -= cut;
    };
    clipStart(c.dx, c.sx, c.w);
    clipStart(c.dy, c.sy, c.h);
    c.w = std::min({c.w, to.Width() - c.dx, from.Width() - c.sx});
    c.h = std::min({c.h, to.Height() - c.dy, from.Height() - c.sy});
    return c;
}

// Whether n bytes are the same, compared a word at a time: the C runtime's memcmp is a plain
// byte loop on some systems (Wine's), and an animation frame compares a whole board.
bool SameBytes(const uint8_t* a, const uint8_t* b, std::size_t n) {
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        uint64_t diff = 0;
        for (std::size_t k = 0; k < 64; k += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i + k, 8);
            std::memcpy(&y, b + i + k, 8);
            diff |= x ^ y;
        }
        if (diff) return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace

void TCanvas::CopyRect(const TRect& dest, TCanvas& src, const TRect& source) {
    TBitmap& to = owner_;
    TBitmap& from = src.owner_;
    if (to.Empty() || from.Empty()) return;

    const Span c = Clip(dest, source, to, from);
    if (c.w <= 0 || c.h <= 0) return;
    const int64_t w = c.w, h = c.h, dx = c.dx, dy = c.dy, sx = c.sx, sy = c.sy;

    auto* dBase = reinterpret_cast<uint8_t*>(to.ScanLine(0));
    const auto* sBase = reinterpret_cast<const uint8_t*>(std::as_const(from).ScanLine(0));
    const int64_t dStride = int64_t{to.Width()} * 4, sStride = int64_t{from.Width()} * 4;
    const bool self = dBase == sBase;
    // Overlapping self-copies must read each source pixel before it is overwritten.
    const bool upward = self && dy > sy;
    const bool leftward = self && dy == sy && dx > sx;
    const TCopyMode mode = CopyMode;

    // Whole rows of bitmaps alike in layout are one block: a single copy.
    if (mode != SRCAND && mode != SRCPAINT && dx == 0 && sx == 0 && dStride == sStride &&
        w * 4 == dStride) {
        if (self) {
            std::memmove(dBase + dy * dStride, sBase + sy * sStride, std::size_t(h * dStride));
            to.Changed(Rect(int(dx), int(dy), int(dx + w), int(dy + h)));
            return;
        }
        // Only the rows that differ are written and marked, so a repaint redraws
        // what changed (an animation frame restores little of its board).
        int64_t first = -1, last = -1;
        for (int64_t row = 0; row < h; ++row) {
            uint8_t* d = dBase + (dy + row) * dStride;
            const uint8_t* s = sBase + (sy + row) * sStride;
            if (SameBytes(d, s, std::size_t(dStride))) continue;
            std::memcpy(d, s, std::size_t(dStride));
            if (first < 0) first = row;
            last = row;
        }
        if (first >= 0) to.Changed(Rect(0, int(dy + first), int(w), int(dy + last + 1)));
        return;
    }

    for (int64_t i = 0; i < h; ++i) {
        const int64_t row = upward ? h - 1 - i : i;
        auto* d = reinterpret_cast<uint32_t*>(dBase + (dy + row) * dStride) + dx;
        const auto* s = reinterpret_cast<const uint32_t*>(sBase + (sy + row) * sStride) + sx;
        switch (mode) {
        case SRCAND:
            if (leftward)
                for (int64_t x = w - 1; x >= 0; --x) d[x] = (d[x] & s[x]) | kOpaque;
            else
                for (int64_t x = 0; x < w; ++x) d[x] = (d[x] & s[x]) | kOpaque;
            break;
        case SRCPAINT:
            if (leftward)
                for (int64_t x = w - 1; x >= 0; --x) d[x] |= s[x] | kOpaque;
            else
                for (int64_t x = 0; x < w; ++x) d[x] |= s[x] | kOpaque;
            break;
        default: std::memmove(d, s, std::size_t(w) * 4); break;
        }
    }
    to.Changed(Rect(int(dx), int(dy), int(dx + w), int(dy + h)));
}

void TCanvas::CopyMasked(const TRect& dest, TCanvas& mask, TCanvas& sprite, const TRect& source) {
    TBitmap& to = owner_;
    TBitmap& m = mask.owner_;
    TBitmap& sp = sprite.owner_;
    // Sources that are the destination, or of another size, take the two plain copies.
    if (&m == &to || &sp == &to || m.Width() != sp.Width() || m.Height() != sp.Height() ||
        to.Empty() || m.Empty()) {
        const TCopyMode keep = CopyMode;
        CopyMode = SRCAND;
        CopyRect(dest, mask, source);
        CopyMode = SRCPAINT;
        CopyRect(dest, sprite, source);
        CopyMode = keep;
        return;
    }
    const Span c = Clip(dest, source, to, m);
    if (c.w <= 0 || c.h <= 0) return;
    const int64_t w = c.w, h = c.h, dx = c.dx, dy = c.dy, sx = c.sx, sy = c.sy;
    auto* dBase = reinterpret_cast<uint8_t*>(to.ScanLine(0));
    const auto* mBase = reinterpret_cast<const uint8_t*>(std::as_const(m).ScanLine(0));
    const auto* sBase = reinterpret_cast<const uint8_t*>(std::as_const(sp).ScanLine(0));
    const int64_t dStride = int64_t{to.Width()} * 4, mStride = int64_t{m.Width()} * 4,
                  sStride = int64_t{sp.Width()} * 4;
    for (int64_t row = 0; row < h; ++row) {
        auto* __restrict d = reinterpret_cast<uint32_t*>(dBase + (dy + row) * dStride) + dx;
        const auto* __restrict mk =
            reinterpret_cast<const uint32_t*>(mBase + (sy + row) * mStride) + sx;
        const auto* __restrict s =
            reinterpret_cast<const uint32_t*>(sBase + (sy + row) * sStride) + sx;
        for (int64_t x = 0; x < w; ++x) d[x] = (d[x] & mk[x]) | s[x] | kOpaque;
    }
    to.Changed(Rect(int(dx), int(dy), int(dx + w), int(dy + h)));
}

} // namespace platform
