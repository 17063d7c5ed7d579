#pragma once
// The window and its controls. The program sees only these small classes; each
// system's back end implements them on its own windows. Texts cross this layer as
// Windows-1251 bytes.
#include "Graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A back end's own object for a window or control, opaque to the program.
class TNativeControl;

class TObject {
public:
    virtual ~TObject() = default;
};
using TNotifyEvent = std::function<void(TObject* sender)>;

// Keys as Windows numbers them: letters and digits by their upper-case character.
using WORD = uint16_t;
inline constexpr WORD VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                      VK_DOWN = 0x28;
enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = uint8_t;
// Setting key to 0 keeps the key from the control that has the focus.
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;

class TForm;

// A visible control placed on a form's client area.
class TControl : public TObject {
public:
    TControl(TForm* owner, TNativeControl* native);
    ~TControl() override;
    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    virtual bool Enabled() const;
    virtual void SetEnabled(bool enabled);
    // Position in the form's tab order; negative: no tab stop.
    void SetTabOrder(int order);
    int TabOrder() const { return tabOrder_; }
    bool Focused() const;
    // What screen readers say of the control: its name, and a longer description.
    void SetAccessibleName(std::string_view cp1251);
    void SetAccessibleDescription(std::string_view cp1251);
    TNativeControl* Native() const { return native_; }

protected:
    TForm* owner_;
    TNativeControl* native_;
    int tabOrder_ = -1;

private:
    // The back end's part: the native control tied to this one and put in its form, and gone.
    void AttachNative();
    void DestroyNative();
};

// The top-level window. Its components are created as its children and, as
// on Windows, deleted with it.
class TForm : public TObject {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    void SetCaption(std::string_view cp1251);
    std::string Caption() const;
    // Outer position and size; the client size is chosen so that every
    // component fits (see SetClientSize).
    void SetBounds(int left, int top, int outerWidth, int outerHeight);
    void SetClientSize(int width, int height);
    void SetIcon(const TBitmap& icon);
    // Shows the window, kept on its screen's available area (see FitOnScreen), and gives
    // the focus to the first enabled tab stop.
    void Show();
    // Keeps the stored place when the whole window fits on the available area of the screen
    // it is on (else the primary screen); otherwise moves it just enough, and when it is
    // larger than that area, to the area's top-left corner.
    void FitOnScreen();
    // Asks the window to close; the main window's close ends the application.
    void Close();
    // Paints the whole window now, before returning.
    void Repaint();

    TNotifyEvent OnCreate;
    // Files dropped on the window, first one first. Set, the window takes drops of
    // files (not folders); handled from the message loop, like a click.
    std::function<void(const std::vector<std::string>& paths)> OnDropFiles;
    // With KeyPreview, OnKeyDown sees every key pressed in the window before the
    // control that has the focus; auto-repeated presses too.
    bool KeyPreview = false;
    TKeyEvent OnKeyDown;
    // Auto-repeated key presses made until now (a key held down) are dropped when they
    // arrive, for any control of the window: called when a handler that held up the
    // window's input (an animation) ends, so a held key does not queue up work.
    void DropHeldKeys();
    // Has a running screen reader say text (Windows-1251) without moving the focus: a
    // notification that appears, which screen readers present wherever the focus is.
    void Announce(std::string_view cp1251);
    // A key combination such as "Ctrl+C" or "Ctrl+PgDown" that runs action while the window is
    // active, whatever keyboard layout is chosen (a layout without Latin letters: by the key's
    // place); a focused control that takes the combination
    // itself (a text field's copy) keeps it.
    void AddShortCut(const char* keys, std::function<void()> action);
    TNativeControl* Native() const;
    // Registered by TControl; used for the tab order.
    void AddControl(TControl* control);
    void RemoveControl(TControl* control);
    // Components the form deletes with itself; one deleted earlier removes itself.
    void AddComponent(TObject* component);
    void RemoveComponent(TObject* component);

private:
    class Window;
    std::unique_ptr<Window> window_;
    std::vector<TControl*> controls_;
    std::vector<TObject*> components_;
    // Deletes the components, last created first, while the window still exists.
    void DeleteComponents();
};

// Shows its picture one to one at its top-left corner.
class TImage : public TControl {
public:
    explicit TImage(TForm* owner);
    TBitmap& Picture() { return picture_; }
    TCanvas& Canvas() { return picture_.Canvas(); }

private:
    TBitmap picture_;
};

// A grid of text cells; row 0 is the fixed header row. The cells live in a
// compact store shown through a model, so long records cost no widgets.
class TStringGrid : public TControl {
public:
    explicit TStringGrid(TForm* owner);
    ~TStringGrid() override;
    int ColCount() const;
    void SetColCount(int cols);
    int RowCount() const;
    void SetRowCount(int rows);
    void SetDefaultColWidth(int width);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    // Cells are Windows-1251 bytes; a cell never written reads empty.
    std::string_view Cell(int col, int row) const;
    void SetCell(int col, int row, std::string_view cp1251);
    bool Enabled() const override;
    void SetEnabled(bool enabled) override;
    // The current cell, drawn marked, reported as selected and scrolled into view;
    // row 0 (or below) marks none and shows the top of the grid.
    void SetCurrentCell(int col, int row);
    int CurrentCol() const { return currentCol_; }
    int CurrentRow() const { return currentRow_; }
    // The first row that shows below the header.
    int TopRow() const;

private:
    // The back end's view brought up to date with the store: its cells and sizes, its widths.
    void Changed();
    void WidthsChanged();
    void ShowCurrentCell();
    class Store;
    class Model;
    std::unique_ptr<Store> store_;
    Model* model_;
    bool enabled_ = true;
    int currentCol_ = 0, currentRow_ = 0;
};

// A picture button that never takes the focus; greyed picture when disabled.
class TSpeedButton : public TControl {
public:
    explicit TSpeedButton(TForm* owner);
    // The bottom-left pixel's colour is transparent.
    void SetGlyph(const TBitmap& glyph);
    // The tooltip, also the accessible description.
    void SetHint(std::string_view cp1251);
    TNotifyEvent OnClick;
    void Click();
};

enum TBitBtnKind { bkCustom, bkClose };

// A push button with a picture left of its caption; Enter activates it when focused.
class TBitBtn : public TControl {
public:
    explicit TBitBtn(TForm* owner);
    void SetCaption(std::string_view cp1251);
    std::string Caption() const;
    void SetGlyph(const TBitmap& glyph);
    // bkClose: the stock close picture, and a click closes the owner form.
    void SetKind(TBitBtnKind kind);
    TNotifyEvent OnClick;
    void Click();

private:
    TBitBtnKind kind_ = bkCustom;
};

// Raised outer bevel, centred caption; no tab stop.
class TPanel : public TControl {
public:
    explicit TPanel(TForm* owner);
    void SetCaption(std::string_view cp1251);
    std::string Caption() const;
};

class TLabel : public TControl {
public:
    explicit TLabel(TForm* owner);
    void SetCaption(std::string_view cp1251);
    std::string Caption() const;
};

// An integer field with arrows. Value() is the integer written in the field,
// uncorrected; anything else reads as MinValue. Losing the focus brings a
// number outside MinValue..MaxValue to the nearer bound.
class TSpinEdit : public TControl {
public:
    explicit TSpinEdit(TForm* owner);
    void SetMinValue(int v);
    void SetMaxValue(int v);
    int Value() const;
    void SetValue(int v);
    std::string Text() const;
    void SetText(std::string_view cp1251);
};

// Ticks every Interval ms. An overdue tick waits behind input already queued
// and is delivered once; ticks go on inside dialog and message-box loops.
class TTimer : public TObject {
public:
    explicit TTimer(TForm* owner);
    ~TTimer() override;
    void SetInterval(int ms);
    int Interval() const;
    void SetEnabled(bool enabled);
    bool Enabled() const;
    TNotifyEvent OnTimer;

private:
    void Restart(); // the back end's timer set to the interval and state
    TForm* owner_;
    int interval_ = 1000;
    bool enabled_ = true;
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The file-open dialog, opening in the working folder the first time and then in
// the folder of the file chosen or set last.
class TOpenDialog : public TObject {
public:
    explicit TOpenDialog(TForm* owner);
    ~TOpenDialog() override;
    // "Name (*.ext)|*.ext|Other (*)|*": pairs of a shown name and its patterns, the first
    // the one chosen at the start. Windows-1251.
    void SetFilter(std::string_view cp1251);
    // True when the user confirmed a file; a typed name need not exist.
    bool Execute();
    // The chosen path, in the system's file-name encoding.
    const std::string& FileName() const { return fileName_; }
    // A file opened another way (relative paths: to the working folder): the next
    // dialog opens in its folder, as after choosing it here.
    void SetFileName(const std::string& path);

private:
    TForm* owner_;
    std::string fileName_;
    std::string filter_; // as set
    std::string folder_; // where the next dialog opens, as a file name; empty: the working folder
};

// A modal window over its owner form that lists rows to choose one from: a table with a
// header, whose rows are asked for as they come into view (a list of any length costs no
// widgets), and a button to choose and one to cancel. Keyboard first: the arrows, PageUp,
// PageDown, Home and End move through the rows, Return (or a double click) chooses, Escape
// cancels, and typed letters search (OnSearch). Screen readers read it as a table named by
// its caption.
class TListDialog : public TObject {
public:
    explicit TListDialog(TForm* owner);
    ~TListDialog() override;
    void SetCaption(std::string_view cp1251);
    // The window's client area, in the layout's pixels.
    void SetClientSize(int width, int height);
    // A column's title (Windows-1251) and width in the layout's pixels, left to right.
    void AddColumn(std::string_view cp1251, int width);
    // The buttons' captions, Windows-1251.
    void SetButtons(std::string_view choose, std::string_view cancel);
    // What screen readers say of the list besides its name.
    void SetAccessibleDescription(std::string_view cp1251);
    // A cell's text in UTF-8: rows hold the data of files in any alphabet.
    std::function<std::string(int row, int col)> OnCellText;
    // What was typed since the last pause of a second (UTF-8), and the row to search from
    // (see detail::TypeAhead; it may be one past the last): the row to go to, or -1 to stay.
    std::function<int(std::string_view typed, int from)> OnSearch;
    // Runs again and again while the list is open, whenever no input or painting waits (in
    // any loop that runs meanwhile), until it returns false: work that may add rows
    // (SetRowCount). Its errors go to the error box, and it is not run again.
    std::function<bool()> OnIdle;
    // Shows rows 0..rows-1 with current chosen, and waits: the row chosen, or -1 when cancelled.
    int Execute(int rows, int current);
    // The rows there are now, while the list is open; the row chosen and the view stay.
    void SetRowCount(int rows);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
    TForm* owner_;
};

// The system clipboard.
namespace Clipboard {
void SetPicture(const TBitmap& picture);
}

using HWND = void*;
using UINT = uint32_t;
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONSTOP = 0x00000010;
inline constexpr int IDOK = 1;
// A message box with Windows-1251 text and caption. With no owner window the
// caller waits in a loop of its own while the main window stays usable; an
// owner is a form's Native(), and the box is then modal.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// The application object: fonts, the main window, the message loop and the
// error box for errors that escape a handler.
class TApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    void Initialize();
    // Allocates the form, sets ref, then runs its OnCreate; errors of OnCreate
    // go to the error box. The first form created is the main form.
    template <class F> void CreateForm(F*& ref) {
        ref = new F();
        RegisterForm(ref);
        RunCreate(ref);
    }
    // Shows the main form and runs the message loop; returns the exit code.
    int Run();
    // Runs f from the message loop once it is running, after what waits before it;
    // its errors go to the error box.
    void Queue(std::function<void()> f);
    // The executable's name, cut before its first dot, lower case after the first character.
    const std::string& Title() const { return title_; }
    // The error box: the message plus a full stop by the rule, stop icon.
    void ShowException(const std::exception& e);
    TForm* MainForm() const { return mainForm_; }

private:
    void RegisterForm(TForm* form);
    void RunCreate(TForm* form);
    class App;
    std::unique_ptr<App> app_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

// The title for an executable's path (argv[0]): its file name without the folder,
// cut before the first dot, every character after the first in lower case.
std::string ApplicationTitle(const std::string& exePath);

// The text the error box shows for a message: a full stop is appended when
// the message is not empty and its last byte's code is above that of ".".
std::string ErrorBoxText(const std::string& message);

} // namespace platform
