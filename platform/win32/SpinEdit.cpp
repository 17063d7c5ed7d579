#include "Shared.h"
#include "Win32Platform.h"

#include <commctrl.h>

#include <string>

namespace platform {

using namespace win32;

namespace {

constexpr wchar_t kSpinClass[] = L"ChessReplaySpin";
constexpr int kArrowsWidth = 16;

::HWND Edit(::HWND frame) { return GetDlgItem(frame, 1); }
::HWND Arrows(::HWND frame) { return GetDlgItem(frame, 2); }

std::string TextOf(::HWND edit) {
    std::wstring text(GetWindowTextLengthW(edit) + 1, L'\0');
    text.resize(GetWindowTextW(edit, text.data(), static_cast<int>(text.size())));
    return Narrow(text);
}

void Bounds(::HWND frame, int& min, int& max) {
    SendMessageW(Arrows(frame), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&min),
                 reinterpret_cast<LPARAM>(&max));
}

int ValueOf(::HWND frame) {
    int min = 0, max = 0;
    Bounds(frame, min, max);
    return detail::ParseInteger(TextOf(Edit(frame))).value_or(min);
}

void SetValueOf(::HWND frame, long long v) {
    int min = 0, max = 0;
    Bounds(frame, min, max);
    SetWindowTextW(Edit(frame), std::to_wstring(detail::ClampToBounds(v, min, max)).c_str());
}

// The edit class's own procedure, under the field's. Replaced by hand: the common controls'
// subclassing looks its data up in a window property at every message, and under Wine each
// look-up is a round trip to its server.
WNDPROC editBase = nullptr;

// The field takes digits, signs and the decimal point; the rest is refused as typed.
LRESULT CALLBACK EditProc(::HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CHAR && wp >= 0x20) {
        wchar_t point[4] = L".";
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, point, 4);
        const auto c = static_cast<wchar_t>(wp);
        if (!((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == point[0])) {
            MessageBeep(MB_OK);
            return 0;
        }
    }
    return CallWindowProcW(editBase, hwnd, msg, wp, lp);
}

LRESULT CALLBACK SpinProc(::HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        HINSTANCE inst = GetModuleHandleW(nullptr);
        ::HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"0",
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0,
                                      0, hwnd, reinterpret_cast<HMENU>(1), inst, nullptr);
        ::HWND arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                                        WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                                        0, 0, 0, hwnd, reinterpret_cast<HMENU>(2), inst, nullptr);
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
        SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessageW(arrows, UDM_SETRANGE32, 0, 0);
        if (const LONG_PTR base = GetWindowLongPtrW(edit, GWLP_WNDPROC)) {
            editBase = reinterpret_cast<WNDPROC>(base); // the same for every edit
            SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc));
        }
        return 0;
    }
    case WM_SIZE: {
        const int w = LOWORD(lp), h = HIWORD(lp), arrows = Scaled(kArrowsWidth);
        MoveWindow(Edit(hwnd), 0, 0, std::max(w - arrows, 0), h, TRUE);
        MoveWindow(Arrows(hwnd), std::max(w - arrows, 0), 0, arrows, h, TRUE);
        return 0;
    }
    case WM_SETFOCUS: SetFocus(Edit(hwnd)); return 0;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<NMHDR*>(lp);
        if (n->code == UDN_DELTAPOS) {
            // Arrows and keys step by one from the value written, whatever the arrows hold.
            const int delta = reinterpret_cast<NMUPDOWN*>(lp)->iDelta;
            if (delta != 0)
                SetValueOf(hwnd, static_cast<long long>(ValueOf(hwnd)) + (delta > 0 ? 1 : -1));
            return 1; // the arrows keep no value of their own
        }
        break;
    }
    case WM_COMMAND:
        if (HIWORD(wp) == EN_KILLFOCUS) {
            // Switching to another program is no leaving of the field, and neither is the
            // focus passing through the field's own frame on its way to its text.
            ::HWND to = GetFocus();
            if (!to || GetAncestor(to, GA_ROOT) != GetAncestor(hwnd, GA_ROOT)) return 0;
            if (to == hwnd || IsChild(hwnd, to)) return 0;
            int min = 0, max = 0;
            Bounds(hwnd, min, max);
            if (auto v = detail::ParseInteger(TextOf(Edit(hwnd)));
                v && detail::ClampToBounds(*v, min, max) != *v)
                SetValueOf(hwnd, *v);
        }
        return 0;
    case WM_ENABLE:
        EnableWindow(Edit(hwnd), static_cast<BOOL>(wp));
        EnableWindow(Arrows(hwnd), static_cast<BOOL>(wp));
        return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

::HWND MakeSpin(TForm* owner) {
    WNDCLASSW c{};
    if (!GetClassInfoW(GetModuleHandleW(nullptr), kSpinClass, &c)) {
        c.lpfnWndProc = SpinProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        c.lpszClassName = kSpinClass;
        RegisterClassW(&c);
    }
    return CreateChild(owner, kSpinClass, 0, WS_EX_CONTROLPARENT);
}

} // namespace

TSpinEdit::TSpinEdit(TForm* owner) : TControl(owner, NativeOf(MakeSpin(owner))) {}

void TSpinEdit::SetMinValue(int v) {
    int min = 0, max = 0;
    Bounds(Hwnd(native_), min, max);
    SendMessageW(Arrows(Hwnd(native_)), UDM_SETRANGE32, static_cast<WPARAM>(v), max);
}

void TSpinEdit::SetMaxValue(int v) {
    int min = 0, max = 0;
    Bounds(Hwnd(native_), min, max);
    SendMessageW(Arrows(Hwnd(native_)), UDM_SETRANGE32, static_cast<WPARAM>(min), v);
}

int TSpinEdit::Value() const { return ValueOf(Hwnd(native_)); }
void TSpinEdit::SetValue(int v) { SetValueOf(Hwnd(native_), v); }
std::string TSpinEdit::Text() const { return TextOf(Edit(Hwnd(native_))); }
void TSpinEdit::SetText(std::string_view cp1251) {
    SetWindowTextW(Edit(Hwnd(native_)), Wide(cp1251).c_str());
}

} // namespace platform
