// Reads the program's windows from outside, as a second program under the same Windows:
// every visible top-level window of the program's classes (its form and its message boxes),
// then each of their child windows, one line each in UTF-8:
//   window <TAB> class <TAB> title      child <TAB> class <TAB> text
// With "ok", it then presses OK in every message box it found; with "clip FILE" it writes
// the picture on the clipboard (CF_DIB, 32 bits) to FILE as a binary PPM.
#include <windows.h>

#include <cstdint>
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

// The clipboard's device-independent bitmap as a PPM, rows top-down; false when there is none.
bool SaveClipboard(const char* path) {
    if (!OpenClipboard(nullptr)) return false;
    bool saved = false;
    if (HANDLE data = GetClipboardData(CF_DIB)) {
        const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
        if (h && h->biBitCount == 32 && h->biCompression == BI_RGB) {
            const int w = h->biWidth, rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
            const auto* px = reinterpret_cast<const uint32_t*>(h + 1);
            if (FILE* f = std::fopen(path, "wb")) {
                std::fprintf(f, "P6\n%d %d\n255\n", w, rows);
                for (int y = 0; y < rows; ++y) {
                    const int row = h->biHeight < 0 ? y : rows - 1 - y;
                    for (int x = 0; x < w; ++x) {
                        const uint32_t p = px[std::size_t(row) * w + x];
                        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                                      static_cast<unsigned char>(p >> 8),
                                                      static_cast<unsigned char>(p)};
                        std::fwrite(rgb, 1, 3, f);
                    }
                }
                saved = std::fclose(f) == 0;
            }
        }
        GlobalUnlock(data);
    }
    CloseClipboard();
    return saved;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "clip") return SaveClipboard(argv[2]) ? 0 : 1;
    EnumWindows(Top, 0);
    if (argc > 1 && std::string(argv[1]) == "ok")
        for (HWND box : boxes) PostMessageW(box, WM_COMMAND, IDOK, 0);
    std::fflush(stdout);
    return 0;
}
