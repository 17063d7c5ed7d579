#pragma once
// How the window's tests work the window: as a user does (clicks, keys, typing, the
// file dialog, message boxes) and as a screen reader or a screenshot sees it. Only
// the program's own types cross it, so the same tests can drive every back end.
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

class Driver {
public:
    virtual ~Driver() = default;
    // The form's window active, with the keyboard focus, as after a user's click on it;
    // false when the window did not become active.
    [[nodiscard]] virtual bool Activate(platform::TForm& form) = 0;
    // The focus on a control, in its window, made active; false when that failed.
    [[nodiscard]] virtual bool Focus(platform::TControl& control) = 0;
    // A left click in the middle of a control.
    virtual void Click(platform::TControl& control) = 0;
    // A key pressed and released where the focus is, in the active window.
    virtual void PressKey(platform::WORD key, platform::TShiftState shift = 0) = 0;
    // Windows-1251 text typed where the focus is.
    virtual void Type(std::string_view cp1251) = 0;
    // Handles events (timers, input, painting) for ms milliseconds.
    virtual void Pump(int ms) = 0;
    // Handles events until pred() holds or timeoutMs passes; returns pred().
    virtual bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000) = 0;
    virtual std::unique_ptr<BoxWatch> WatchBoxes(int holdMs = 0) = 0;
    // Chooses path in the next file dialog (cancels it when path is empty); true once done.
    virtual std::shared_ptr<bool> AnswerFileDialog(const std::string& path, int holdMs = 0) = 0;
    // The control as it shows on the screen now.
    virtual void Grab(const platform::TControl& control, platform::TBitmap& into) = 0;
    // What screen readers read of a control (Windows-1251).
    virtual std::string AccessibleName(const platform::TControl& control) = 0;
    virtual std::string AccessibleDescription(const platform::TControl& control) = 0;
};

// The back end's driver.
Driver& TheDriver();

} // namespace testdriver
