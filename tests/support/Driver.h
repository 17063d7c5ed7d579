#pragma once
// How the window's tests work the window: as a user does (clicks, keys, typing, the
// file dialog, message boxes, dropping files) and as a screen reader or a screenshot
// sees it. Only the program's own types cross it, so the same tests can drive every
// back end.
#include "Controls.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testdriver {

// A message box as the user saw it; texts Windows-1251, as the program wrote them.
struct Box {
    std::string Title, Text;
    platform::UINT Icon = 0; // MB_ICONSTOP or 0
};

// Answers every message box that appears while it lives with its default button, once
// it has been shown for holdMs, and keeps what each showed.
class BoxWatch {
public:
    virtual ~BoxWatch() = default;
    std::vector<Box> Seen;
    int MaxOpenAtOnce = 0;
    std::function<void()> WhileOpen; // runs at each look while a box is open
};

// The file dialog while it is open.
struct FileDialog {
    std::string Folder;               // the folder it shows, in UTF-8
    std::vector<std::string> Filters; // the file types offered, as shown (Windows-1251)
    bool HasFocus = false;            // the keyboard focus is in the dialog
};

// A list to choose from (TListDialog) while it is open.
class ListWindow {
public:
    virtual ~ListWindow() = default;
    virtual std::string Caption() = 0;              // Windows-1251
    virtual std::vector<std::string> Columns() = 0; // the titles, Windows-1251
    virtual int Rows() = 0;
    virtual int Current() = 0;                      // the row chosen now; -1: none
    virtual int TopRow() = 0;                       // the first row in view
    virtual std::string Cell(int row, int col) = 0; // as shown, UTF-8
    virtual bool HasFocus() = 0;                    // the keyboard focus is on its rows
    // What screen readers read of the rows (Windows-1251).
    virtual std::string AccessibleName() = 0;
    virtual std::string AccessibleDescription() = 0;
};

// More keys by their Windows numbers (not named VK_*: windows.h makes those macros).
inline constexpr platform::WORD kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B, kF1 = 0x70,
                                kPageUp = 0x21, kPageDown = 0x22;

class Driver {
public:
    virtual ~Driver() = default;
    // The form's window active, with the keyboard focus, as after a user's click on it;
    // false when the window did not become active.
    [[nodiscard]] virtual bool Activate(platform::TForm& form) = 0;
    // The focus on a control, in its window, made active; false when that failed.
    [[nodiscard]] virtual bool Focus(platform::TControl& control) = 0;
    // A left click in the middle of a control, handled before this returns.
    virtual void Click(platform::TControl& control) = 0;
    // A left click on the spin field's up or down arrow.
    virtual void ClickArrow(platform::TSpinEdit& spin, bool up) = 0;
    // A key pressed and released where the focus is, in the active window, handled before
    // this returns.
    virtual void PressKey(platform::WORD key, platform::TShiftState shift = 0) = 0;
    // A key press made now, as the window system queues it for the focus, handled by a
    // later Pump; with repeat, an automatic repeat of a key held down.
    virtual void QueueKey(platform::WORD key, bool repeat) = 0;
    // Windows-1251 text typed where the focus is.
    virtual void Type(std::string_view cp1251) = 0;
    // The focused text field's selection from..to (to -1: the end); the caret goes to to.
    virtual void Select(int from, int to) = 0;
    // The caret's place in the focused text field, in characters.
    virtual int Caret() = 0;
    // Handles events (timers, input, painting) for ms milliseconds.
    virtual void Pump(int ms) = 0;
    // Handles events until pred() holds or timeoutMs passes; returns pred().
    virtual bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000) = 0;
    virtual std::unique_ptr<BoxWatch> WatchBoxes(int holdMs = 0) = 0;
    // Chooses path in the next file dialog (cancels it when path is empty) once it has been
    // open for holdMs; inspect sees it first, and may press keys in it. True once done.
    virtual std::shared_ptr<bool>
    AnswerFileDialog(const std::string& path, int holdMs = 0,
                     std::function<void(const FileDialog&)> inspect = {}) = 0;
    // Runs work in the next list once it has been open for holdMs, with the keyboard focus;
    // work presses keys in it, and its Return or Escape closes it (a list it leaves open is
    // cancelled, and the test fails). True once done.
    virtual std::shared_ptr<bool> AnswerList(std::function<void(ListWindow&)> work,
                                             int holdMs = 0) = 0;
    // Files (UTF-8 paths) dragged from a file manager and dropped on the form, handled
    // before this returns; false when the window refused them.
    virtual bool DropFiles(platform::TForm& form, const std::vector<std::string>& paths) = 0;
    // The clipboard's picture (empty when it holds none) and text (Windows-1251).
    virtual void ClipboardPicture(platform::TBitmap& into) = 0;
    virtual std::string ClipboardText() = 0;
    virtual void ClearClipboard() = 0;
    // The form's outer rectangle on the screen (what its SetBounds places), and the usable
    // area of the screen it is on.
    virtual platform::TRect Frame(const platform::TForm& form) = 0;
    virtual platform::TRect WorkArea(const platform::TForm& form) = 0;
    // The control as it shows on the screen now.
    virtual void Grab(const platform::TControl& control, platform::TBitmap& into) = 0;
    // The icon the window system has for the form (empty when it has none).
    virtual void Icon(const platform::TForm& form, platform::TBitmap& into) = 0;
    // What screen readers read of a control (Windows-1251).
    virtual std::string AccessibleName(const platform::TControl& control) = 0;
    virtual std::string AccessibleDescription(const platform::TControl& control) = 0;
};

// The back end's driver.
Driver& TheDriver();

} // namespace testdriver
