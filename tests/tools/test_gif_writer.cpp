#include "GifFrames.h"

#include "Composite.h"
#include "GifWriter.h"
#include "Lzw.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QImage Frame(int side, QRgb (*colour)(int x, int y)) {
    QImage f(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) f.setPixel(x, y, colour(x, y));
    return f;
}

// The writer's own kind of picture.
std::unique_ptr<platform::TBitmap> ToBitmap(const QImage& image) {
    auto b = std::make_unique<platform::TBitmap>();
    b->SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) b->SetPixel(x, y, image.pixel(x, y));
    return b;
}

// Numbers for pictures that compress badly, the same on every run.
struct Noise {
    uint32_t state;
    int operator()(int below) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(below));
    }
};

// One frame of LZW codes as a GIF whose table entry i is the grey (i, i, i).
std::string GreyGif(int width, int height, int minCodeSize, const std::string& codes) {
    std::string g = "GIF89a";
    const auto put16 = [&](int v) {
        g.push_back(char(v & 0xFF));
        g.push_back(char(v >> 8));
    };
    put16(width);
    put16(height);
    g.push_back(char(0xF0 | (minCodeSize - 1)));
    g.append(2, '\0');
    for (int i = 0; i < 1 << minCodeSize; ++i) g.append(3, char(i));
    g.push_back(',');
    for (int v : {0, 0, width, height}) put16(v);
    g.push_back('\0');
    g.push_back(char(minCodeSize));
    for (std::size_t i = 0; i < codes.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
        g.push_back(char(n));
        g.append(codes, i, n);
    }
    g += std::string("\0;", 2);
    return g;
}

} // namespace

// The codes decode, in giflib, to one of the indexes each pixel allows; past a
// limit the coder stops and says so, within it it writes the same codes.
TEST(LzwCoder, DecodesToTheIndexesAllowed) {
    struct Case {
        const char* what;
        int width, height, minCodeSize;
        bool either, flexible;
        std::function<int(int x, int y, Noise&)> index;
    };
    const auto noise = [](int below) { return [below](int, int, Noise& n) { return n(below); }; };
    const std::vector<Case> cases = {
        {"runs of two indexes", 64, 64, 2, false, false,
         [](int x, int y, Noise&) { return (x / 7 + y / 5) % 2; }},
        {"noise past full tables", 300, 300, 8, false, false, noise(256)},
        {"noise of few indexes, flexible", 200, 200, 3, false, true, noise(6)},
        {"either of two, one pixel in two", 128, 64, 4, true, false, noise(16)},
        {"repeated rows, either, flexible", 256, 160, 5, true, true,
         [](int x, int y, Noise& n) { return y % 3 ? (x * 7) % 32 : n(32); }},
    };
    render::LzwCoder coder;
    for (const Case& c : cases) {
        Noise n{7};
        const std::size_t size = std::size_t(c.width) * c.height;
        std::vector<uint8_t> index(size), alt(size);
        for (std::size_t i = 0; i < size; ++i) {
            index[i] = uint8_t(c.index(int(i % c.width), int(i / c.width), n));
            alt[i] = c.either && n(2) ? uint8_t(n(1 << c.minCodeSize)) : index[i];
        }
        const uint8_t* either = c.either ? alt.data() : nullptr;
        std::string codes;
        ASSERT_TRUE(coder.Code(index.data(), either, size, c.minCodeSize, c.flexible,
                               std::numeric_limits<std::size_t>::max(), codes))
            << c.what;
        const DecodedGif gif = DecodeGif(GreyGif(c.width, c.height, c.minCodeSize, codes));
        ASSERT_EQ(gif.Error, "") << c.what;
        ASSERT_EQ(gif.Frames.size(), 1u) << c.what;
        int wrong = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const int got = qRed(gif.Frames[0].Picture.pixel(int(i % c.width), int(i / c.width)));
            wrong += got != index[i] && got != alt[i];
        }
        EXPECT_EQ(wrong, 0) << c.what;
        std::string within = "x", over = "x"; // appended to
        EXPECT_TRUE(
            coder.Code(index.data(), either, size, c.minCodeSize, c.flexible, codes.size(), within))
            << c.what;
        EXPECT_EQ(within, "x" + codes) << c.what;
        EXPECT_FALSE(coder.Code(index.data(), either, size, c.minCodeSize, c.flexible,
                                codes.size() - 1, over))
            << c.what;
    }
    // An index the code size cannot hold would read as another code.
    const uint8_t fits[2] = {3, 3}, wide[2] = {3, 4};
    std::string out;
    EXPECT_THROW(coder.Code(wide, nullptr, 2, 2, false, 100, out), std::invalid_argument);
    EXPECT_THROW(coder.Code(fits, wide, 2, 2, false, 100, out), std::invalid_argument);
}

// Every frame shows its picture, however it is coded: unchanged pixels left
// transparent over the frame before (which stays: disposal "do not dispose"), or
// every pixel written where the changed ones need every entry of the table.
TEST(GifWriter, TransparentOrNotEveryFrameShowsItsPicture) {
    // A 64 x 64 picture of noise of n colours from first on, with two 4 x 4 marks
    // moved by step.
    const auto marked = [](int n, int first, int step) {
        QImage f(64, 64, QImage::Format_RGB32);
        Noise noise{1};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int v = first + noise(n);
                f.setPixel(x, y, qRgb(v & 0xFF, v >> 8, 40));
            }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                f.setPixel(2 + step + x, 2 + y, qRgb(255, 255, 255));
                f.setPixel(58 - step + x, 58 - y, qRgb(255, 0, 0));
            }
        return f;
    };
    // Noise of 150 colours between two black bands, a white mark in each moved by
    // step: the changed pixels need two colours, the noise between is unchanged.
    const auto banded = [](int step) {
        QImage f(64, 64, QImage::Format_RGB32);
        Noise noise{2};
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                f.setPixel(x, y, y < 8 || y >= 56 ? qRgb(0, 0, 0) : qRgb(noise(150), 9, 9));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                f.setPixel(2 + step + x, 2 + y, qRgb(255, 255, 255));
                f.setPixel(58 - step + x, 58 + y, qRgb(255, 255, 255));
            }
        return f;
    };
    // 256 colours, every pixel's changed by step except the middle one.
    const auto shifted = [](int step) {
        QImage f(32, 32, QImage::Format_RGB32);
        for (int i = 0; i < 32 * 32; ++i) {
            const int v = i == 16 * 32 + 16 ? 0 : (i + step) % 256;
            f.setPixel(i % 32, i / 32, qRgb(v, 0, 99));
        }
        return f;
    };
    struct Case {
        const char* what;
        std::vector<QImage> frames;
        std::string coding; // per frame: T some pixels transparent, A all written, - either
        bool ownTables;     // more than 256 colours in all: each frame its own table
    };
    const std::vector<Case> cases = {
        {"marks moving over noise",
         {marked(100, 0, 0), marked(100, 0, 1), marked(100, 0, 3)},
         "ATT",
         false},
        {"unchanged colours past the code size", {banded(0), banded(1), banded(3)}, "ATT", false},
        {"changed pixels of every colour", {shifted(0), shifted(1)}, "AA", false},
        {"tables of their own",
         {marked(200, 0, 0), marked(200, 300, 0), marked(200, 300, 2)},
         "ATT",
         true},
        {"frames of 200 x 200",
         {Frame(200, [](int x, int y) { return qRgb(x % 3, y % 5, x / 50); }),
          Frame(200, [](int x, int y) { return qRgb(x % 3, y % 7, x / 50); })},
         "A-",
         false},
    };
    for (const Case& c : cases) {
        const int side = c.frames[0].width();
        render::GifWriter w(side, side);
        for (const QImage& f : c.frames) w.Add(*ToBitmap(f), 100);
        const DecodedGif gif = DecodeGif(w.Finish());
        ASSERT_EQ(gif.Error, "") << c.what;
        ASSERT_EQ(gif.Frames.size(), c.frames.size()) << c.what;
        EXPECT_EQ(w.QuantizedFrames(), 0) << c.what;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const GifFrame& f = gif.Frames[i];
            EXPECT_EQ(DifferingPixels(f.Picture, c.frames[i]), 0) << c.what << ", frame " << i;
            EXPECT_EQ(f.Disposal, DISPOSE_DO_NOT) << c.what << ", frame " << i;
            EXPECT_EQ(f.OwnTable, c.ownTables) << c.what << ", frame " << i;
            if (c.coding[i] != '-') {
                EXPECT_EQ(f.TransparentPixels > 0 ? 'T' : 'A', c.coding[i])
                    << c.what << ", frame " << i;
            }
        }
    }
}

// A frame whose own colours fit 256 stays exact even when the animation's do not.
TEST(GifWriter, FramesThatFitStayExact) {
    const QImage few =
        Frame(64, [](int x, int y) { return qRgb(x < 32 ? 200 : 10, y < 32 ? 50 : 90, 7); });
    const QImage many = Frame(64, [](int x, int y) { return qRgb(x * 4, y * 4, (x + y) * 2); });
    const QImage others = Frame(64, [](int x, int y) { return qRgb((x / 4) * 16, y / 8, 255); });
    render::GifWriter w(64, 64);
    w.Add(*ToBitmap(few), 100);
    w.Add(*ToBitmap(many), 100);
    w.Add(*ToBitmap(others), 100);
    w.Add(*ToBitmap(few), 100);
    const DecodedGif gif = DecodeGif(w.Finish());
    ASSERT_EQ(gif.Error, "");
    ASSERT_EQ(gif.Frames.size(), 4u);
    EXPECT_EQ(w.Frames(), 4);
    EXPECT_EQ(w.QuantizedFrames(), 1);
    EXPECT_EQ(DifferingPixels(gif.Frames[0].Picture, few), 0);
    EXPECT_GT(DifferingPixels(gif.Frames[1].Picture, many), 0);
    EXPECT_EQ(DifferingPixels(gif.Frames[2].Picture, others), 0);
    EXPECT_EQ(DifferingPixels(gif.Frames[3].Picture, few), 0);
    EXPECT_TRUE(gif.Frames[2].OwnTable);
}

// 256 colours fit a table, 257 do not: for the whole animation and for one frame.
TEST(GifWriter, TheLimitOf256Colours) {
    // A 32 x 32 frame of n colours, numbered from first on.
    const auto colours = [](int n, int first) {
        QImage f(32, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int v = first + (y * 32 + x) % n;
                f.setPixel(x, y, qRgb(v & 0xFF, v >> 8, 100));
            }
        return f;
    };
    struct Case {
        const char* what;
        std::vector<QImage> frames;
        std::string tables; // per frame: S the shared table, O its own, Q the quantized one
    };
    const std::vector<Case> cases = {
        {"256 in all", {colours(128, 0), colours(128, 128)}, "SS"},
        {"257 in all", {colours(128, 0), colours(129, 128)}, "OO"},
        {"one frame of 256", {colours(256, 0), colours(257, 1000)}, "OQ"},
        {"256 drawn over others", {colours(2, 5000), colours(256, 0), colours(2, 5000)}, "OOO"},
    };
    for (const Case& c : cases) {
        render::GifWriter w(32, 32);
        for (const QImage& f : c.frames) w.Add(*ToBitmap(f), 100);
        const DecodedGif gif = DecodeGif(w.Finish());
        ASSERT_EQ(gif.Error, "") << c.what;
        ASSERT_EQ(gif.Frames.size(), c.frames.size()) << c.what;
        std::string tables;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const bool exact = DifferingPixels(gif.Frames[i].Picture, c.frames[i]) == 0;
            tables += !exact ? 'Q' : gif.Frames[i].OwnTable ? 'O' : 'S';
        }
        EXPECT_EQ(tables, c.tables) << c.what;
        EXPECT_EQ(w.QuantizedFrames(), int(std::count(tables.begin(), tables.end(), 'Q')))
            << c.what;
    }
}

// Equal frames make one, shown as long as both; the rest is stored as the
// rectangle that changed.
TEST(GifWriter, EqualFramesJoinAndChangesAreRectangles) {
    const QImage a = Frame(32, [](int, int) { return qRgb(1, 2, 3); });
    QImage b = a;
    b.setPixel(5, 7, qRgb(9, 9, 9));
    b.setPixel(20, 9, qRgb(9, 9, 9));
    render::GifWriter w(32, 32);
    w.Add(*ToBitmap(a), 100);
    w.Add(*ToBitmap(a), 240);
    w.Add(*ToBitmap(b), 15);
    w.Hold(30);
    const DecodedGif gif = DecodeGif(w.Finish());
    ASSERT_EQ(gif.Frames.size(), 2u);
    EXPECT_EQ(gif.Frames[0].DelayCs, 34);
    EXPECT_EQ(gif.Frames[1].DelayCs, 5); // 340 to 385 ms: 34 to 39 hundredths
    EXPECT_EQ(gif.Frames[0].Rect, QRect(0, 0, 32, 32));
    EXPECT_EQ(gif.Frames[1].Rect, QRect(QPoint(5, 7), QPoint(20, 9)));
    EXPECT_EQ(DifferingPixels(gif.Frames[1].Picture, b), 0);
}

// The budget counts what the frames store: the first frame whole, then the
// rectangles that changed; an equal frame stores nothing.
TEST(GifWriter, FramesPastTheBudgetAreRefused) {
    const QImage a = Frame(32, [](int, int) { return qRgb(1, 2, 3); });
    QImage b = a;
    b.setPixel(5, 7, qRgb(9, 9, 9)); // one pixel
    QImage c = b;
    c.setPixel(6, 7, qRgb(8, 8, 8)); // one more
    render::GifWriter w(32, 32, 32 * 32 + 1);
    w.Add(*ToBitmap(a), 100);
    w.Add(*ToBitmap(a), 100);
    w.Add(*ToBitmap(b), 100); // the budget reached exactly
    w.Add(*ToBitmap(b), 100);
    EXPECT_THROW(w.Add(*ToBitmap(c), 100), render::TooLarge);
    EXPECT_THROW(w.Add(*ToBitmap(a), 100), render::TooLarge);
    // What was taken is still written.
    const DecodedGif gif = DecodeGif(w.Finish());
    ASSERT_EQ(gif.Frames.size(), 2u);
    EXPECT_EQ(DifferingPixels(gif.Frames[1].Picture, b), 0);
}

TEST(GifWriter, DelaysRoundTheEndsAndNeverGoBelowTwo) {
    struct Case {
        int64_t start, end;
        int cs;
    };
    const Case cases[] = {{0, 1000, 100},    {0, 20, 2},  {0, 1, 2},         {0, 0, 2},
                          {0, 33, 3},        {33, 66, 4}, {66, 99, 3},       {1024, 2025, 101},
                          {2049, 5050, 300}, {4, 5, 2},   {0, 655360, 65536}};
    for (const Case& c : cases)
        EXPECT_EQ(render::DelayCs(c.start, c.end), c.cs) << c.start << " " << c.end;
}
