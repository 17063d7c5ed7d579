#pragma once
// Bitmaps and drawing surfaces with raster operations.
#include "Sys.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>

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

// An in-memory picture, 32-bit RGB. Created empty (0 x 0).
class TBitmap {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    void SetWidth(int w);
    void SetHeight(int h);
    void SetSize(int w, int h);
    bool Empty() const { return image_.isNull(); }

    // Reads a BMP file named relative to the working folder. A file that cannot
    // be opened throws EFOpenError ("Cannot open file "<full path>". <reason>");
    // content that is no valid bitmap, a truncated file included, throws
    // EInvalidGraphic ("Bitmap image is not valid"). On failure the bitmap keeps
    // what it held.
    void LoadFromFile(const std::string& fileName);
    // The same from bytes already in memory.
    void LoadFromMemory(const char* data, std::size_t size);
    // Takes a picture as it is (resources compiled into the program).
    void Assign(const QImage& image);

    TCanvas& Canvas() { return canvas_; }
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

    // Called with the changed rectangle whenever the pixels change.
    std::function<void(const QRect&)> OnChange;
    void Changed(const QRect& r) {
        if (OnChange) OnChange(r);
    }

private:
    QImage image_;
    TCanvas canvas_{*this};
};

} // namespace platform
