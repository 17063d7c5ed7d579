// The tests' driver on the Win32 back end, in the test's own process: input posted to the
// thread's queue and handled by the application's own message handling (so key preview,
// shortcuts, Return and Tab run as for a user); boxes and the file dialog found among the
// thread's windows by a thread timer, which their modal loops dispatch.
#include "Driver.h"
#include "Pixels.h"
#include "SystemInfo.h"
#include "Win32Platform.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <oleacc.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace testdriver {

namespace {

using platform::win32::HandleMessage;
using platform::win32::Hwnd;
using platform::win32::Narrow;
using platform::win32::Wide;

constexpr UINT kLookMs = 10;
constexpr DWORD kGiveUpMs = 10000;

// Handles every message waiting now (and what handling them posts), then returns.
void Drain() {
    const DWORD start = GetTickCount();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        HandleMessage(m);
        if (GetTickCount() - start > 60000) break; // something keeps posting: give up
    }
}

void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        Drain();
        const DWORD spent = GetTickCount() - start;
        if (spent >= ms) return;
        MsgWaitForMultipleObjectsEx(0, nullptr, ms - spent, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

std::wstring ClassOf(HWND h) {
    wchar_t name[64] = L"";
    GetClassNameW(h, name, 64);
    return name;
}

std::wstring TextOf(HWND h) {
    std::wstring text(std::size_t(GetWindowTextLengthW(h)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(h, text.data(), int(text.size()))));
    return text;
}

// The visible dialogs of this thread (message boxes, the file dialog), topmost first.
std::vector<HWND> OpenDialogs() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM list) -> BOOL {
            if (IsWindowVisible(h) && ClassOf(h) == L"#32770")
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The file dialog has a file-name field; a message box has none.
bool IsFileDialog(HWND dialog) { return GetDlgItem(dialog, cmb13) || GetDlgItem(dialog, edt1); }

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

Box ReadBox(HWND box) {
    Box seen{Narrow(TextOf(box)), "", 0};
    for (HWND child : Children(box)) {
        if (ClassOf(child) != L"Static") continue;
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            if (icon && IsWindowVisible(child))
                seen.Icon = icon == LoadIconW(nullptr, IDI_HAND) ? MB_ICONSTOP : MB_ICONINFORMATION;
        } else if (seen.Text.empty()) {
            seen.Text = Narrow(TextOf(child));
        }
    }
    return seen;
}

// Presses the dialog's default button, as Return does.
void PressDefault(HWND dialog) {
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A thread timer that calls Look() of its owner every few milliseconds, in any loop.
class Looker {
public:
    Looker() : id_(SetTimer(nullptr, 0, kLookMs, Tick)) { Running()[id_] = this; }
    virtual ~Looker() { Stop(); }
    Looker(const Looker&) = delete;
    Looker& operator=(const Looker&) = delete;

protected:
    virtual void Look() = 0;
    void Stop() {
        if (!id_) return;
        KillTimer(nullptr, id_);
        Running().erase(id_);
        id_ = 0;
    }

private:
    static std::map<UINT_PTR, Looker*>& Running() {
        static std::map<UINT_PTR, Looker*> running;
        return running;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        auto it = Running().find(id);
        if (it == Running().end() || it->second->looking_) return;
        Looker* looker = it->second;
        looker->looking_ = true; // a look that opens a loop of its own is not looked at again
        looker->Look();
        if (Running().count(id)) looker->looking_ = false;
    }
    UINT_PTR id_;
    bool looking_ = false;
};

class Win32BoxWatch final : public BoxWatch, private Looker {
public:
    explicit Win32BoxWatch(int holdMs) : holdMs_(DWORD(holdMs)) {}

private:
    void Look() override {
        std::vector<HWND> open = OpenDialogs();
        std::erase_if(open, [this](HWND h) { return IsFileDialog(h) || answered_.count(h); });
        MaxOpenAtOnce = std::max(MaxOpenAtOnce, static_cast<int>(open.size()));
        if (open.empty()) {
            shown_ = false;
            answered_.clear();
            return;
        }
        if (WhileOpen) WhileOpen();
        if (!shown_) shownAt_ = GetTickCount();
        shown_ = true;
        if (GetTickCount() - shownAt_ < holdMs_) return;
        const HWND box = open.front();
        Seen.push_back(ReadBox(box));
        answered_.insert(box);
        shown_ = false;
        PressDefault(box);
    }
    DWORD holdMs_, shownAt_ = 0;
    bool shown_ = false;
    std::set<HWND> answered_; // closing, maybe still on the screen
};

// Waits for the next window of a kind to have been on the screen for a while, then answers it
// and deletes itself; deletes itself too when none comes in time.
class NextWindowAnswer : protected Looker {
public:
    std::shared_ptr<bool> Done() const { return done_; }

protected:
    explicit NextWindowAnswer(int holdMs) : holdMs_(DWORD(holdMs)), start_(GetTickCount()) {}
    // Whether window (null while none is open) has been shown long enough. When none came in
    // time this is deleted: the caller returns at once.
    bool Held(HWND window) {
        if (!window) {
            seenAt_ = 0;
            if (GetTickCount() - start_ > kGiveUpMs + holdMs_) delete this;
            return false;
        }
        if (!seenAt_) seenAt_ = GetTickCount();
        return GetTickCount() - seenAt_ >= holdMs_;
    }
    const std::shared_ptr<bool> done_ = std::make_shared<bool>(false);

private:
    DWORD holdMs_, start_, seenAt_ = 0;
};

// Answers the next file dialog, then deletes itself once the dialog has closed.
class FileDialogAnswer final : public NextWindowAnswer {
public:
    FileDialogAnswer(const std::string& path, int holdMs,
                     std::function<void(const FileDialog&)> inspect)
        : NextWindowAnswer(holdMs), path_(path), inspect_(std::move(inspect)) {}

private:
    void Look() override {
        HWND dialog = nullptr;
        for (HWND h : OpenDialogs())
            if (IsFileDialog(h)) dialog = h;
        if (answered_) {
            if (dialog != answered_) {
                delete this;
            } else if (GetTickCount() - answeredAt_ > kGiveUpMs) {
                ADD_FAILURE() << "the file dialog did not take " << path_;
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
            return;
        }
        if (!Held(dialog)) return;
        if (inspect_) inspect_(Seen(dialog));
        *done_ = true;
        if (path_.empty()) {
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            delete this;
            return;
        }
        // Typed into the file-name field as a Windows user writes a path, then the Open
        // button.
        std::wstring typed = platform::WideOfUtf8(path_);
        std::replace(typed.begin(), typed.end(), L'/', L'\\');
        const HWND name =
            GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
        SetWindowTextW(name, typed.c_str());
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        answered_ = dialog;
        answeredAt_ = GetTickCount();
    }
    static FileDialog Seen(HWND dialog) {
        FileDialog seen;
        std::wstring folder(32768, L'\0');
        const LRESULT n = SendMessageW(dialog, CDM_GETFOLDERPATH, folder.size(),
                                       reinterpret_cast<LPARAM>(folder.data()));
        folder.resize(n > 0 ? std::wcslen(folder.c_str()) : 0);
        seen.Folder = platform::Utf8OfWide(folder);
        HWND types = GetDlgItem(dialog, cmb1);
        const int count = int(SendMessageW(types, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::wstring text(std::size_t(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            text.resize(std::size_t(
                SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
            seen.Filters.push_back(Narrow(text));
        }
        const HWND focus = GetFocus();
        seen.HasFocus = focus && (focus == dialog || IsChild(dialog, focus));
        return seen;
    }
    std::string path_;
    std::function<void(const FileDialog&)> inspect_;
    DWORD answeredAt_ = 0;
    HWND answered_ = nullptr; // waiting for it to close
};

// Read as a screen reader does, through the window's Active Accessibility object. Where the
// system keeps no annotations (Wine has none) and the object answers nothing, the text the
// window gave to be annotated, which is what a screen reader gets on Windows.
std::string Accessible(HWND h, bool description) {
    std::string result;
    IAccessible* object = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(h, DWORD(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&object))) &&
        object) {
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        const HRESULT hr = description ? object->get_accDescription(self, &text)
                                       : object->get_accName(self, &text);
        if (SUCCEEDED(hr) && text) result = Narrow(text);
        SysFreeString(text);
        object->Release();
    }
    return result.empty() ? Narrow(platform::win32::AccessibleText(h, description)) : result;
}

constexpr wchar_t kListClass[] = L"ChessReplayList";

// The list window of this thread shown now, or nullptr.
HWND OpenList() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM out) -> BOOL {
            if (!IsWindowVisible(h) || ClassOf(h) != kListClass) return TRUE;
            *reinterpret_cast<HWND*>(out) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class Win32ListWindow final : public ListWindow {
public:
    explicit Win32ListWindow(HWND window)
        : window_(window), list_(FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr)) {}
    std::string Caption() override { return Narrow(TextOf(window_)); }
    std::vector<std::string> Columns() override {
        std::vector<std::string> titles;
        const HWND header = ListView_GetHeader(list_);
        for (int c = 0; c < Header_GetItemCount(header); ++c) {
            wchar_t text[256] = L"";
            LVCOLUMNW col{};
            col.mask = LVCF_TEXT;
            col.pszText = text;
            col.cchTextMax = 256;
            ListView_GetColumn(list_, c, &col);
            titles.push_back(Narrow(text));
        }
        return titles;
    }
    int Rows() override { return ListView_GetItemCount(list_); }
    int Current() override { return ListView_GetNextItem(list_, -1, LVNI_FOCUSED); }
    int TopRow() override { return ListView_GetTopIndex(list_); }
    std::string Cell(int row, int col) override {
        wchar_t text[1024] = L"";
        ListView_GetItemText(list_, row, col, text, 1024);
        return platform::Utf8OfWide(text);
    }
    bool HasFocus() override { return GetFocus() == list_; }
    std::string AccessibleName() override { return Accessible(list_, false); }
    std::string AccessibleDescription() override { return Accessible(list_, true); }

private:
    HWND window_, list_;
};

// Works in the next list, then deletes itself.
class ListAnswer final : public NextWindowAnswer {
public:
    ListAnswer(std::function<void(ListWindow&)> work, int holdMs)
        : NextWindowAnswer(holdMs), work_(std::move(work)) {}

private:
    void Look() override {
        const HWND window = OpenList();
        if (!Held(window)) return;
        Win32ListWindow list(window);
        work_(list);
        if (OpenList() == window) {
            ADD_FAILURE() << "the list was left open";
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
        *done_ = true;
        delete this;
    }
    std::function<void(ListWindow&)> work_;
};

// A 32-bit picture of w x h pixels, rows top-down.
BITMAPINFO TopDown32(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// w x rows 32-bit pixels into a bitmap; rows stored bottom-up when bottomUp.
void CopyPixels(const uint32_t* px, int w, int rows, bool bottomUp, platform::TBitmap& into) {
    into.SetSize(w, rows);
    for (int y = 0; y < rows; ++y) {
        const uint32_t* row = px + std::size_t(bottomUp ? rows - 1 - y : y) * std::size_t(w);
        for (int x = 0; x < w; ++x) into.SetPixel(x, y, row[x]);
    }
}

// lParam of a key message: one press, the key's scan code, and its flags.
LPARAM KeyData(platform::WORD key, bool alt, bool wasDown, bool up) {
    LPARAM data = 1 | LPARAM(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE: data |= LPARAM(1) << 24; break; // keys of the extended keyboard
    default: break;
    }
    if (alt) data |= LPARAM(1) << 29;
    if (wasDown) data |= LPARAM(1) << 30; // held down before: a repeat
    if (up) data |= LPARAM(1) << 31;
    return data;
}

// Where keys go: the focused window, else the active one.
HWND KeyTarget() {
    HWND target = GetFocus();
    return target ? target : GetActiveWindow();
}

// The window a click at a screen point reaches: hidden and disabled windows take none.
HWND ClickTarget(HWND root, POINT screen) {
    HWND at = root;
    for (;;) {
        POINT p = screen;
        ScreenToClient(at, &p);
        HWND child = ChildWindowFromPointEx(
            at, p, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
        if (!child || child == at) return at;
        at = child;
    }
}

// A left click at a screen point of a window, as the system delivers it.
void ClickAt(HWND window, POINT screen) {
    const HWND root = GetAncestor(window, GA_ROOT);
    if (GetActiveWindow() != root) SetActiveWindow(root); // a click activates its window
    const HWND target = ClickTarget(root, screen);
    POINT p = screen;
    ScreenToClient(target, &p);
    const LPARAM at = MAKELPARAM(p.x, p.y);
    PostMessageW(target, WM_MOUSEMOVE, 0, at);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(target, WM_LBUTTONUP, 0, at);
    Drain();
}

class Win32Driver final : public Driver {
public:
    bool Activate(platform::TForm& form) override {
        const HWND h = Hwnd(form);
        SetForegroundWindow(h);
        SetActiveWindow(h);
        Drain();
        return GetActiveWindow() == h;
    }
    bool Focus(platform::TControl& control) override {
        const HWND h = Hwnd(control);
        const HWND root = GetAncestor(h, GA_ROOT);
        if (GetActiveWindow() != root) {
            SetForegroundWindow(root);
            SetActiveWindow(root);
        }
        SetFocus(h);
        Drain();
        return control.Focused();
    }
    void Click(platform::TControl& control) override {
        RECT r;
        GetWindowRect(Hwnd(control), &r);
        ClickAt(Hwnd(control), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    void ClickArrow(platform::TSpinEdit& spin, bool up) override {
        // The arrows: the up-down control in the field, up in its upper half.
        HWND arrows = nullptr;
        for (HWND child : Children(Hwnd(spin)))
            if (ClassOf(child) == UPDOWN_CLASSW) arrows = child;
        if (!arrows) return;
        RECT r;
        GetWindowRect(arrows, &r);
        const LONG quarter = (r.bottom - r.top) / 4;
        ClickAt(arrows, {(r.left + r.right) / 2, up ? r.top + quarter : r.bottom - 1 - quarter});
    }
    void PressKey(platform::WORD key, platform::TShiftState shift) override {
        const HWND target = KeyTarget();
        if (!target) return;
        // The modifiers held, as the thread's key state shows them while the key is handled.
        BYTE saved[256], held[256];
        GetKeyboardState(saved);
        std::memcpy(held, saved, sizeof held);
        const auto hold = [&](int vk, int left, bool down) {
            held[vk] = held[left] = down ? 0x80 : 0;
        };
        hold(VK_SHIFT, VK_LSHIFT, shift & platform::ssShift);
        hold(VK_CONTROL, VK_LCONTROL, shift & platform::ssCtrl);
        hold(VK_MENU, VK_LMENU, shift & platform::ssAlt);
        SetKeyboardState(held);
        const bool alt = shift & platform::ssAlt;
        PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key,
                     KeyData(key, alt, false, false));
        PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, key, KeyData(key, alt, true, true));
        Drain();
        SetKeyboardState(saved);
    }
    void QueueKey(platform::WORD key, bool repeat) override {
        // A posted message carries the time it was posted, as the system's input does.
        if (const HWND target = KeyTarget())
            PostMessageW(target, WM_KEYDOWN, key, KeyData(key, false, repeat, false));
    }
    void Type(std::string_view cp1251) override {
        const HWND target = GetFocus();
        if (!target) return;
        for (wchar_t c : Wide(cp1251)) PostMessageW(target, WM_CHAR, c, 1);
        Drain();
    }
    void Select(int from, int to) override {
        SendMessageW(GetFocus(), EM_SETSEL, WPARAM(from), LPARAM(to));
    }
    int Caret() override {
        DWORD from = 0, to = 0;
        SendMessageW(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                     reinterpret_cast<LPARAM>(&to));
        return int(to);
    }
    void Pump(int ms) override { PumpFor(DWORD(std::max(ms, 0))); }
    bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) override {
        const DWORD start = GetTickCount();
        while (!pred()) {
            if (GetTickCount() - start > DWORD(timeoutMs)) return pred();
            PumpFor(kLookMs);
        }
        return true;
    }
    std::unique_ptr<BoxWatch> WatchBoxes(int holdMs) override {
        return std::make_unique<Win32BoxWatch>(holdMs);
    }
    std::shared_ptr<bool>
    AnswerFileDialog(const std::string& path, int holdMs,
                     std::function<void(const FileDialog&)> inspect) override {
        return (new FileDialogAnswer(path, holdMs, std::move(inspect)))->Done();
    }
    std::shared_ptr<bool> AnswerList(std::function<void(ListWindow&)> work, int holdMs) override {
        return (new ListAnswer(std::move(work), holdMs))->Done();
    }
    bool DropFiles(platform::TForm& form, const std::vector<std::string>& paths) override {
        const HWND h = Hwnd(form);
        if (!(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) return false; // no-drop cursor
        // What the shell posts: the paths, each ended by a NUL, and one more NUL at the end.
        std::wstring names;
        for (const std::string& p : paths) names += platform::WideOfUtf8(p) + L'\0';
        names += L'\0';
        const SIZE_T bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
        HGLOBAL drop = GlobalAlloc(GHND | GMEM_SHARE, bytes);
        if (!drop) return false;
        auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
        header->pFiles = sizeof(DROPFILES);
        header->pt = {200, 200};
        header->fNC = FALSE;
        header->fWide = TRUE;
        std::memcpy(header + 1, names.data(), names.size() * sizeof(wchar_t));
        GlobalUnlock(drop);
        if (!PostMessageW(h, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
            GlobalFree(drop);
            return false;
        }
        Drain();
        return true;
    }
    void ClipboardPicture(platform::TBitmap& into) override {
        into.SetSize(0, 0);
        if (!OpenClipboard(nullptr)) return;
        if (HANDLE data = GetClipboardData(CF_DIB)) {
            const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
            if (h && h->biBitCount == 32 && h->biCompression == BI_RGB) {
                CopyPixels(reinterpret_cast<const uint32_t*>(h + 1), h->biWidth,
                           std::abs(h->biHeight), h->biHeight > 0, into);
            }
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    std::string ClipboardText() override {
        std::string text;
        if (!OpenClipboard(nullptr)) return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = Narrow(chars);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }
    void ClearClipboard() override {
        if (!OpenClipboard(nullptr)) return;
        EmptyClipboard();
        CloseClipboard();
    }
    platform::TRect Frame(const platform::TForm& form) override {
        RECT r;
        GetWindowRect(Hwnd(form), &r);
        return {r.left, r.top, r.right, r.bottom};
    }
    platform::TRect WorkArea(const platform::TForm& form) override {
        MONITORINFO m{};
        m.cbSize = sizeof m;
        GetMonitorInfoW(MonitorFromWindow(Hwnd(form), MONITOR_DEFAULTTOPRIMARY), &m);
        return {m.rcWork.left, m.rcWork.top, m.rcWork.right, m.rcWork.bottom};
    }
    void Icon(const platform::TForm& form, platform::TBitmap& into) override {
        into.SetSize(0, 0);
        const auto icon =
            reinterpret_cast<HICON>(SendMessageW(Hwnd(form), WM_GETICON, ICON_BIG, 0));
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info)) return;
        BITMAP b{};
        GetObjectW(info.hbmColor, sizeof b, &b);
        BITMAPINFO bi = TopDown32(b.bmWidth, b.bmHeight);
        std::vector<uint32_t> px(std::size_t(b.bmWidth) * std::size_t(b.bmHeight));
        HDC screen = GetDC(nullptr);
        const int rows =
            GetDIBits(screen, info.hbmColor, 0, UINT(b.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        if (rows == b.bmHeight) CopyPixels(px.data(), b.bmWidth, rows, false, into);
    }
    void Grab(const platform::TControl& control, platform::TBitmap& into) override {
        // What the window shows: its client area read back from the screen once painted.
        const HWND h = Hwnd(control);
        UpdateWindow(GetAncestor(h, GA_ROOT));
        RECT r;
        GetClientRect(h, &r);
        const int w = r.right, rows = r.bottom;
        into.SetSize(w, rows);
        if (w <= 0 || rows <= 0) return;
        BITMAPINFO bi = TopDown32(w, rows);
        void* bits = nullptr;
        HDC screen = GetDC(h);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP shot = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, shot);
        BitBlt(memory, 0, 0, w, rows, screen, 0, 0, SRCCOPY);
        GdiFlush();
        CopyPixels(static_cast<const uint32_t*>(bits), w, rows, false, into);
        SelectObject(memory, old);
        DeleteObject(shot);
        DeleteDC(memory);
        ReleaseDC(h, screen);
    }
    std::string AccessibleName(const platform::TControl& control) override {
        return Accessible(Hwnd(control), false);
    }
    std::string AccessibleDescription(const platform::TControl& control) override {
        return Accessible(Hwnd(control), true);
    }
};

} // namespace

Driver& TheDriver() {
    static Win32Driver driver;
    return driver;
}

} // namespace testdriver

Pixels SystemBmp(const std::string& path) {
    auto bitmap =
        static_cast<HBITMAP>(LoadImageW(nullptr, platform::WideOfUtf8(path).c_str(), IMAGE_BITMAP,
                                        0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap) return {};
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    Pixels p(info.bmWidth, std::abs(info.bmHeight));
    BITMAPINFO bi = testdriver::TopDown32(p.Width, p.Height);
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, UINT(p.Height), p.Data.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(bitmap);
    if (rows != p.Height) return {};
    for (uint32_t& px : p.Data) px |= 0xFF000000u;
    return p;
}

namespace {

// Windows' text for an error, without the line end.
std::string Reason(DWORD code) {
    wchar_t text[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, 512, nullptr);
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r')) --n;
    return platform::Utf8OfWide(std::wstring_view(text, n));
}

} // namespace

std::string MissingFileReason() { return Reason(ERROR_FILE_NOT_FOUND); }
std::string FolderAsFileReason() { return Reason(ERROR_ACCESS_DENIED); }

long ResidentKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
}
