/*
 * Drives the program's message loop and keeps what its windows share: the application pointer, the
 * form list, the queue window, the screen scale and the font. Run shows the main form and passes
 * each message to HandleMessage, where shortcuts come first, then Return on a button, then dialog
 * navigation, then ordinary dispatch. A call given to Queue travels as a posted message to a
 * message-only window, so it also runs inside the loop of an open dialog or message box. The
 * TApplication constructor creates that window and so must come before Queue.
 */
#include "Sys.h"
#include "Win32Platform.h"

#include <commctrl.h>

#include <cwctype>

namespace platform {

using namespace win32;

TApplication* Application = nullptr;

namespace {

constexpr UINT kQueued = WM_APP + 1;
::HWND queue = nullptr; // a message-only window that runs queued calls

LRESULT CALLBACK QueueProc(::HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kQueued) {
        // Takes over the heap copy made in Queue, so it is freed once the call has run.
        std::unique_ptr<std::function<void()>> f(reinterpret_cast<std::function<void()>*>(lp));
        Guarded(*f);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Return presses the focused button, as in a dialog.
bool PressFocusedButton(const MSG& m) {
    if (m.message != WM_KEYDOWN || m.wParam != VK_RETURN) return false;
    ::HWND focus = GetFocus();
    // A longer class name is cut to 15 characters, which still cannot equal "Button".
    wchar_t cls[16] = L"";
    if (!focus || !GetClassNameW(focus, cls, 16) || lstrcmpiW(cls, L"Button") != 0) return false;
    SendMessageW(focus, BM_CLICK, 0, 0);
    return true;
}

} // namespace

namespace {
int ScreenDpi() {
    static const int dpi = [] {
        HDC dc = GetDC(nullptr);
        const int d = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
        if (dc) ReleaseDC(nullptr, dc);
        // Without a usable reading the scale falls back to 1:1.
        return d > 0 ? d : 96;
    }();
    return dpi;
}
} // namespace

// MulDiv rounds to nearest: at 144 dpi, 11 layout pixels give 16.5, so 17, and Unscaled(17) gives
// 11.33, back to 11.
int win32::Scaled(int layout) { return MulDiv(layout, ScreenDpi(), 96); }
int win32::Unscaled(int screen) { return MulDiv(screen, 96, ScreenDpi()); }
bool win32::IsScaled() { return ScreenDpi() != 96; }

HFONT win32::WindowFont() {
    // The layout was made for an 11-pixel "MS Sans Serif"; "MS Shell Dlg" is its TrueType
    // successor (Liberation Sans under Wine), with the same widths.
    static HFONT font = CreateFontW(-Scaled(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
    return font;
}

void detail::ShowError(const std::exception& e) {
    // The bare throw passes on the exception being handled, so this must be called from within a
    // catch block.
    if (!Application) throw; // no error box without the application: leave it to the caller
    Application->ShowException(e);
}

// "C:\Games\REPLAY.V2.EXE" gives "Replay": the folder goes, then everything from the first dot,
// and all but the first character is lowered.
std::string ApplicationTitle(const std::string& exePath) {
    std::wstring name = WideOfUtf8(exePath);
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return Utf8OfWide(name);
}

class TApplication::App {};

TApplication::TApplication(int&, char**) {
    Application = this;
    std::wstring exe(32768, L'\0');
    exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    title_ = ApplicationTitle(Utf8OfWide(exe));
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS |
                                             ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSW c{};
    c.lpfnWndProc = QueueProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"ChessReplayQueue";
    RegisterClassW(&c);
    queue = CreateWindowExW(0, c.lpszClassName, L"", 0, 0, 0, 0, 0, kMessageOnly, nullptr,
                            c.hInstance, nullptr);
}

TApplication::~TApplication() {
    forms_.clear();
    mainForm_ = nullptr;
    if (queue) DestroyWindow(queue);
    queue = nullptr;
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

int TApplication::Run() {
    if (mainForm_) mainForm_->Show();
    MSG m;
    BOOL got;
    while ((got = GetMessageW(&m, nullptr, 0, 0)) > 0) HandleMessage(m);
    // GetMessageW returns 0 for WM_QUIT, whose wParam is the exit code, and -1 on failure, which
    // ends the loop with 1.
    return got < 0 ? 1 : static_cast<int>(m.wParam);
}

void win32::HandleMessage(MSG& m) {
    // PreviewKey goes first so that a form can claim Return before a button does.
    if (PreviewKey(m) || PressFocusedButton(m)) return;
    // Tab and Shift+Tab move the focus in the tab order.
    if (::HWND root = GetAncestor(m.hwnd, GA_ROOT); root && IsDialogMessageW(root, &m)) return;
    // Reached only when IsDialogMessageW declined the message; one it accepts is already
    // dispatched.
    TranslateMessage(&m);
    DispatchMessageW(&m);
}

void TApplication::Queue(std::function<void()> f) {
    auto* call = new std::function<void()>(std::move(f));
    // Once posted, the call belongs to QueueProc; if posting fails it is deleted here and never
    // runs.
    if (!PostMessageW(queue, kQueued, 0, reinterpret_cast<LPARAM>(call))) delete call;
}

void TApplication::ShowException(const std::exception& e) {
    // Owned by the main window, which takes no input meanwhile; the timer ticks.
    MessageBoxW(mainForm_ ? Hwnd(*mainForm_) : nullptr, WideOfUtf8(ErrorBoxText(e.what())).c_str(),
                WideOfUtf8(title_).c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::RegisterForm(TForm* form) {
    forms_.emplace_back(form);
    // The first form registered becomes the main one, whose close ends Run.
    if (!mainForm_) mainForm_ = form;
}

void TApplication::RunCreate(TForm* form) {
    Guarded([form] {
        if (form->OnCreate) form->OnCreate(form);
    });
}

} // namespace platform
