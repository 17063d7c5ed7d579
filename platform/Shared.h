#pragma once
// What the back ends of the window layer share; the program does not use it.
#include <optional>
#include <string_view>

namespace platform::detail {

// A spin field's text as an integer: blanks around it, an optional sign, digits only; one
// beyond 32 bits reads as the nearest 32-bit integer.
std::optional<int> ParseInteger(std::string_view cp1251);

// Brings v within min..max; equal bounds mean no bounds, as on Windows.
int ClampToBounds(long long v, int min, int max);

} // namespace platform::detail
