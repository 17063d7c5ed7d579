#include "GifFrames.h"

#include "Composite.h"
#include "GifWriter.h"

#include <gtest/gtest.h>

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

} // namespace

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
