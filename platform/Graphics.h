#pragma once
// Bitmaps and drawing surfaces with raster operations.
#include "Sys.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // right and bottom exclusive
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

// Raster operations of a copy, with their Windows values.
enum TCopyMode : uint32_t {
    SRCCOPY = 0x00CC0020,  // d = s
    SRCAND = 0x008800C6,   // d = d AND s
    SRCPAINT = 0x00EE0086, // d = d OR s
};

class TBitmap;

// The drawing surface of a bitmap.
class TCanvas {
public:
    explicit TCanvas(TBitmap& owner) : owner_(owner) {}
    TCopyMode CopyMode = SRCCOPY;
    // Copies source's rectangle of src onto dest of this surface with CopyMode,
    // one to one (the two rectangles have the same size), clipped to both bitmaps.
    void CopyRect(const TRect& dest, TCanvas& src, const TRect& source);
    // The result of CopyRect with SRCAND from mask, then SRCPAINT from sprite, in
    // one pass (both sources share the rectangle source). CopyMode is left alone.
    void CopyMasked(const TRect& dest, TCanvas& mask, TCanvas& sprite, const TRect& source);

private:
    TBitmap& owner_;
};

// An in-memory picture. Pixels are 32-bit 0xFFRRGGBB, rows top-down without
// padding: the layout of a 32-bit top-down Windows DIB, so a window can show it as
// it is. Created empty (0 x 0).
class TBitmap {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int w);
    void SetHeight(int h);
    void SetSize(int w, int h);
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Reads a BMP file named relative to the working folder. A file that cannot
    // be opened throws EFOpenError ("Cannot open file "<full path>". <reason>");
    // content that is no valid bitmap, a truncated file included, throws
    // EInvalidGraphic ("Bitmap image is not valid"). On failure the bitmap keeps
    // what it held.
    void LoadFromFile(const std::string& fileName);
    // The same from bytes already in memory (pictures compiled into the program).
    void LoadFromMemory(const void* data, std::size_t size);
    // Takes over the pixels of another bitmap, as a copy.
    void Assign(const TBitmap& other);

    TCanvas& Canvas() { return canvas_; }

    uint32_t* ScanLine(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
    const uint32_t* ScanLine(int y) const {
        return pixels_.data() + std::size_t(y) * std::size_t(width_);
    }
    uint32_t Pixel(int x, int y) const { return ScanLine(y)[x]; }
    // Sets every pixel to colour (0xRRGGBB; the top byte is kept opaque) and reports it.
    void Fill(uint32_t colour);
    // Sets one pixel without reporting a change: for building pictures in bulk.
    void SetPixel(int x, int y, uint32_t colour) { ScanLine(y)[x] = colour | 0xFF000000u; }
    // The same pixels.
    friend bool operator==(const TBitmap& a, const TBitmap& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
    }

    // Called with the changed rectangle whenever the pixels change.
    std::function<void(const TRect&)> OnChange;
    void Changed(const TRect& r) {
        if (OnChange) OnChange(r);
    }

private:
    // Takes the pixels of a w x h picture, rows top-down.
    void Take(std::vector<uint32_t>&& pixels, int w, int h);

    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
    TCanvas canvas_{*this};
};

} // namespace platform
