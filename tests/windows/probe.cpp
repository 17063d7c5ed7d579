// Reads the program's windows from outside, as a second program under the same Windows:
// every visible top-level window of the program's classes (its form and its message boxes),
// then each of their child windows, one line each in UTF-8:
//   window <TAB> class <TAB> title      child <TAB> class <TAB> text
// With "ok", it then presses OK in every message box it found.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring Class(HWND h) {
    wchar_t c[256] = L"";
    GetClassNameW(h, c, 256);
    return c;
}

// WM_GETTEXT copies into the caller's buffer across processes for plain text.
std::wstring Text(HWND h) {
    std::wstring t(32768, L'\0');
    const LRESULT n = SendMessageW(h, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()));
    t.resize(std::size_t(n));
    return t;
}

std::vector<HWND> boxes;

BOOL CALLBACK Child(HWND h, LPARAM) {
    std::printf("child\t%s\t%s\n", Utf8(Class(h)).c_str(), Utf8(Text(h)).c_str());
    return TRUE;
}

BOOL CALLBACK Top(HWND h, LPARAM) {
    const std::wstring cls = Class(h);
    if (!IsWindowVisible(h) || (cls != L"ChessReplayForm" && cls != L"#32770")) return TRUE;
    std::printf("window\t%s\t%s\n", Utf8(cls).c_str(), Utf8(Text(h)).c_str());
    EnumChildWindows(h, Child, 0);
    if (cls == L"#32770") boxes.push_back(h);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    EnumWindows(Top, 0);
    if (argc > 1 && std::string(argv[1]) == "ok")
        for (HWND box : boxes) PostMessageW(box, WM_COMMAND, IDOK, 0);
    std::fflush(stdout);
    return 0;
}
