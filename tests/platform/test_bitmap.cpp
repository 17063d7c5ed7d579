/*
 * Checks bitmaps and canvas copies against pictures computed in memory. Bmp lays out a BMP file as
 * a string, Load hands it to a TBitmap, and ExpectPixels compares the result with the formula the
 * picture was made from. The load tests cover accepted layouts, damaged content that must leave
 * the previous picture in place, and files that cannot be opened. The canvas tests fill small
 * pictures, copy rectangles and derive the wanted pixels from the same formulas. Where changes are
 * counted, OnChange is attached after the set-up, so that only the step under test is recorded.
 */
#include "Child.h"
#include "Graphics.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Pixel() is expected to report a full alpha byte whatever was stored, so wanted colours written
// as 0x00RRGGBB are combined with this before they are compared.
constexpr uint32_t kOpaque = 0xFF000000u;

// Little-endian, low byte first; bits above the 16th are dropped. It overwrites in place, so the
// string must already reach at + 2 bytes.
void Put16(std::string& s, std::size_t at, uint32_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8 & 0xFF);
}
// The low half goes first: 0x12345678 becomes the bytes 78 56 34 12. A negative number cast to
// uint32_t is stored as its two's complement, which is how a negative height gets into the header.
void Put32(std::string& s, std::size_t at, uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

// A BMP file written byte by byte, as Windows lays it out.
struct Bmp {
    // The tests fill this struct with designated initialisers, which must follow the declaration
    // order, so moving a member breaks them.
    int bits = 24;
    int width = 5, height = 3; // a negative height stores the rows top-down
    // Chooses the layout: 12 is the old header with 16-bit sizes and 3-byte palette entries, 40
    // the common one, and from 108 on the header has room for the masks and a colour space.
    uint32_t headerSize = 40;
    // 0 is plain rows, 1 is RLE8 and 3 is bit fields. It does not encode anything here: for 1 the
    // caller supplies the encoded bytes in rle.
    uint32_t compression = 0;
    std::vector<uint32_t> palette{};               // 0x00RRGGBB
    std::vector<uint32_t> masks{};                 // BI_BITFIELDS: red, green, blue (, alpha)
    bool writeColourCount = false;                 // else 0: the full table for the depth
    // Must be set whenever rle is empty, since calling an empty std::function throws.
    std::function<uint32_t(int x, int y)> value{}; // index or 0xAARRGGBB; y from the top
    std::string rle{};                             // compressed pixel data instead of value

    // Makes the pixel data first, because the header records its size, then writes the header and
    // palette into a zeroed block that ends where the pixels begin. Header fields that are not
    // written therefore stay 0.
    std::string Bytes() const {
        const bool core = headerSize == 12;
        const int rows = height < 0 ? -height : height;
        // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits, (120 +
        // 31) / 32 = 4 words, so 16 bytes with one of padding; five 1-bit pixels still take 4
        // bytes.
        const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
        std::string pixels = rle;
        if (rle.empty()) {
            pixels.assign(stride * rows, '\0');
            for (int i = 0; i < rows; ++i) {
                // With a positive height the bottom row comes first in the file: for height 3,
                // stored row 0 is y = 2. With a negative height the stored order is the order of
                // y.
                const int y = height > 0 ? rows - 1 - i : i;
                char* row = pixels.data() + i * stride;
                for (int x = 0; x < width; ++x) {
                    const uint32_t v = value(x, y);
                    if (bits <= 8) {
                        // The leftmost pixel takes the highest bits. At 4 bits, x = 0 is shifted
                        // by 4 and x = 1 by 0, both into byte 0. The OR relies on the rows
                        // starting as zeros and on the index fitting into the depth.
                        row[x * bits / 8] |= char(v << (8 - bits - x * bits % 8));
                    } else {
                        // Low byte first, so 0xRRGGBB is stored as blue, green, red. At 24 bits
                        // the top byte of the value is dropped; at 32 bits it becomes the fourth
                        // byte.
                        for (int b = 0; b < bits / 8; ++b)
                            row[x * bits / 8 + b] = char(v >> (8 * b));
                    }
                }
            }
        }
        // After a 40-byte header the three masks are a separate 12-byte block that pushes the
        // palette and pixels back. Longer headers contain the masks, so they need no extra room.
        const std::size_t extraMasks = (compression == 3 && headerSize == 40) ? 12 : 0;
        const std::size_t entry = core ? 3 : 4;
        // Where the pixels start: 14 + 40 = 54 without a palette, 26 with the old header, and 54 +
        // 256 * 4 = 1078 with a full 8-bit table.
        const std::size_t offBits = 14 + headerSize + extraMasks + palette.size() * entry;
        std::string s(offBits, '\0');
        s[0] = 'B';
        s[1] = 'M';
        Put32(s, 2, uint32_t(offBits + pixels.size()));
        Put32(s, 10, uint32_t(offBits));
        Put32(s, 14, headerSize);
        // The old header ends after the depth, so compression, masks and the colour count have no
        // place in it and those members are not written.
        if (core) {
            Put16(s, 18, width);
            Put16(s, 20, height);
            Put16(s, 22, 1);
            Put16(s, 24, bits);
        } else {
            Put32(s, 18, uint32_t(width));
            Put32(s, 22, uint32_t(height));
            Put16(s, 26, 1);
            Put16(s, 28, bits);
            Put32(s, 30, compression);
            Put32(s, 34, uint32_t(pixels.size()));
            Put32(s, 38, 2835);
            Put32(s, 42, 2835);
            // A count of 0 means as many entries as the depth allows, 256 at 8 bits. A shorter
            // table must state its size, or its missing entries would be taken from the pixel
            // data.
            Put32(s, 46, writeColourCount ? uint32_t(palette.size()) : 0);
            // Offset 54 is both the end of a 40-byte header and the place of the masks inside a
            // longer one. With the 40-byte header at most three masks fit, as only 12 bytes are
            // set aside.
            for (std::size_t i = 0; i < masks.size(); ++i) Put32(s, 54 + 4 * i, masks[i]);
            if (headerSize >= 108) Put32(s, 70, 0x73524742); // 'sRGB'
        }
        for (std::size_t i = 0; i < palette.size(); ++i) {
            // Entries are stored blue, green, red. The fourth byte, present in all but the old
            // header, stays 0.
            const std::size_t at = 14 + headerSize + extraMasks + i * entry;
            s[at] = char(palette[i] & 0xFF);
            s[at + 1] = char(palette[i] >> 8 & 0xFF);
            s[at + 2] = char(palette[i] >> 16 & 0xFF);
        }
        return s + pixels;
    }
};

// Green is 255 - i, so up to 256 entries no two colours are equal and a wrong index shows as a
// wrong pixel. Entry 1, for example, is 0x15FE07.
std::vector<uint32_t> Ramp(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(uint32_t((i * 16 + 5) & 0xFF) << 16 | uint32_t(255 - i) << 8 |
                    uint32_t(i * 7 & 0xFF));
    return p;
}

// Gives each pixel of the 5 x 3 picture its own colour with three different channels, so swapped
// channels, rows or columns are noticed. Pixel (4, 2) is 163, 121, 160. From x = 7 or y = 5 on a
// channel would pass 255 and spill into the next.
uint32_t Rgb(int x, int y) {
    return uint32_t(x * 40 + 3) << 16 | uint32_t(y * 60 + 1) << 8 | uint32_t(200 - x * 10);
}

// Takes the wanted colours without alpha. The sizes are asserted first so that the loop does not
// read outside the picture. A failed assertion leaves only this helper; the calling test goes on.
void ExpectPixels(const TBitmap& b, int w, int h, const std::function<uint32_t(int, int)>& rgb,
                  const std::string& what) {
    ASSERT_EQ(b.Width(), w) << what;
    ASSERT_EQ(b.Height(), h) << what;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(b.Pixel(x, y), kOpaque | rgb(x, y)) << what << " at " << x << "," << y;
}

// Passes the exact length, so a string cut short is seen as a file that ends there.
void Load(TBitmap& b, const std::string& bytes) { b.LoadFromMemory(bytes.data(), bytes.size()); }

} // namespace

TEST(TBitmapLoad, DecodesEveryDepthToExactPixels) {
    const std::vector<uint32_t> mono = {0x000000, 0xFFFFFF};
    const std::vector<uint32_t> p16 = Ramp(16), p256 = Ramp(256), p20 = Ramp(20);
    // Makes palette indices below n in a pattern that varies along both axes. For n = 2 it is a
    // checkerboard; for n = 20 pixel (4, 2) gives 26 % 20 = 6.
    auto index = [](int n) { return [n](int x, int y) { return uint32_t(x * 3 + y * 7) % n; }; };
    // RLE8 of a 4 x 2 picture: bottom row 1 1 1 1, top row 2 2 3 3.
    const std::string rle("\x04\x01\x00\x00\x02\x02\x02\x03\x00\x01", 10);
    // Each row pairs a file with the colours it must decode to. The two 32-bit rows carry a fourth
    // byte of 0x80 and of 0, and both must still come out opaque.
    const struct {
        std::string name;
        Bmp bmp;
        std::function<uint32_t(int, int)> rgb;
    } cases[] = {
        {"1-bit mask",
         {.bits = 1, .palette = mono, .value = index(2)},
         [&](int x, int y) { return mono[index(2)(x, y)]; }},
        {"4-bit",
         {.bits = 4, .palette = p16, .value = index(16)},
         [&](int x, int y) { return p16[index(16)(x, y)]; }},
        {"8-bit",
         {.bits = 8, .palette = p256, .value = index(256)},
         [&](int x, int y) { return p256[index(256)(x, y)]; }},
        {"8-bit, short table",
         {.bits = 8, .palette = p20, .writeColourCount = true, .value = index(20)},
         [&](int x, int y) { return p20[index(20)(x, y)]; }},
        {"24-bit", {.value = Rgb}, Rgb},
        {"24-bit top-down", {.height = -3, .value = Rgb}, Rgb},
        {"24-bit, old header", {.headerSize = 12, .value = Rgb}, Rgb},
        {"32-bit, fourth byte ignored",
         {.bits = 32, .value = [](int x, int y) { return 0x80000000 | Rgb(x, y); }},
         Rgb},
        {"32-bit with an alpha mask at 0",
         {.bits = 32,
          .headerSize = 124,
          .compression = 3,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
          .value = Rgb},
         Rgb},
        {"RLE8",
         {.bits = 8, .width = 4, .height = 2, .compression = 1, .palette = p256, .rle = rle},
         [&](int x, int y) {
             // y == 1 is the bottom row, which the data gives first as one run of four; the top
             // row is two runs of two, hence the split at x = 2.
             return p256[y == 1 ? 1 : x < 2 ? 2 : 3];
         }},
    };
    for (const auto& c : cases) {
        TBitmap b;
        ASSERT_NO_THROW(Load(b, c.bmp.Bytes())) << c.name;
        // The top-down case has a height of -3, but the loaded bitmap must report 3.
        ExpectPixels(b, c.bmp.width, std::abs(c.bmp.height), c.rgb, c.name);
    }
}

// The bare name resolves only because TempDir has made its folder the working folder, so dir has
// to outlive the load.
TEST(TBitmapLoad, FromFileReadsTheNamedFileInTheWorkingFolder) {
    TempDir dir;
    dir.Write("pic.bmp", Bmp{.value = Rgb}.Bytes());
    TBitmap b;
    b.LoadFromFile("pic.bmp");
    ExpectPixels(b, 5, 3, Rgb, "file");
}

TEST(TBitmapLoad, InvalidContentIsRefusedAndTheOldPictureKept) {
    const std::string good = Bmp{.value = Rgb}.Bytes();
    // Returns a changed copy of good, which itself stays intact for the next row of the table.
    auto with = [&](const std::function<void(std::string&)>& change) {
        std::string s = good;
        change(s);
        return s;
    };
    // The data holds only the bottom row, a run of four pixels, and then the end mark. The top row
    // is left out, and such a file must still load.
    const std::string goodRle = Bmp{.bits = 8,
                                    .width = 4,
                                    .height = 2,
                                    .compression = 1,
                                    .palette = Ramp(256),
                                    .rle = std::string("\x04\x01\x00\x01", 4)}
                                    .Bytes();
    // good is 102 bytes long: 54 of headers and three rows of 16. The pixels need 48 bytes, so a
    // data offset of 60 leaves 42, six too few.
    const struct {
        std::string name, bytes;
    } cases[] = {
        {"empty", ""},
        {"not a bitmap", "hello, this is text and no picture at all"},
        {"truncated by one byte", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 54)},
        {"signature", with([](std::string& s) { s[1] = 'X'; })},
        {"header size 20", with([](std::string& s) { Put32(s, 14, 20); })},
        {"header beyond the file", with([](std::string& s) { Put32(s, 14, 4000); })},
        {"width 0", with([](std::string& s) { Put32(s, 18, 0); })},
        {"negative width", with([](std::string& s) { Put32(s, 18, uint32_t(-5)); })},
        {"height 0", with([](std::string& s) { Put32(s, 22, 0); })},
        {"100000 x 100000", with([](std::string& s) {
             // Each side fits its field, but the product does not fit 32 bits: rows of 300000
             // bytes times 100000 are 30000000000 bytes. A size check done in 32 bits would wrap
             // around.
             Put32(s, 18, 100000);
             Put32(s, 22, 100000);
         })},
        {"planes 2", with([](std::string& s) { Put16(s, 26, 2); })},
        {"7 bits", with([](std::string& s) { Put16(s, 28, 7); })},
        {"RLE8 on 24 bits", with([](std::string& s) { Put32(s, 30, 1); })},
        {"JPEG compression", with([](std::string& s) { Put32(s, 30, 4); })},
        {"bit fields on 24 bits", with([](std::string& s) { Put32(s, 30, 3); })},
        {"data offset beyond the file", with([](std::string& s) { Put32(s, 10, 4000); })},
        {"data offset leaves too few rows", with([](std::string& s) { Put32(s, 10, 60); })},
        {"data offset inside the header", with([](std::string& s) { Put32(s, 10, 0); })},
        {"palette beyond the file",
         [] {
             // This file is 74 bytes long: 62 up to the pixels and three rows of 4. A table of 200
             // entries from offset 54 would end at 854.
             std::string s = Bmp{
                 .bits = 1,
                 .palette = {0, 0xFFFFFF},
                 .writeColourCount = true,
                 .value = [](int, int) {
                     return 1u;
                 }}.Bytes();
             Put32(s, 46, 200); // 200 entries claimed, 2 present
             return s;
         }()},
        {"RLE without its size",
         [&] {
             // Runs have no fixed length, so the size of the data cannot be worked out from width,
             // height and depth as it can for plain rows.
             std::string s = goodRle;
             Put32(s, 34, 0);
             return s;
         }()},
        {"RLE size beyond the file",
         [&] {
             std::string s = goodRle;
             Put32(s, 34, 5000);
             return s;
         }()},
        {"RLE top-down",
         [&] {
             // The BMP format allows the top-down order only for uncompressed data, so a negative
             // height together with RLE8 is refused.
             std::string s = goodRle;
             Put32(s, 22, uint32_t(-2));
             return s;
         }()},
    };
    // One bitmap serves the whole table, so each refusal is tested on an object that already holds
    // a picture and must still hold it for the next row.
    TBitmap b;
    Load(b, good);
    TBitmap rle;
    ASSERT_NO_THROW(Load(rle, goodRle)); // the RLE rows above differ from it in one field only
    for (const auto& c : cases) {
        try {
            Load(b, c.bytes);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid") << c.name;
        }
        // Checked after each row, so a load that cleared or resized the bitmap before finding the
        // fault is caught with the name of its case.
        ExpectPixels(b, 5, 3, Rgb, c.name + ": the old picture");
    }
}

TEST(TBitmapLoad, FilesThatCannotBeOpenedGiveTheSystemReason) {
    TempDir dir;
    // On Linux a folder can be opened for reading and fails only when it is read, so this row
    // covers another path than the missing file.
    fs::create_directory("folder.bmp");
    const struct {
        std::string name, reason;
    } cases[] = {
        {"missing.bmp", "No such file or directory"},
        {"folder.bmp", "Is a directory"},
    };
    for (const auto& c : cases) {
        TBitmap b;
        try {
            b.LoadFromFile(c.name);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const EFOpenError& e) {
            // The load was given a bare name, but the message must contain the full path.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + (dir.Path() / c.name).string() + "\". " + c.reason);
        }
        EXPECT_TRUE(b.Empty());
    }
}

// Root opens anything, so the denial is tried by a child running as "nobody".
TEST(TBitmapLoad, AnUnreadableFileIsDenied) {
    // The folder gets mode 0755 so that another user can pass through it. Otherwise the refusal
    // could come from the folder, with the same text, and say nothing about the file's own mode of
    // 0.
    TempDir dir;
    dir.Write("secret.bmp", Bmp{.value = Rgb}.Bytes());
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod("secret.bmp", 0);
    const std::string text = InChild(
        [] {
            // The outcome goes back as text and is compared in the parent, because a failed
            // expectation inside a child process would not count in this one.
            try {
                TBitmap b;
                b.LoadFromFile("secret.bmp");
                return std::string("loaded");
            } catch (const EFOpenError& e) {
                return std::string(e.what());
            }
        },
        true);
    EXPECT_EQ(text, "Cannot open file \"" + (dir.Path() / "secret.bmp").string() +
                        "\". Permission denied");
}

namespace {

// Sizes the bitmap before writing, then sets pixel by pixel. The values carry no alpha, yet the
// tests expect them back opaque.
void Fill(TBitmap& b, int w, int h, const std::function<uint32_t(int, int)>& v) {
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, v(x, y));
}

// Each pixel names its place, so a misplaced copy shows.
uint32_t Place(int x, int y) { return uint32_t(x) << 8 | uint32_t(y); }

} // namespace

TEST(TCanvasCopyRect, RasterOperationsAreBitExact) {
    // 0x5A3C0F against 0xF0F0F0 and 0x0F0F0F meets every pairing of bits.
    const struct {
        // first is the wanted result over the source pixel 0xF0F0F0, second the one over 0x0F0F0F.
        // For SRCAND, 5A & F0 = 50, 3C & F0 = 30 and 0F & F0 = 00 give 0x503000. Alpha must stay
        // FF in all modes.
        TCopyMode mode;
        uint32_t first, second;
    } cases[] = {
        {SRCCOPY, 0xFFF0F0F0, 0xFF0F0F0F},
        {SRCAND, 0xFF503000, 0xFF0A0C0F},
        {SRCPAINT, 0xFFFAFCFF, 0xFF5F3F0F},
    };
    for (const auto& c : cases) {
        TBitmap dest, src;
        Fill(dest, 4, 3, [](int, int) { return 0x5A3C0Fu; });
        Fill(src, 2, 1, [](int x, int) { return x == 0 ? 0xF0F0F0u : 0x0F0F0Fu; });
        // The mode is taken from the canvas that is written to, not from the source.
        dest.Canvas().CopyMode = c.mode;
        dest.Canvas().CopyRect(Rect(1, 1, 3, 2), src.Canvas(), Rect(0, 0, 2, 1));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // Right and bottom are exclusive, so Rect(1, 1, 3, 2) covers just (1, 1) and (2,
                // 1). The other ten pixels must keep their colour.
                const uint32_t want = y != 1 || x == 0 || x == 3 ? 0xFF5A3C0F
                                      : x == 1                   ? c.first
                                                                 : c.second;
                EXPECT_EQ(dest.Pixel(x, y), want) << c.mode << " at " << x << "," << y;
            }
    }
}

TEST(TCanvasCopyRect, ClipsToBothPicturesAndNeverScales) {
    const struct {
        std::string name;
        // The wanted area is the common size of both rectangles, cut to the 4 x 4 destination and
        // the 6 x 6 source. In "source off the top-left" the source place is (x - 2, y - 1), which
        // is inside the picture only from x = 2 and y = 1, leaving Rect(2, 1, 3, 3).
        TRect dest, source;
        int dx, dy; // source place = dest place + (dx, dy) inside the copied area
        TRect copied;
    } cases[] = {
        {"inside", Rect(1, 1, 3, 3), Rect(0, 0, 2, 2), -1, -1, Rect(1, 1, 3, 3)},
        {"dest off the top-left", Rect(-1, -1, 2, 2), Rect(0, 0, 3, 3), 1, 1, Rect(0, 0, 2, 2)},
        {"source off the top-left", Rect(0, 0, 3, 3), Rect(-2, -1, 1, 2), -2, -1, Rect(2, 1, 3, 3)},
        {"dest past the bottom-right", Rect(3, 2, 8, 9), Rect(0, 0, 5, 7), -3, -2,
         Rect(3, 2, 4, 4)},
        {"source past its picture", Rect(0, 0, 4, 4), Rect(4, 4, 8, 8), 4, 4, Rect(0, 0, 2, 2)},
        {"smaller dest: common size", Rect(0, 0, 2, 1), Rect(1, 1, 6, 6), 1, 1, Rect(0, 0, 2, 1)},
        {"smaller source: common size", Rect(0, 0, 4, 4), Rect(5, 5, 6, 7), 5, 5, Rect(0, 0, 1, 1)},
        {"entirely outside", Rect(10, 10, 12, 12), Rect(0, 0, 2, 2), 0, 0, Rect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        TBitmap dest, src;
        Fill(dest, 4, 4, [](int, int) { return 0x123456u; });
        Fill(src, 6, 6, Place);
        std::vector<TRect> changed;
        dest.OnChange = [&](const TRect& r) { changed.push_back(r); };
        dest.Canvas().CopyRect(c.dest, src.Canvas(), c.source);
        const TRect& in = c.copied;
        auto inside = [&](int x, int y) {
            return x >= in.Left && x < in.Right && y >= in.Top && y < in.Bottom;
        };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(dest.Pixel(x, y),
                          kOpaque | (inside(x, y) ? Place(x + c.dx, y + c.dy) : 0x123456u))
                    << c.name << " at " << x << "," << y;
        // A copy reports exactly the clipped area, once, and reports nothing if no pixel was
        // copied.
        if (in.Width() <= 0 || in.Height() <= 0) EXPECT_TRUE(changed.empty()) << c.name;
        else EXPECT_EQ(changed, std::vector<TRect>{in}) << c.name;
    }
}

// Overlapping copies within one picture act as if the source were read first.
TEST(TCanvasCopyRect, CopiesWithinOnePicture) {
    const struct {
        std::string name;
        TCopyMode mode;
        TRect dest, source;
    } cases[] = {
        {"right", SRCCOPY, Rect(1, 0, 6, 6), Rect(0, 0, 5, 6)},
        {"left", SRCCOPY, Rect(0, 0, 5, 6), Rect(1, 0, 6, 6)},
        {"down", SRCCOPY, Rect(0, 2, 6, 6), Rect(0, 0, 6, 4)},
        {"up", SRCCOPY, Rect(0, 0, 6, 4), Rect(0, 2, 6, 6)},
        {"diagonal", SRCCOPY, Rect(1, 1, 6, 6), Rect(0, 0, 5, 5)},
        {"OR right", SRCPAINT, Rect(2, 0, 6, 6), Rect(0, 0, 4, 6)},
        {"AND down-left", SRCAND, Rect(0, 1, 5, 6), Rect(1, 0, 6, 5)},
        {"onto itself", SRCCOPY, Rect(0, 0, 6, 6), Rect(0, 0, 6, 6)},
    };
    // The multiplier is odd and the 36 sums differ, so after the cut to 24 bits no two pixels
    // share a value.
    auto start = [](int x, int y) { return uint32_t(x * 37 + y * 101) * 0x010203u & 0xFFFFFFu; };
    for (const auto& c : cases) {
        TBitmap b;
        Fill(b, 6, 6, start);
        b.Canvas().CopyMode = c.mode;
        b.Canvas().CopyRect(c.dest, b.Canvas(), c.source);
        const int dx = c.source.Left - c.dest.Left, dy = c.source.Top - c.dest.Top;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // Computed from start and never read back from b, which models a source read in
                // full before the first write. For "right", dx is -1 and (1, y) wants the old (0,
                // y); a plain left-to-right copy would smear column 0 over the row.
                uint32_t want = start(x, y);
                if (x >= c.dest.Left && x < c.dest.Right && y >= c.dest.Top && y < c.dest.Bottom) {
                    const uint32_t s = start(x + dx, y + dy);
                    want = c.mode == SRCCOPY ? s : c.mode == SRCAND ? want & s : want | s;
                }
                ASSERT_EQ(b.Pixel(x, y), kOpaque | want) << c.name << " at " << x << "," << y;
            }
    }
}

// Covers an empty picture as source and as destination. Neither copy may report a change, give the
// empty picture a size or touch the full one.
TEST(TCanvasCopyRect, EmptyPicturesCopyNothing) {
    TBitmap empty, full;
    Fill(full, 2, 2, Place);
    int changes = 0;
    full.OnChange = [&](const TRect&) { ++changes; };
    full.Canvas().CopyRect(Rect(0, 0, 2, 2), empty.Canvas(), Rect(0, 0, 2, 2));
    empty.Canvas().CopyRect(Rect(0, 0, 2, 2), full.Canvas(), Rect(0, 0, 2, 2));
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(full.Pixel(1, 1), kOpaque | Place(1, 1));
}

TEST(TBitmapSize, ResizingKeepsTheOverlapAndBlackensTheRest) {
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    Fill(b, 3, 2, Place);
    b.SetWidth(2);
    b.SetHeight(4);
    ExpectPixels(
        b, 2, 4, [](int x, int y) { return y < 2 ? Place(x, y) : 0u; }, "narrower, taller");
    // Column 2 held a value while the picture was 3 wide. It must come back black, so pixels cut
    // off by the earlier narrowing may not reappear.
    b.SetSize(4, 1);
    ExpectPixels(
        b, 4, 1, [](int x, int y) { return x < 2 ? Place(x, y) : 0u; }, "wider, shorter");
    // One side of 0 is enough to make the bitmap empty, whatever the other side is.
    b.SetSize(0, 5);
    EXPECT_TRUE(b.Empty());
}

TEST(TBitmapAssign, CopiesThePixelsAsOneChange) {
    TBitmap from;
    Fill(from, 2, 1, Place);
    TBitmap b;
    int changes = 0;
    b.OnChange = [&](const TRect&) { ++changes; };
    // Changes both the size and the pixels of an empty bitmap, and still has to call OnChange only
    // once.
    b.Assign(from);
    ExpectPixels(b, 2, 1, Place, "copy");
    EXPECT_EQ(changes, 1);
    from.Fill(0);
    EXPECT_EQ(b.Pixel(1, 0), kOpaque | Place(1, 0)); // a copy, not shared
}

// A copy of whole rows writes and marks for repainting only the rows that differ.
TEST(TCanvasCopy, WholeRowCopyMarksOnlyTheRowsThatChanged) {
    TBitmap from, to;
    from.SetSize(10, 10);
    to.SetSize(10, 10);
    from.Fill(0xFF101010);
    to.Fill(0xFF101010);
    from.SetPixel(7, 3, 0xFFFFFFFF);
    from.SetPixel(2, 5, 0xFF00FF00);
    std::vector<TRect> marked;
    to.OnChange = [&](const TRect& r) { marked.push_back(r); };
    const TRect all{0, 0, 10, 10};
    to.Canvas().CopyMode = SRCCOPY;
    to.Canvas().CopyRect(all, from.Canvas(), all);
    ASSERT_EQ(marked.size(), 1u);
    // The mark is one full-width rectangle from the first differing row to the last. Rows 3 and 5
    // differ, so it runs from 3 to 6 exclusive and takes in row 4, although that one is equal.
    EXPECT_EQ(marked[0], Rect(0, 3, 10, 6));
    EXPECT_TRUE(to == from);
    marked.clear();
    to.Canvas().CopyRect(all, from.Canvas(), all); // nothing differs now
    EXPECT_TRUE(marked.empty());
}
