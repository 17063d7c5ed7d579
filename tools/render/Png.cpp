#include "Render.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace render {

std::string EncodePng(const platform::TBitmap& picture) {
    if (picture.Empty()) return {};
    // Red, green and blue bytes: the picture has no transparency to keep.
    std::string rgb;
    rgb.reserve(std::size_t(picture.Width()) * std::size_t(picture.Height()) * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        const uint32_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            rgb.push_back(char(row[x] >> 16 & 0xFF));
            rgb.push_back(char(row[x] >> 8 & 0xFF));
            rgb.push_back(char(row[x] & 0xFF));
        }
    }
    std::string png;
    const auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(append, &png, picture.Width(), picture.Height(), 3, rgb.data(),
                                picture.Width() * 3))
        return {};
    return png;
}

} // namespace render
