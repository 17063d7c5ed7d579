// What every back end of the window layer shares.
#include "Controls.h"
#include "Shared.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform {

// After trimming, an optional sign and digits must fill the text: " -12 " gives -12, but an empty
// text or a lone "-" gives no value.
std::optional<int> detail::ParseInteger(std::string_view t) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\xA0'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) return std::nullopt;
    // One beyond the lowest int's magnitude, so a saturated number still clamps to the right end
    // for either sign.
    constexpr int64_t kPast = int64_t{std::numeric_limits<int>::max()} + 2;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        v = std::min(v * 10 + (t[i] - '0'), kPast); // saturates, never overflows
    }
    return static_cast<int>(std::clamp<int64_t>(negative ? -v : v, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Equal bounds mean no bounds: 50 stays 50 for 0..0 but becomes 9 for 1..9. min must not exceed
// max, as std::clamp requires.
int detail::ClampToBounds(long long v, int min, int max) {
    const long long lo = min != max ? min : std::numeric_limits<int>::min();
    const long long hi = min != max ? max : std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(v, lo, hi));
}

std::string ErrorBoxText(const std::string& message) {
    // Compared unsigned, so that Cyrillic bytes, from 0x80 up, count as above the full stop.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

} // namespace platform
