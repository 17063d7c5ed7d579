#pragma once
// Pictures compiled into the program: the button glyphs, the icon and the board
// shown before start-up.
#include <cstddef>
#include <span>
#include <string_view>

struct Resource {
    std::string_view Name; // the file name in app/res
    const unsigned char* Data;
    std::size_t Size;
};

std::span<const Resource> Resources();
