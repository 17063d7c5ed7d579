#pragma once
// A picture's pixels as the tests compare them, whatever drew or decoded them; and BMP
// files decoded by the system's own reader (Qt's on Linux, Windows' on Windows), not by
// the program's.
#include "Graphics.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <QImage>
#include <QString>
#endif

// 0xFFRRGGBB, rows top-down.
struct Pixels {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Data;

    Pixels() = default;
    Pixels(int w, int h) : Width(w), Height(h), Data(std::size_t(w) * std::size_t(h)) {}
    bool Empty() const { return Data.empty(); }
    uint32_t At(int x, int y) const { return Data[std::size_t(y) * Width + x]; }
    void Set(int x, int y, uint32_t colour) { Data[std::size_t(y) * Width + x] = colour; }
    bool operator==(const Pixels&) const = default;
};

// On a failed comparison: the size, not every pixel.
inline void PrintTo(const Pixels& p, std::ostream* os) {
    *os << p.Width << " x " << p.Height << " pixels";
}

// A copy of a bitmap's pixels as they are now.
inline Pixels PixelsOf(const platform::TBitmap& b) {
    Pixels p(b.Width(), b.Height());
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) p.Set(x, y, b.Pixel(x, y) | 0xFF000000u);
    return p;
}

// Pixels whose colour differs (alpha ignored); -1 when the sizes differ.
inline int DifferingPixels(const Pixels& a, const Pixels& b) {
    if (a.Width != b.Width || a.Height != b.Height) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.Data.size(); ++i)
        n += (a.Data[i] & 0xFFFFFF) != (b.Data[i] & 0xFFFFFF);
    return n;
}

#ifdef _WIN32
// The BMP file at path (UTF-8); empty when the system cannot read it.
Pixels SystemBmp(const std::string& path); // in the Windows test support
#else
inline Pixels PixelsOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Pixels p(rgb.width(), rgb.height());
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) p.Set(x, y, rgb.pixel(x, y));
    return p;
}
inline int DifferingPixels(const QImage& a, const Pixels& b) {
    return DifferingPixels(PixelsOf(a), b);
}
inline int DifferingPixels(const QImage& a, const QImage& b) {
    return DifferingPixels(PixelsOf(a), PixelsOf(b));
}
inline Pixels SystemBmp(const std::string& path) {
    return PixelsOf(QImage(QString::fromStdString(path)));
}
#endif
