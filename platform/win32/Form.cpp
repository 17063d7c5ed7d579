#include "Sys.h"
#include "Win32Platform.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace platform {

using namespace win32;

namespace {

// A classic Windows frame: 4-pixel borders and a 19-pixel title bar; the layout's outer
// size less these is the client area, whatever frame this system draws.
constexpr int kFrameWidth = 8, kFrameHeight = 27;
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr wchar_t kFormClass[] = L"ChessReplayForm";

struct ShortCut {
    WORD key;
    TShiftState shift;
    std::function<void()> action;
};

// The program's forms, with the shortcuts each takes.
struct FormEntry {
    TForm* form;
    std::vector<ShortCut> shortcuts;
    ::HWND focus = nullptr; // the control that had the focus when the form was deactivated
};
std::vector<FormEntry> forms;
// Held-key repeats posted up to this time are dropped (see DropHeldKeys).
DWORD dropHeldUntil = 0;
bool dropping = false;

FormEntry* EntryOf(::HWND hwnd) {
    for (FormEntry& e : forms)
        if (Hwnd(*e.form) == hwnd) return &e;
    return nullptr;
}

TForm* FormOf(::HWND hwnd) {
    FormEntry* e = EntryOf(hwnd);
    return e ? e->form : nullptr;
}

TShiftState ShiftNow() {
    return static_cast<TShiftState>((GetKeyState(VK_SHIFT) < 0 ? ssShift : 0) |
                                    (GetKeyState(VK_MENU) < 0 ? ssAlt : 0) |
                                    (GetKeyState(VK_CONTROL) < 0 ? ssCtrl : 0));
}

} // namespace

class TForm::Window {
public:
    ::HWND hwnd = nullptr;
    HICON icon = nullptr;
    // The icon given before the window first showed: set after its first paint, so that the
    // window system's icon properties do not hold the first picture back.
    TBitmap pendingIcon;
    void ApplyIcon();
    ::HWND announcer = nullptr; // the live region screen readers hear
};

namespace {
// Kept in the process: the form looks its children's targets up at every notification.
std::unordered_map<::HWND, TMessageTarget*> targets;
} // namespace

void win32::SetMessageTarget(::HWND child, TMessageTarget* target) {
    if (target) targets[child] = target;
    else targets.erase(child);
}

TMessageTarget* win32::MessageTargetOf(::HWND child) {
    const auto it = targets.find(child);
    return it != targets.end() ? it->second : nullptr;
}

TControl* win32::ControlOf(::HWND hwnd) {
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

::HWND win32::CreateChild(TForm* owner, const wchar_t* cls, DWORD style, DWORD exStyle) {
    ::HWND parent = owner ? Hwnd(*owner) : nullptr;
    ::HWND hwnd = CreateWindowExW(exStyle, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                  parent ? parent : kMessageOnly, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) throw Exception("Cannot create a control");
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
    return hwnd;
}

namespace {

LRESULT CALLBACK FormProc(::HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    TForm* form = FormOf(hwnd);
    if (msg == WM_GETOBJECT) ScreenReaderAsks();
    switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC: {
        ::HWND child = msg == WM_COMMAND    ? reinterpret_cast<::HWND>(lp)
                       : msg == WM_NOTIFY   ? reinterpret_cast<NMHDR*>(lp)->hwndFrom
                       : msg == WM_DRAWITEM ? reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem
                                            : reinterpret_cast<::HWND>(lp);
        if (child) {
            LRESULT result = 0;
            bool handled = false;
            Guarded([&] {
                if (TMessageTarget* t = MessageTargetOf(child))
                    handled = t->HandleParentMessage(msg, wp, lp, result);
                else if (TControl* c = ControlOf(child))
                    handled = HandleControlMessage(c, msg, wp, lp, result);
            });
            if (handled) return result;
        }
        break;
    }
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wp);
        std::vector<std::string> paths;
        const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
            const DWORD attributes = GetFileAttributesW(name.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                paths.push_back(Utf8OfWide(name));
        }
        DragFinish(drop);
        // After the drop has ended: the dragging program need not wait for a record to load.
        if (form && form->OnDropFiles && !paths.empty() && Application)
            Application->Queue([form, paths] { form->OnDropFiles(paths); });
        return 0;
    }
    case WM_ACTIVATE:
        // The focus comes back to the control that had it, as in a dialog, when a box or
        // another window that took the activation goes.
        if (FormEntry* e = EntryOf(hwnd)) {
            if (LOWORD(wp) == WA_INACTIVE) {
                const ::HWND focus = GetFocus();
                e->focus = focus && IsChild(hwnd, focus) ? focus : nullptr;
            } else if (e->focus && IsChild(hwnd, e->focus) && !IsIconic(hwnd)) {
                SetFocus(e->focus);
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        // Nothing may refuse the close; the main window's close ends the message loop.
        ShowWindow(hwnd, SW_HIDE);
        if (Application && Application->MainForm() == form) PostQuitMessage(0);
        return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

void win32::RegisterWindowClass(const wchar_t* name, WNDPROC proc) {
    WNDCLASSW c{};
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = name;
    RegisterClassW(&c); // fails, changing nothing, when it was registered before
}

bool win32::PreviewKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    FormEntry* entry = EntryOf(GetAncestor(msg.hwnd, GA_ROOT));
    if (!entry) return false;
    // Bit 30: the key was down before, a repeat of a key held down.
    const bool repeat = (msg.lParam & (1L << 30)) != 0;
    if (dropping && repeat && static_cast<LONG>(msg.time - dropHeldUntil) <= 0) return true;
    TForm* form = entry->form;
    const auto key = static_cast<WORD>(msg.wParam);
    const TShiftState shift = ShiftNow();
    for (const ShortCut& s : entry->shortcuts) {
        if (s.key != key || s.shift != shift) continue;
        // A text field keeps its own copy.
        wchar_t cls[32] = L"";
        GetClassNameW(GetFocus(), cls, 32);
        if (key == 'C' && lstrcmpiW(cls, L"Edit") == 0) return false;
        Guarded(s.action);
        return true;
    }
    if (!form->KeyPreview || !form->OnKeyDown) return false;
    WORD k = key;
    Guarded([&] { form->OnKeyDown(form, k, shift); });
    return k == 0;
}

void TControl::AttachNative() {
    SetWindowLongPtrW(Hwnd(native_), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TControl::DestroyNative() {
    if (::HWND h = Hwnd(native_)) {
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        ReleaseControlData(h);
        DestroyWindow(h);
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const int x = Scaled(left), y = Scaled(top);
    MoveWindow(Hwnd(native_), x, y, std::max(Scaled(left + width) - x, 0),
               std::max(Scaled(top + height) - y, 0), TRUE);
}

namespace {
RECT ChildRect(::HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}
} // namespace

int TControl::Left() const { return Unscaled(ChildRect(Hwnd(native_)).left); }
int TControl::Top() const { return Unscaled(ChildRect(Hwnd(native_)).top); }
int TControl::Width() const {
    const RECT r = ChildRect(Hwnd(native_));
    return Unscaled(r.right) - Unscaled(r.left);
}
int TControl::Height() const {
    const RECT r = ChildRect(Hwnd(native_));
    return Unscaled(r.bottom) - Unscaled(r.top);
}
bool TControl::Enabled() const { return IsWindowEnabled(Hwnd(native_)); }
void TControl::SetEnabled(bool enabled) { EnableWindow(Hwnd(native_), enabled); }
bool TControl::Focused() const {
    ::HWND focus = GetFocus();
    return focus && (focus == Hwnd(native_) || IsChild(Hwnd(native_), focus));
}
void TControl::SetAccessibleName(std::string_view cp1251) {
    SetAccessibleText(Hwnd(native_), false, Wide(cp1251));
}
void TControl::SetAccessibleDescription(std::string_view cp1251) {
    SetAccessibleText(Hwnd(native_), true, Wide(cp1251));
}

TForm::TForm() : window_(std::make_unique<Window>()) {
    RegisterWindowClass(kFormClass, FormProc);
    window_->hwnd = CreateWindowExW(0, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                    100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_->hwnd) throw Exception("Cannot create a window");
    forms.push_back({this, {}});
}

TForm::~TForm() {
    DeleteComponents();
    std::erase_if(forms, [this](const FormEntry& e) { return e.form == this; });
    ReleaseAccessibleTexts(window_->hwnd);
    if (window_->announcer) ReleaseAccessibleTexts(window_->announcer);
    DestroyWindow(window_->hwnd);
    if (window_->icon) DestroyIcon(window_->icon);
}

void TForm::SetCaption(std::string_view cp1251) {
    SetWindowTextW(window_->hwnd, Wide(cp1251).c_str());
}

std::string TForm::Caption() const {
    std::wstring text(GetWindowTextLengthW(window_->hwnd) + 1, L'\0');
    text.resize(GetWindowTextW(window_->hwnd, text.data(), static_cast<int>(text.size())));
    return Narrow(text);
}

namespace {
// The outer size of a form whose client area is width x height (layout pixels).
SIZE OuterSize(int width, int height) {
    RECT r{0, 0, Scaled(std::max(width, 1)), Scaled(std::max(height, 1))};
    AdjustWindowRectEx(&r, kFormStyle, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}
} // namespace

// Placing or sizing a window does not activate it (showing it does).
void TForm::SetBounds(int left, int top, int outerWidth, int outerHeight) {
    const SIZE size = OuterSize(outerWidth - kFrameWidth, outerHeight - kFrameHeight);
    SetWindowPos(window_->hwnd, nullptr, Scaled(left), Scaled(top), size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetClientSize(int width, int height) {
    const SIZE size = OuterSize(width, height);
    SetWindowPos(window_->hwnd, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetIcon(const TBitmap& icon) {
    if (icon.Empty()) return;
    window_->pendingIcon.Assign(icon);
    if (IsWindowVisible(window_->hwnd)) window_->ApplyIcon();
}

void TForm::Window::ApplyIcon() {
    if (pendingIcon.Empty()) return;
    const int width = pendingIcon.Width(), height = pendingIcon.Height();
    BITMAPV5HEADER h{};
    h.bV5Size = sizeof h;
    h.bV5Width = width;
    h.bV5Height = -height;
    h.bV5Planes = 1;
    h.bV5BitCount = 32;
    h.bV5Compression = BI_RGB;
    void* bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP colour =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    if (!colour) return;
    std::copy_n(pendingIcon.ScanLine(0), std::size_t(width) * height, static_cast<uint32_t*>(bits));
    pendingIcon.SetSize(0, 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON next = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    if (!next) return;
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(next));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(next));
    if (icon) DestroyIcon(icon);
    icon = next;
}

void TForm::Show() {
    // A panel has its place in the order but takes no focus: no tab stop.
    std::vector<TControl*> order;
    std::copy_if(controls_.begin(), controls_.end(), std::back_inserter(order),
                 [](TControl* c) { return c->TabOrder() >= 0 && !dynamic_cast<TPanel*>(c); });
    std::stable_sort(order.begin(), order.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    // The dialog manager moves the focus in the children's z-order: the tab order.
    ::HWND after = nullptr; // the top
    for (TControl* c : order) {
        ::HWND h = Hwnd(*c);
        SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | WS_TABSTOP);
        SetWindowPos(h, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = h;
    }
    // Pictures above the other controls: a shown window's controls are erased top first, and a
    // picture paints itself as its background, so the board comes first. The dialog manager
    // passes over them: they are no tab stops.
    for (TControl* c : controls_)
        if (dynamic_cast<TImage*>(c))
            SetWindowPos(Hwnd(*c), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (OnDropFiles) DragAcceptFiles(window_->hwnd, TRUE);
    ApplyChangedGrids(); // shown as they are from the first paint
    FitOnScreen();
    ShowWindow(window_->hwnd, SW_SHOW);
    SetForegroundWindow(window_->hwnd);
    for (TControl* c : order) {
        ::HWND h = Hwnd(*c);
        if (IsWindowEnabled(h)) {
            SetFocus(h);
            break;
        }
    }
    UpdateWindow(window_->hwnd);
    window_->ApplyIcon();
}

void TForm::DropHeldKeys() {
    dropHeldUntil = GetTickCount();
    dropping = true;
}

void TForm::FitOnScreen() {
    RECT r;
    GetWindowRect(window_->hwnd, &r);
    MONITORINFO m{};
    m.cbSize = sizeof m;
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), &m)) return;
    const RECT& area = m.rcWork;
    // Each axis: moved just enough to fit, the top-left corner kept visible when too large.
    auto fit = [](LONG start, LONG size, LONG lo, LONG hi) {
        return std::max(lo, std::min(start, hi - size));
    };
    const LONG left = fit(r.left, r.right - r.left, area.left, area.right);
    const LONG top = fit(r.top, r.bottom - r.top, area.top, area.bottom);
    if (left != r.left || top != r.top)
        SetWindowPos(window_->hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void TForm::Close() { PostMessageW(window_->hwnd, WM_CLOSE, 0, 0); }

void TForm::Repaint() {
    // Paints now what is marked for painting (the pixels a drawing changed, a new caption).
    ApplyChangedGrids();
    PaintPictures(*this);
    RedrawWindow(window_->hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

TNativeControl* TForm::Native() const { return NativeOf(window_->hwnd); }

void TForm::Announce(std::string_view cp1251) {
    // A hidden static whose text screen readers hear as a live region where the system has no
    // UI Automation notifications.
    if (!window_->announcer) {
        window_->announcer = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 1, 1, window_->hwnd,
                                             nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!window_->announcer) return;
        MarkLiveRegion(window_->announcer);
    }
    AnnounceText(window_->hwnd, window_->announcer, Wide(cp1251));
}

void TForm::AddShortCut(const char* keys, std::function<void()> action) {
    // "Ctrl+P", "Ctrl+PgDown": modifiers, then one letter or digit, an F key or a page key.
    std::string_view k(keys);
    TShiftState shift = 0;
    for (;;) {
        if (k.starts_with("Ctrl+")) shift |= ssCtrl, k.remove_prefix(5);
        else if (k.starts_with("Shift+")) shift |= ssShift, k.remove_prefix(6);
        else if (k.starts_with("Alt+")) shift |= ssAlt, k.remove_prefix(4);
        else break;
    }
    WORD key = 0;
    if (k.size() == 1) key = static_cast<WORD>(k[0]); // a letter or digit: its own code
    else if (k.size() <= 3 && k[0] == 'F' && k[1] >= '1' && k[1] <= '9')
        key = static_cast<WORD>(VK_F1 + std::stoi(std::string(k.substr(1))) - 1);
    else if (k == "PgDown") key = VK_NEXT;
    else if (k == "PgUp") key = VK_PRIOR;
    if (key == 0) return;
    if (FormEntry* e = EntryOf(window_->hwnd))
        e->shortcuts.push_back({key, shift, std::move(action)});
}

} // namespace platform
