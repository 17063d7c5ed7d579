#pragma once
// Paths as the program holds them, in UTF-8, whatever the platform's own encoding
// (on Windows, std::filesystem takes a std::string in the ANSI code page).
#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path PathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}
