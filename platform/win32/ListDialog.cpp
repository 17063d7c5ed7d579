/*
 * Shows a modal window with a list and two buttons, and gives back the index of the row picked, or
 * -1. The setters merely store texts, columns and sizes, so they must be called before Execute,
 * which builds the windows from them, runs its own message loop until End sets done, and then
 * destroys the windows. The rows are not held here: the list asks for each cell as it draws, and
 * the notification is passed on to OnCellText. Typing goes to OnSearch and idle time to OnIdle,
 * both called from inside that loop.
 */
#include "Sys.h"
#include "Win32Platform.h"

#include <commctrl.h>

#include <algorithm>

namespace platform {

using namespace win32;

namespace {

constexpr wchar_t kListClass[] = L"ChessReplayList";
constexpr int kGap = 8, kButtonWidth = 75, kButtonHeight = 25;
constexpr UINT_PTR kTypeAheadId = 1;
constexpr UINT_PTR kIdleTimer = 1;

} // namespace

// A window of its own class (not a dialog's, which the system's dialog manager would run),
// in a modal loop of the application's message handling: Tab, Return and Escape work as in
// a dialog, and the timer ticks.
class TListDialog::Impl {
public:
    explicit Impl(TListDialog& owner) : owner_(owner) {}

    std::wstring caption, description, choose, cancel;
    std::vector<std::pair<std::wstring, int>> columns;
    int width = 600, height = 400;
    ::HWND hwnd = nullptr, list = nullptr;
    bool done = false, chosen = false;

    static LRESULT CALLBACK Proc(::HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        // The pointer is null while CreateWindowExW is still running and again once Destroy has
        // cleared it, so messages at either end of the window's life get the default treatment.
        if (!self) return DefWindowProcW(h, msg, wp, lp);
        LRESULT result = 0;
        // Set outside the guarded call: if Handle does not run to its end, this stays false and
        // the message falls through to DefWindowProcW.
        bool handled = false;
        Guarded([&] { handled = self->Handle(msg, wp, lp, result); });
        return handled ? result : DefWindowProcW(h, msg, wp, lp);
    }

    // The list's own typing: letters search through OnSearch instead of the first column.
    static LRESULT CALLBACK ListProc(::HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                     DWORD_PTR data) {
        // Codes below 0x20, such as Backspace, stay with the list; a space counts as typing.
        // Returning 0 keeps the list's own search from moving the selection as well.
        if (msg == WM_CHAR && wp >= 0x20) {
            auto* self = reinterpret_cast<Impl*>(data);
            Guarded([&] { self->Typed(static_cast<wchar_t>(wp)); });
            return 0;
        }
        return DefSubclassProc(h, msg, wp, lp);
    }

    void Typed(wchar_t c) {
        if (!owner_.OnSearch) return;
        const int current = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
        const auto s =
            typeAhead_.Add(Utf8OfWide(std::wstring_view(&c, 1)), GetTickCount(), current);
        const int row = owner_.OnSearch(s.Text, s.From);
        // A negative answer means no match and leaves the selection where it was.
        if (row >= 0) Go(row);
    }

    void Go(int row) {
        // Index -1 addresses every row, so the old focus and selection are gone before the new row
        // gets both. End and Execute read the choice from the focus, which therefore has to move
        // along with the selection.
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, row, FALSE);
    }

    bool Handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
        switch (msg) {
        // The system's dialog key handling sends this to learn the default button; with this
        // answer Return arrives as a WM_COMMAND with IDOK.
        case DM_GETDEFID: result = MAKELRESULT(IDOK, DC_HASDEFID); return true;
        case WM_COMMAND:
            if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
                End(LOWORD(wp) == IDOK);
                return true;
            }
            return false;
        case WM_CLOSE: End(false); return true;
        case WM_TIMER:
            if (wp != kIdleTimer) return false;
            {
                // Stays false when OnIdle is unset or fails, which stops the timer just as an
                // answer of "no more work" does.
                bool more = false;
                Guarded([&] { more = owner_.OnIdle && owner_.OnIdle(); });
                if (!more) KillTimer(hwnd, kIdleTimer);
                return true;
            }
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (n->hwndFrom != list) return false;
            if (n->code == LVN_GETDISPINFOW) {
                auto& item = reinterpret_cast<NMLVDISPINFOW*>(lp)->item;
                if ((item.mask & LVIF_TEXT) && owner_.OnCellText) {
                    // Kept in a member because the list reads the pointer after this handler has
                    // returned, when a local string would be gone.
                    text_ = WideOfUtf8(owner_.OnCellText(item.iItem, item.iSubItem));
                    item.pszText = text_.data();
                }
                return true;
            }
            // A double click on the empty area below the rows reports item -1 and must not close
            // the window.
            if (n->code == NM_DBLCLK && reinterpret_cast<const NMITEMACTIVATE*>(lp)->iItem >= 0) {
                End(true);
                return true;
            }
            return false;
        }
        default: return false;
        }
    }

    void End(bool choice) {
        // With no focused row, as in an empty list, the choose button still closes the window but
        // counts as a cancel.
        chosen = choice && ListView_GetNextItem(list, -1, LVNI_FOCUSED) >= 0;
        done = true;
        // Off the screen at once; its owner takes input again first, so that it is activated.
        if (::HWND owner = GetWindow(hwnd, GW_OWNER)) EnableWindow(owner, TRUE);
        ShowWindow(hwnd, SW_HIDE);
    }

    void Create(::HWND owner) {
        RegisterWindowClass(kListClass, Proc);
        constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        constexpr DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
        // Width and height are those of the client area before scaling; the frame and caption are
        // added around them.
        RECT r{0, 0, Scaled(width), Scaled(height)};
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        // Centred over the owner, kept on its screen's work area.
        RECT o{0, 0, 0, 0};
        if (owner) GetWindowRect(owner, &o);
        MONITORINFO m{};
        m.cbSize = sizeof m;
        GetMonitorInfoW(MonitorFromRect(&o, MONITOR_DEFAULTTOPRIMARY), &m);
        const int w = r.right - r.left, h = r.bottom - r.top;
        // The right limit is applied first and the left one last, so a window wider than the work
        // area keeps its left edge visible. With a work area of 0 to 1920, an owner from 1500 to
        // 1900 and w = 606, the centre gives 1397 and the limit 1314, which wins. Without an owner
        // the window lands in the top left corner.
        const int x = std::max<int>(m.rcWork.left,
                                    std::min<int>((o.left + o.right - w) / 2, m.rcWork.right - w));
        const int y = std::max<int>(m.rcWork.top,
                                    std::min<int>((o.top + o.bottom - h) / 2, m.rcWork.bottom - h));
        hwnd = CreateWindowExW(exStyle, kListClass, caption.c_str(), style, x, y, w, h, owner,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!hwnd) throw Exception("Cannot create a window");
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

        auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD childStyle,
                         DWORD childEx, int id, int left, int top, int cw, int ch) {
            // Both edges are scaled and then subtracted, rather than scaling the size, so that
            // equal unscaled edges fall on the same pixel.
            const int cx = Scaled(left), cy = Scaled(top);
            ::HWND c = CreateWindowExW(childEx, cls, text.c_str(),
                                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | childStyle, cx, cy,
                                       Scaled(left + cw) - cx, Scaled(top + ch) - cy, hwnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleW(nullptr), nullptr);
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
            return c;
        };
        // At the default 600 by 400 the buttons start at 367 and the list spans 8 to 359.
        // Horizontally the buttons start at 434 and 517, again 8 apart.
        const int buttonsTop = height - kGap - kButtonHeight;
        list = child(WC_LISTVIEWW, caption,
                     LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                     WS_EX_CLIENTEDGE, 0, kGap, kGap, width - 2 * kGap, buttonsTop - 2 * kGap);
        ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            LVCOLUMNW col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            col.pszText = columns[c].first.data();
            col.cx = Scaled(columns[c].second);
            col.iSubItem = static_cast<int>(c);
            ListView_InsertColumn(list, static_cast<int>(c), &col);
        }
        SetWindowSubclass(list, ListProc, kTypeAheadId, reinterpret_cast<DWORD_PTR>(this));
        SetAccessibleText(list, false, caption);
        if (!description.empty()) SetAccessibleText(list, true, description);
        const int right = width - kGap;
        child(L"BUTTON", choose, BS_DEFPUSHBUTTON, 0, IDOK, right - 2 * kButtonWidth - kGap,
              buttonsTop, kButtonWidth, kButtonHeight);
        child(L"BUTTON", cancel, BS_PUSHBUTTON, 0, IDCANCEL, right - kButtonWidth, buttonsTop,
              kButtonWidth, kButtonHeight);
    }

    void Destroy() {
        // Runs from Execute's cleanup and again from the destructor; the null handle makes the
        // second call do nothing.
        if (!hwnd) return;
        RemoveWindowSubclass(list, ListProc, kTypeAheadId);
        ReleaseAccessibleTexts(list);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
        hwnd = list = nullptr;
    }

private:
    TListDialog& owner_;
    std::wstring text_; // the cell text last handed out; the list copies it
    detail::TypeAhead typeAhead_;
};

TListDialog::TListDialog(TForm* owner) : impl_(std::make_unique<Impl>(*this)), owner_(owner) {
    if (owner) owner->AddComponent(this);
}

TListDialog::~TListDialog() {
    impl_->Destroy();
    if (owner_) owner_->RemoveComponent(this);
}

void TListDialog::SetCaption(std::string_view cp1251) { impl_->caption = Wide(cp1251); }

void TListDialog::SetClientSize(int width, int height) {
    impl_->width = width;
    impl_->height = height;
}

void TListDialog::AddColumn(std::string_view cp1251, int width) {
    impl_->columns.emplace_back(Wide(cp1251), width);
}

void TListDialog::SetButtons(std::string_view choose, std::string_view cancel) {
    impl_->choose = Wide(choose);
    impl_->cancel = Wide(cancel);
}

void TListDialog::SetAccessibleDescription(std::string_view cp1251) {
    impl_->description = Wide(cp1251);
}

void TListDialog::SetRowCount(int rows) {
    // Works only while the window is open, so that OnIdle can add rows as it finds them; the flags
    // keep the scroll position and avoid a full repaint. Before that, the count comes from
    // Execute.
    if (impl_->list)
        ListView_SetItemCountEx(impl_->list, std::max(rows, 0),
                                LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
}

int TListDialog::Execute(int rows, int current) {
    Impl& d = *impl_;
    ::HWND owner = owner_ ? Hwnd(*owner_) : nullptr;
    // Comes before the cleanup object and before the owner is disabled, so a failure here leaves
    // the owner usable.
    d.Create(owner);
    struct Cleanup {
        Impl& d;
        ::HWND owner;
        ~Cleanup() {
            // The owner takes input again before the list goes, so that it is activated.
            if (owner) EnableWindow(owner, TRUE);
            d.Destroy();
            if (owner) SetActiveWindow(owner);
        }
    } cleanup{d, owner};
    rows = std::max(rows, 0);
    ListView_SetItemCountEx(d.list, rows, 0);
    // The test is needed because clamp requires an upper bound not below the lower one. With 5
    // rows, a current of 9 becomes 4 and -1 becomes 0.
    if (rows > 0) d.Go(std::clamp(current, 0, rows - 1));
    // Clears what End left from an earlier run; otherwise the loop would finish at once.
    d.done = d.chosen = false;
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(d.hwnd, SW_SHOW);
    SetFocus(d.list);
    // Windows posts a timer's message only when no input or painting waits, and every loop
    // dispatches it, the tests' too.
    if (OnIdle) SetTimer(d.hwnd, kIdleTimer, 1, nullptr);
    MSG m;
    while (!d.done) {
        // The null window handle fetches messages for all windows of this thread, so the disabled
        // owner still repaints.
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        // Zero is WM_QUIT and -1 an error; both leave with chosen still false, hence -1.
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(m.wParam)); // for the main loop
            break;
        }
        HandleMessage(m);
    }
    // Read before the return, since the cleanup then destroys the list.
    const int row = ListView_GetNextItem(d.list, -1, LVNI_FOCUSED);
    return d.chosen ? row : -1;
}

} // namespace platform
