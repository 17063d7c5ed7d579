// The reference for start-up time under Wine (bench/wine_timing.sh): a plain Win32 window
// with the standard controls a window of this kind has (two buttons, a label, a number field
// with arrows, a report list), placed and sized as chessreplay's form, showing one picture
// from the working folder at its client origin, where chessreplay shows its board.
//   minimal-window.exe [PICTURE.bmp]   (default EmptyDesk.bmp)
#include <windows.h>

#include <commctrl.h>

namespace {

HBITMAP picture = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (picture) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, picture);
            BITMAP b{};
            GetObjectW(picture, sizeof b, &b);
            BitBlt(dc, 0, 0, b.bmWidth, b.bmHeight, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w,
           int h, HFONT font, DWORD exStyle = 0) {
    HWND c = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
}

} // namespace

int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX icc{sizeof icc,
                             ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    picture = static_cast<HBITMAP>(LoadImageA(nullptr, argc > 1 ? argv[1] : "EmptyDesk.bmp",
                                              IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));

    WNDCLASSW c{};
    c.lpfnWndProc = WindowProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    c.lpszClassName = L"MinimalWindow";
    RegisterClassW(&c);
    // chessreplay's form: 655 x 457 with a classic frame, so its client area is 647 x 430.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT r{0, 0, 647, 430};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND form = CreateWindowExW(0, c.lpszClassName, L"minimal", style, 238, 131, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, c.hInstance, nullptr);

    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
    HWND list = Child(form, WC_LISTVIEWW, L"", LVS_REPORT | LVS_SINGLESEL, 424, 8, 217, 273, font,
                      WS_EX_CLIENTEDGE);
    const wchar_t* headers[] = {L"No", L"Белые", L"Черные"};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = const_cast<wchar_t*>(headers[i]);
        col.cx = i == 0 ? 30 : 93;
        col.iSubItem = i;
        ListView_InsertColumn(list, i, &col);
    }
    Child(form, L"STATIC", L"Скорость анимации:", SS_LEFT, 432, 360, 104, 13, font);
    HWND edit = Child(form, L"EDIT", L"50", ES_NUMBER, 544, 360, 72, 22, font, WS_EX_CLIENTEDGE);
    HWND arrows = Child(form, UPDOWN_CLASSW, L"", UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS,
                        0, 0, 0, 0, font);
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(arrows, UDM_SETRANGE32, 1, 1000);
    Child(form, L"BUTTON", L"Открыть", BS_PUSHBUTTON | WS_TABSTOP, 432, 392, 75, 25, font);
    Child(form, L"BUTTON", L"Выход", BS_PUSHBUTTON | WS_TABSTOP, 560, 392, 75, 25, font);

    ShowWindow(form, SW_SHOW);
    UpdateWindow(form);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
