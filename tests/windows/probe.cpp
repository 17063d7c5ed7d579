// Reads the program's windows from outside, as a second program under the same Windows:
// every visible top-level window of the program's classes (its form, its message boxes and
// the list of a file's games),
// then each of their child windows, one line each in UTF-8:
//   window <TAB> class <TAB> title      child <TAB> class <TAB> text
// With "ok", it then presses OK in every message box it found; with "clip FILE" it writes
// the picture on the clipboard (CF_DIB, 32 bits) to FILE as a binary PPM. With "msaa" it
// lists the form's children as screen readers see them through Active Accessibility:
//   msaa <TAB> class <TAB> name <TAB> description
// With "icon EXE FILE" it writes the first icon of the program file EXE, 32 x 32, as a PPM.
// With "watch MS" it listens as a screen reader for MS milliseconds and prints, once
// listening, "ready", then each live-region announcement of the program:
//   live <TAB> Static <TAB> text
// With "hold" it keeps the prefix's desktop (made by it when there is none) in use until it is
// ended, so that the programs started meanwhile neither wait for a new one nor leave it behind.
#include <oleacc.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    if (!IsWindowVisible(h) ||
        (cls != L"ChessReplayForm" && cls != L"#32770" && cls != L"ChessReplayList"))
        return TRUE;
    std::printf("window\t%s\t%s\n", Utf8(cls).c_str(), Utf8(Text(h)).c_str());
    EnumChildWindows(h, Child, 0);
    if (cls == L"#32770") boxes.push_back(h);
    return TRUE;
}

std::string Bstr(BSTR b) {
    std::string s = b ? Utf8(std::wstring(b, SysStringLen(b))) : std::string();
    SysFreeString(b);
    return s;
}

BOOL CALLBACK Accessible(HWND h, LPARAM) {
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(h, OBJID_CLIENT, IID_IAccessible,
                                          reinterpret_cast<void**>(&acc))) ||
        !acc)
        return TRUE;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr, description = nullptr;
    acc->get_accName(self, &name);
    acc->get_accDescription(self, &description);
    const std::string n = Bstr(name);
    std::printf("msaa\t%s\t%s\t%s\n", Utf8(Class(h)).c_str(), n.c_str(), Bstr(description).c_str());
    acc->Release();
    return TRUE;
}

BOOL CALLBACK AccessibleForm(HWND h, LPARAM) {
    if (Class(h) == L"ChessReplayForm") EnumChildWindows(h, Accessible, 0);
    return TRUE;
}

void CALLBACK Announced(HWINEVENTHOOK, DWORD, HWND h, LONG, LONG, DWORD, DWORD) {
    if (Class(GetAncestor(h, GA_ROOT)) != L"ChessReplayForm") return;
    std::printf("live\t%s\t%s\n", Utf8(Class(h)).c_str(), Utf8(Text(h)).c_str());
    std::fflush(stdout);
}

// Out of context, as a screen reader listens: the events come through this thread's queue.
void Watch(DWORD ms) {
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
                        Announced, 0, 0, WINEVENT_OUTOFCONTEXT);
    std::printf(hook ? "ready\n" : "no hook\n");
    std::fflush(stdout);
    const DWORD end = GetTickCount() + ms;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - GetTickCount(), QS_ALLINPUT);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    if (hook) UnhookWinEvent(hook);
}

bool WritePpm(const char* path, int w, int h, const uint32_t* topDown) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int i = 0; i < w * h; ++i) {
        const uint32_t p = topDown[i];
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

bool SaveIcon(const char* exe, const char* path) {
    HICON icon = nullptr;
    if (ExtractIconExA(exe, 0, &icon, nullptr, 1) < 1 || !icon) return false;
    ICONINFO info{};
    GetIconInfo(icon, &info);
    std::vector<uint32_t> px(32 * 32);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 32;
    bi.bmiHeader.biHeight = -32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, info.hbmColor, 0, 32, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return rows == 32 && WritePpm(path, 32, 32, px.data());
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
            std::vector<uint32_t> topDown;
            for (int y = 0; y < rows; ++y) {
                const int row = h->biHeight < 0 ? y : rows - 1 - y;
                topDown.insert(topDown.end(), px + std::size_t(row) * w,
                               px + std::size_t(row + 1) * w);
            }
            saved = WritePpm(path, w, rows, topDown.data());
        }
        GlobalUnlock(data);
    }
    CloseClipboard();
    return saved;
}

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "clip") return SaveClipboard(argv[2]) ? 0 : 1;
    if (argc > 3 && std::string(argv[1]) == "icon") return SaveIcon(argv[2], argv[3]) ? 0 : 1;
    if (argc > 2 && std::string(argv[1]) == "watch") {
        Watch(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "hold") {
        GetDesktopWindow();
        Sleep(INFINITE);
    }
    if (argc > 1 && std::string(argv[1]) == "msaa") {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        EnumWindows(AccessibleForm, 0);
        std::fflush(stdout);
        return 0;
    }
    EnumWindows(Top, 0);
    if (argc > 1 && std::string(argv[1]) == "ok")
        for (HWND box : boxes) PostMessageW(box, WM_COMMAND, IDOK, 0);
    std::fflush(stdout);
    return 0;
}
