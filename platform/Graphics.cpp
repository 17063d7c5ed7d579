#include "Graphics.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <cstring>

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

// Qt's reader accepts truncated files (garbage rows) and some odd headers, so the
// header is checked against the file's size before decoding.
bool HeaderIsValid(const unsigned char* d, uint64_t size) {
    if (size < 26 || d[0] != 'B' || d[1] != 'M') return false;
    const uint64_t offBits = U32(d + 10);
    const uint64_t headerSize = U32(d + 14);
    if (14 + headerSize > size) return false;

    int64_t width, height;
    uint32_t planes, bits, compression = BI_RGB;
    uint64_t sizeImage = 0, colours = 0, entrySize, tableStart = 14 + headerSize;
    if (headerSize == 12) {
        width = U16(d + 18);
        height = U16(d + 20);
        planes = U16(d + 22);
        bits = U16(d + 24);
        entrySize = 3;
        if (bits == 16 || bits == 32) return false;
    } else if (headerSize >= 40) {
        width = static_cast<int32_t>(U32(d + 18));
        height = static_cast<int32_t>(U32(d + 22));
        planes = U16(d + 26);
        bits = U16(d + 28);
        compression = U32(d + 30);
        sizeImage = U32(d + 34);
        colours = U32(d + 46);
        entrySize = 4;
        if (compression == BI_BITFIELDS && headerSize == 40) tableStart += 12; // the masks
    } else {
        return false;
    }

    if (planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    switch (compression) {
    case BI_RGB: break;
    case BI_RLE8:
        if (bits != 8 || height < 0) return false;
        break;
    case BI_RLE4:
        if (bits != 4 || height < 0) return false;
        break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32) return false;
        break;
    default: return false;
    }
    const int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide) return false;
    if (width * rows > kMaxPixels) return false;

    if (bits <= 8) {
        const uint64_t most = uint64_t{1} << bits;
        if (colours > most) return false; // more entries than the depth can index
        if (colours == 0) colours = most;
    } else {
        colours = 0; // an optional table only hints at a display palette
    }
    if (tableStart + colours * entrySize > size) return false;
    // Qt reads the pixels from the end of the tables when the offset points
    // before it, and leaves the rows it cannot fill uninitialised.
    if (offBits < tableStart + colours * entrySize) return false;

    if (offBits >= size) return false;
    if (compression == BI_RLE8 || compression == BI_RLE4)
        return sizeImage != 0 && offBits + sizeImage <= size;
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    return offBits + stride * static_cast<uint64_t>(rows) <= size;
}

// Keeps the colour bits as they are: an alpha channel is dropped, not blended.
QImage ToRgb32(QImage image) {
    if (image.isNull() || image.format() == QImage::Format_RGB32) return image;
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) p[x] |= kOpaque;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

} // namespace

TBitmap::TBitmap() = default;

void TBitmap::SetWidth(int w) { SetSize(w, Height()); }
void TBitmap::SetHeight(int h) { SetSize(Width(), h); }

void TBitmap::SetSize(int w, int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == Width() && h == Height()) return;
    QImage next;
    if (w > 0 && h > 0) {
        next = QImage(w, h, QImage::Format_RGB32);
        if (next.isNull())
            throw Exception("Not enough memory for a bitmap of " + std::to_string(w) + " x " +
                            std::to_string(h));
        next.fill(kOpaque);
        const int cw = std::min(w, Width()), ch = std::min(h, Height());
        for (int y = 0; y < ch; ++y)
            std::memcpy(next.scanLine(y), image_.constScanLine(y), std::size_t(cw) * 4);
    }
    image_ = next;
    Changed(image_.rect());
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

void TBitmap::LoadFromMemory(const char* data, std::size_t size) {
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    if (!data || !HeaderIsValid(d, size)) throw EInvalidGraphic("Bitmap image is not valid");
    QByteArray bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    QImage decoded;
    if (!reader.read(&decoded)) throw EInvalidGraphic("Bitmap image is not valid");
    Assign(decoded);
}

void TBitmap::Assign(const QImage& image) {
    QImage next = ToRgb32(image);
    next.setDevicePixelRatio(1);
    image_ = next;
    Changed(image_.rect());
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

} // namespace

void TCanvas::CopyRect(const TRect& dest, TCanvas& src, const TRect& source) {
    TBitmap& to = owner_;
    TBitmap& from = src.owner_;
    if (to.Empty() || from.Empty()) return;

    const Span c = Clip(dest, source, to, from);
    if (c.w <= 0 || c.h <= 0) return;
    const int64_t w = c.w, h = c.h, dx = c.dx, dy = c.dy, sx = c.sx, sy = c.sy;

    QImage& di = to.Image();
    uchar* dBase = di.bits(); // detaches first, so a self-copy reads the same buffer
    const uchar* sBase = from.Image().constBits();
    const qsizetype dStride = di.bytesPerLine(), sStride = from.Image().bytesPerLine();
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
            to.Changed(QRect(int(dx), int(dy), int(w), int(h)));
            return;
        }
        // Only the rows that differ are written and marked, so a repaint redraws
        // what changed (an animation frame restores little of its board).
        int64_t first = -1, last = -1;
        for (int64_t row = 0; row < h; ++row) {
            uchar* d = dBase + (dy + row) * dStride;
            const uchar* s = sBase + (sy + row) * sStride;
            if (std::memcmp(d, s, std::size_t(dStride)) == 0) continue;
            std::memcpy(d, s, std::size_t(dStride));
            if (first < 0) first = row;
            last = row;
        }
        if (first >= 0) to.Changed(QRect(0, int(dy + first), int(w), int(last - first + 1)));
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
    to.Changed(QRect(int(dx), int(dy), int(w), int(h)));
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
    QImage& di = to.Image();
    uchar* dBase = di.bits();
    const uchar* mBase = m.Image().constBits();
    const uchar* sBase = sp.Image().constBits();
    const qsizetype dStride = di.bytesPerLine(), mStride = m.Image().bytesPerLine(),
                    sStride = sp.Image().bytesPerLine();
    for (int64_t row = 0; row < h; ++row) {
        auto* __restrict d = reinterpret_cast<uint32_t*>(dBase + (dy + row) * dStride) + dx;
        const auto* __restrict mk =
            reinterpret_cast<const uint32_t*>(mBase + (sy + row) * mStride) + sx;
        const auto* __restrict s =
            reinterpret_cast<const uint32_t*>(sBase + (sy + row) * sStride) + sx;
        for (int64_t x = 0; x < w; ++x) d[x] = (d[x] & mk[x]) | s[x] | kOpaque;
    }
    to.Changed(QRect(int(dx), int(dy), int(w), int(h)));
}

} // namespace platform
