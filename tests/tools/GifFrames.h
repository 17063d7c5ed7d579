#pragma once
// Decodes an animated GIF with giflib into the pictures a viewer shows, frame
// by frame, for comparing with the boards the program draws. Each frame's
// disposal is done as a viewer does it before the next frame, so a frame that
// would clear or restore what it covered shows so here.
#include <gif_lib.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

struct GifFrame {
    QImage Picture; // the whole screen after this frame
    QRect Rect;     // the rectangle the frame stores
    int DelayCs = 0;
    int Disposal = DISPOSAL_UNSPECIFIED;
    bool OwnTable = false;
    int TransparentPixels = 0; // pixels of Rect that leave what was shown
};

struct DecodedGif {
    int Width = 0, Height = 0;
    bool Loops = false; // the application extension that repeats for ever
    std::vector<GifFrame> Frames;
    std::string Error;
};

inline DecodedGif DecodeGif(const std::string& bytes) {
    struct Source {
        const std::string& bytes;
        std::size_t pos = 0;
    } source{bytes};
    const InputFunc read = [](GifFileType* gif, GifByteType* buf, int n) {
        auto* s = static_cast<Source*>(gif->UserData);
        const std::size_t k = std::min(std::size_t(n), s->bytes.size() - s->pos);
        std::memcpy(buf, s->bytes.data() + s->pos, k);
        s->pos += k;
        return static_cast<int>(k);
    };
    DecodedGif d;
    int error = 0;
    GifFileType* gif = DGifOpen(&source, read, &error);
    if (!gif) {
        d.Error = GifErrorString(error);
        return d;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        d.Error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return d;
    }
    d.Width = gif->SWidth;
    d.Height = gif->SHeight;
    QImage screen(d.Width, d.Height, QImage::Format_RGB32), saved;
    screen.fill(0xFF000000); // the background: black
    for (int i = 0; i < gif->ImageCount; ++i) {
        if (i > 0) { // the frame before goes as its disposal says
            const GifFrame& before = d.Frames.back();
            if (before.Disposal == DISPOSE_BACKGROUND)
                for (int y = before.Rect.top(); y <= before.Rect.bottom(); ++y)
                    for (int x = before.Rect.left(); x <= before.Rect.right(); ++x)
                        screen.setPixel(x, y, 0xFF000000);
            if (before.Disposal == DISPOSE_PREVIOUS) screen = saved;
        }
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
                next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
                d.Loops = true;
        }
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = screen.copy();
        const GifImageDesc& r = image.ImageDesc;
        const ColorMapObject* map = r.ColorMap ? r.ColorMap : gif->SColorMap;
        int transparent = 0;
        for (int y = 0; y < r.Height; ++y)
            for (int x = 0; x < r.Width; ++x) {
                const int index = image.RasterBits[y * r.Width + x];
                if (index == gcb.TransparentColor) {
                    ++transparent;
                    continue;
                }
                if (index >= map->ColorCount) {
                    d.Error = "an index past the colour table";
                    continue;
                }
                const GifColorType c = map->Colors[index];
                screen.setPixel(r.Left + x, r.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        d.Frames.push_back({screen.copy(), QRect(r.Left, r.Top, r.Width, r.Height), gcb.DelayTime,
                            gcb.DisposalMode, r.ColorMap != nullptr, transparent});
    }
    DGifCloseFile(gif, &error);
    return d;
}
