#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace render {

using platform::TBitmap;
using platform::TRect;

namespace {

constexpr uint32_t kColourBits = 0xFFFFFF;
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
    int top = -1, bottom = -1, left = bound.Right, right = bound.Left - 1;
    const int w = bound.Width();
    for (int y = bound.Top; y < bound.Bottom; ++y) {
        const uint32_t* p = a + y * aStride + bound.Left;
        const uint32_t* q = b + y * bStride + bound.Left;
        if (std::memcmp(p, q, std::size_t(w) * 4) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        int l = 0, r = w - 1;
        while (p[l] == q[l]) ++l;
        while (p[r] == q[r]) --r;
        left = std::min(left, bound.Left + l);
        right = std::max(right, bound.Left + r);
    }
    return top < 0 ? TRect() : TRect{left, top, right + 1, bottom + 1};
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

struct Encoded {
    TRect Rect;
    std::vector<GifByteType> Indexes;
    std::vector<uint32_t> Table; // a table of its own; empty: the shared one
    int Transparent = -1;
    int64_t StartMs = 0, EndMs = 0;
};

struct MapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using MapPtr = std::unique_ptr<ColorMapObject, MapFree>;

// A colour table with room for that many entries (GIF's sizes are powers of two).
MapPtr MakeMap(const std::vector<uint32_t>& colours, std::size_t entries) {
    int size = 2;
    while (static_cast<std::size_t>(size) < entries) size *= 2;
    MapPtr map(GifMakeMapObject(size, nullptr));
    if (!map) throw std::runtime_error("giflib: no memory for a colour table");
    for (int i = 0; i < size; ++i) {
        const uint32_t c = static_cast<std::size_t>(i) < colours.size() ? colours[i] : 0;
        map->Colors[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    return map;
}

class GifOut {
public:
    GifOut(std::string& out, int width, int height, const std::vector<uint32_t>& table,
           std::size_t entries) {
        int error = 0;
        gif_ = EGifOpen(&out, &GifOut::Write, &error);
        if (!gif_) Fail(error);
        EGifSetGifVersion(gif_, true);
        const MapPtr map = MakeMap(table, entries);
        Check(EGifPutScreenDesc(gif_, width, height, 8, 0, map.get()));
        // Loop for ever: the application extension viewers follow.
        static const GifByteType kLoop[3] = {1, 0, 0};
        Check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
        Check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"));
        Check(EGifPutExtensionBlock(gif_, 3, kLoop));
        Check(EGifPutExtensionTrailer(gif_));
    }
    ~GifOut() {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }
    GifOut(const GifOut&) = delete;
    GifOut& operator=(const GifOut&) = delete;

    void Put(Encoded& e) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = static_cast<int>(std::min<int64_t>(DelayCs(e.StartMs, e.EndMs), 65535));
        gcb.TransparentColor = e.Transparent >= 0 ? e.Transparent : NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        const std::size_t len = EGifGCBToExtension(&gcb, ext);
        Check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext));
        MapPtr map;
        if (!e.Table.empty()) map = MakeMap(e.Table, e.Table.size() + (e.Transparent >= 0));
        // giflib keeps a copy of a frame's own table and drops it unfreed when
        // the next frame has none.
        if (!map && gif_->Image.ColorMap) {
            GifFreeMapObject(gif_->Image.ColorMap);
            gif_->Image.ColorMap = nullptr;
        }
        const TRect& r = e.Rect;
        Check(EGifPutImageDesc(gif_, r.Left, r.Top, r.Width(), r.Height(), false, map.get()));
        for (int y = 0; y < r.Height(); ++y)
            Check(EGifPutLine(gif_, e.Indexes.data() + std::size_t(y) * r.Width(), r.Width()));
    }

    void Close() {
        int error = 0;
        GifFileType* gif = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(gif, &error) == GIF_ERROR) Fail(error);
    }

private:
    static int Write(GifFileType* gif, const GifByteType* bytes, int n) {
        static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
        return n;
    }
    [[noreturn]] static void Fail(int error) {
        const char* text = GifErrorString(error);
        throw std::runtime_error(std::string("giflib: ") + (text ? text : "error"));
    }
    void Check(int result) {
        if (result == GIF_ERROR) Fail(gif_->Error);
    }
    GifFileType* gif_ = nullptr;
};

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
    // Every colour, in the order of first appearance.
    ColourMap census;
    std::vector<uint32_t> colours;
    for (const Stored& f : frames_)
        for (uint32_t c : f.Pixels)
            if (census.Insert(c, int(colours.size())) == int(colours.size())) colours.push_back(c);
    const bool shared = colours.size() <= kTableSize;
    std::vector<uint32_t> palette;
    ColourMap quantized;
    if (shared) {
        palette = std::move(colours);
    } else {
        std::vector<std::vector<uint32_t>*> pixels;
        for (Stored& f : frames_) pixels.push_back(&f.Pixels);
        Quantize(pixels, palette, quantized);
    }
    const ColourMap& toIndex = shared ? census : quantized;
    const int sharedTransparent = palette.size() < kTableSize ? int(palette.size()) : -1;

    std::string out;
    GifOut gif(out, width_, height_, palette, palette.size() + (sharedTransparent >= 0));
    const std::size_t w = std::size_t(width_);
    const TRect all{0, 0, width_, height_};
    // What the frames show, what a viewer shows so far, and what it is to show next.
    std::vector<uint32_t> truth(w * height_), shown(w * height_), target(w * height_);
    enum class Table { Shared, Own, Quantized } before = Table::Shared;
    ColourMap seen, ownIndex;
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
        for (int y = bound.Top; y < bound.Bottom; ++y)
            for (int x = bound.Left; x < bound.Right; ++x) {
                const std::size_t p = y * w + x;
                target[p] = table == Table::Quantized ? palette[toIndex.Find(truth[p])] : truth[p];
            }
        const int64_t start = clock;
        clock += f.Ms;
        const TRect r = k == 0 ? all : Changed(shown.data(), w, target.data(), w, bound);
        if (r.Width() <= 0) {
            pending->EndMs = clock;
            continue;
        }
        if (pending) gif.Put(*pending);
        Encoded e{r, {}, {}, -1, start, clock};
        const bool over = k > 0; // drawn over the frame before: unchanged pixels can stay
        auto each = [&](auto&& fn) {
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) fn(y * w + x);
        };
        if (table == Table::Own) {
            ownIndex.Clear();
            auto add = [&](std::size_t p) {
                if (ownIndex.Insert(target[p], int(e.Table.size())) == int(e.Table.size()))
                    e.Table.push_back(target[p]);
            };
            each([&](std::size_t p) {
                if (!over || target[p] != shown[p]) add(p);
            });
            if (over && e.Table.size() < kTableSize) e.Transparent = int(e.Table.size());
            else each(add); // every pixel is written
        } else if (over) {
            e.Transparent = sharedTransparent;
        }
        e.Indexes.reserve(std::size_t(r.Width()) * r.Height());
        each([&](std::size_t p) {
            int i;
            if (e.Transparent >= 0 && target[p] == shown[p]) i = e.Transparent;
            else if (table == Table::Own) i = ownIndex.Find(target[p]);
            else i = toIndex.Find(truth[p]);
            e.Indexes.push_back(static_cast<GifByteType>(i));
            shown[p] = target[p];
        });
        if (table == Table::Quantized) ++quantized_;
        ++written_;
        pending = std::move(e);
    }
    gif.Put(*pending);
    gif.Close();
    return out;
}

} // namespace render
