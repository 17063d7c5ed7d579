#pragma once
// Windows-1251 texts: the program keeps every text as one byte a character.
// Literals are written in UTF-8 and converted at compile time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp1251 {

// Unicode code point of each byte 0x80..0xBF (0xC0..0xFF map to U+0410..U+044F).
inline constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

constexpr char32_t ToUnicode(unsigned char b) {
    if (b < 0x80) return b;
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return kHigh[b - 0x80];
}

// Returns -1 for a code point the code page lacks.
constexpr int FromUnicode(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    if (c >= 0x0410 && c <= 0x044F) return static_cast<int>(0xC0 + (c - 0x0410));
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return static_cast<int>(0x80 + i);
    return -1;
}

inline constexpr char32_t kBadUtf8 = 0xFFFFFFFF;

// The code point that starts at s[i], advancing i past it. A malformed sequence
// (a stray continuation byte, a cut-off, overlong or surrogate form, a value past
// U+10FFFF) gives kBadUtf8 and advances i by one byte.
constexpr char32_t NextUtf8(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const std::size_t n = (b & 0xE0) == 0xC0   ? 2
                          : (b & 0xF0) == 0xE0 ? 3
                          : (b & 0xF8) == 0xF0 ? 4
                                               : 0;
    if (n == 0 || i + n > s.size()) {
        ++i;
        return kBadUtf8;
    }
    char32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return kBadUtf8;
        }
        c = (c << 6) | (cont & 0x3Fu);
    }
    constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kBadUtf8;
    }
    i += n;
    return c;
}

template <std::size_t N> struct Text {
    char data[N]{};
    std::size_t size = 0;
    constexpr const char* c_str() const { return data; }
    constexpr std::string_view view() const { return {data, size}; }
    std::string str() const { return std::string(data, size); }
    constexpr operator std::string_view() const { return view(); }
};

// A UTF-8 literal as Windows-1251 bytes, checked while compiling.
template <std::size_t N> consteval Text<N> Lit(const char (&utf8)[N]) {
    Text<N> t;
    const std::string_view s(utf8, N - 1);
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = NextUtf8(s, i);
        if (c == kBadUtf8) throw "malformed UTF-8";
        const int code = FromUnicode(c);
        if (code < 0) throw "character missing from Windows-1251";
        t.data[t.size++] = static_cast<char>(code);
    }
    return t;
}

// Windows-1251 bytes to UTF-8, for display and terminals.
std::string ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1251; malformed bytes and characters the code page lacks become '?'.
std::string FromUtf8(std::string_view utf8);

} // namespace cp1251
