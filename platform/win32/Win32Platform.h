#pragma once
// Pieces shared by the Win32 back end's own sources.
#include "Controls.h"
#include "Shared.h"

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::win32 {

// Windows-1251 bytes to UTF-16 and back (a code page table, whatever the system's code page).
std::wstring Wide(std::string_view cp1251);
std::string Narrow(std::wstring_view wide); // characters missing from the code page become '?'

// HWND_MESSAGE: the parent of windows that only take messages.
inline const ::HWND kMessageOnly = reinterpret_cast<::HWND>(static_cast<intptr_t>(-3));

inline ::HWND Hwnd(TNativeControl* native) { return reinterpret_cast<::HWND>(native); }
inline TNativeControl* NativeOf(::HWND hwnd) { return reinterpret_cast<TNativeControl*>(hwnd); }
inline ::HWND Hwnd(const TControl& c) { return Hwnd(c.Native()); }
inline ::HWND Hwnd(const TForm& f) { return Hwnd(f.Native()); }

// The layout is in pixels of a 96-dpi screen; the program tells Windows it scales itself
// (its manifest), so on a denser screen every size and position grows by the system's
// factor here. Scaled(a + b) - Scaled(a): edges that meet in the layout meet on the screen.
int Scaled(int layout);
int Unscaled(int screen);
bool IsScaled();

// A function of a system library loaded when first needed: linked to the program, the library
// (with those it brings along) would be loaded and set up at every start, before the window
// shows. Null where the system lacks it.
template <class F> F SystemFunction(const wchar_t* library, const char* name) {
    HMODULE dll = LoadLibraryW(library);
    return dll ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name))) : nullptr;
}

// COM in this thread, as a window program has it (a single-threaded apartment): for the file
// dialog's folder view and the screen readers' services, which set it up when first needed.
void InitializeCom();

// The window's font, which every control gets (without it Windows draws the bold System font).
HFONT WindowFont();

// Registers a window class of the program's (arrow cursor, button-face background); a class
// registered before stays as it is.
void RegisterWindowClass(const wchar_t* name, WNDPROC proc);

// A child window of the form's client area; its GWLP_USERDATA points back at control.
::HWND CreateChild(TForm* owner, const wchar_t* cls, DWORD style, DWORD exStyle = 0);
// The control a child window belongs to, or nullptr.
TControl* ControlOf(::HWND hwnd);

using detail::Guarded;

// Messages a child sends its parent (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM), passed back to the
// control they concern; true when handled, with result set.
class TMessageTarget {
public:
    virtual ~TMessageTarget() = default;
    virtual bool HandleParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) = 0;
};
void SetMessageTarget(::HWND child, TMessageTarget* target);
TMessageTarget* MessageTargetOf(::HWND child);

// Messages of the program's own controls that reach the form: clicks and drawing of the
// buttons; true when handled, with result set.
bool HandleControlMessage(TControl* control, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
// Brings every grid's list up to date with what was written into the grid.
void ApplyChangedGrids();
// Paints at once what the form's pictures changed since they were last painted.
void PaintPictures(const TForm& form);
// Frees what a control's window carries besides itself (its picture).
void ReleaseControlData(::HWND hwnd);

// Screen readers' texts of a control: its name or description, also kept for reading back.
void SetAccessibleText(::HWND hwnd, bool description, std::wstring_view text);
std::wstring AccessibleText(::HWND hwnd, bool description);
void SetToolTip(::HWND control, std::wstring_view text);
void ReleaseAccessibleTexts(::HWND hwnd);
// A screen reader asked a window of the program for its accessible object (WM_GETOBJECT):
// the texts given so far go to the system's annotation service, set up now.
void ScreenReaderAsks();
// A window whose text changes are read out; announcements set its text.
void MarkLiveRegion(::HWND hwnd);
void AnnounceText(::HWND form, ::HWND live, std::wstring_view text);

// The form's handling of a key about to be dispatched: shortcuts, then key preview. True
// when the key was taken.
bool PreviewKey(const MSG& msg);

// One message as the application's loop handles it: the form's keys, Return on a button,
// Tab, then the window it is for. The tests' driver runs its loops with it too.
void HandleMessage(MSG& m);

} // namespace platform::win32
