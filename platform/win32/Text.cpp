#include "Cp1251.h"
#include "Win32Platform.h"

namespace platform::win32 {

std::wstring Wide(std::string_view cp1251) {
    std::wstring out(cp1251.size(), L'\0');
    // Every Windows-1251 character lies in the Basic Multilingual Plane: one UTF-16 unit.
    for (std::size_t i = 0; i < cp1251.size(); ++i)
        out[i] = static_cast<wchar_t>(cp1251::ToUnicode(static_cast<unsigned char>(cp1251[i])));
    return out;
}

std::string Narrow(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t c : wide) {
        const int code = cp1251::FromUnicode(static_cast<char32_t>(c));
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

} // namespace platform::win32
