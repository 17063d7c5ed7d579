/*
 * Converts whole texts between Windows-1251 and UTF-8, one character at a time, with the header's
 * code page table and decoder.
 */
#include "Cp1251.h"

namespace cp1251 {

std::string ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        char32_t c = ToUnicode(static_cast<unsigned char>(ch));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For example, U+0410 becomes the bytes D0 90.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes are enough, as the code page has nothing above U+2122.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // Moves i on by at least one byte even on malformed input, so the loop ends.
        const char32_t c = NextUtf8(utf8, i);
        const int code = c == kBadUtf8 ? -1 : FromUnicode(c);
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

} // namespace cp1251
