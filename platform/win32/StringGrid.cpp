#include "Shared.h"
#include "Win32Platform.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace platform {

using namespace win32;

namespace {
constexpr std::size_t kShownBytes = 256; // a cell wider than the grid needs no more

// A grid whose changes have not reached its list yet.
class Unapplied {
public:
    virtual void Apply() = 0;

protected:
    ~Unapplied() = default;
};
std::vector<Unapplied*> unapplied;
} // namespace

// A report list view that asks for its texts (no copy of the cells): row 0 of the store
// is its header, rows 1.. its items. The current cell is drawn marked. Changes reach the
// list once per turn of the message loop, before the window is shown or repainted, or before
// anything that needs the list up to date: it lays itself out again at every change of its
// columns, their widths or its item count, which costs far more than the cells themselves (a
// record is written row by row, a window sets its grid up step by step).
class TStringGrid::Model final : public TMessageTarget, private Unapplied {
public:
    Model(TStringGrid& grid, Store& store) : grid_(grid), store_(store) {}
    ~Model() override { std::erase(unapplied, static_cast<Unapplied*>(this)); }

    ::HWND List() const { return Hwnd(grid_.Native()); }

    // The list brought up to date at the next turn of the message loop at the latest.
    void Changed() {
        if (pending_) return;
        pending_ = true;
        if (!Application) return Apply();
        unapplied.push_back(this);
        if (unapplied.size() == 1) Application->Queue(ApplyChangedGrids);
    }

    // Columns, header texts, widths and the item count as the store has them: only what
    // differs from what the list shows is sent.
    void Apply() override {
        if (!pending_) return;
        pending_ = false;
        std::erase(unapplied, static_cast<Unapplied*>(this));
        ::HWND list = List();
        while (int(shown_.size()) > store_.Cols()) {
            ListView_DeleteColumn(list, int(shown_.size()) - 1);
            shown_.pop_back();
        }
        for (int c = 0; c < store_.Cols(); ++c) {
            Column want{Wide(store_.Cell(c, 0).substr(0, kShownBytes)), Scaled(store_.widths[c])};
            if (c < int(shown_.size()) && shown_[c] == want) continue;
            LVCOLUMNW col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            col.pszText = want.text.data();
            col.cx = want.width;
            col.iSubItem = c;
            if (c < int(shown_.size())) {
                ListView_SetColumn(list, c, &col);
                shown_[c] = std::move(want);
            } else {
                ListView_InsertColumn(list, c, &col);
                shown_.push_back(std::move(want));
            }
        }
        const int items = std::max(store_.Rows() - 1, 0);
        if (items != ListView_GetItemCount(list))
            ListView_SetItemCountEx(list, items, LVSICF_NOSCROLL);
        InvalidateRect(list, nullptr, FALSE);
    }

    bool HandleParentMessage(UINT msg, WPARAM, LPARAM lp, LRESULT& result) override {
        if (msg != WM_NOTIFY) return false;
        auto* n = reinterpret_cast<NMHDR*>(lp);
        if (n->code == LVN_GETDISPINFOW) {
            auto& item = reinterpret_cast<NMLVDISPINFOW*>(lp)->item;
            if (item.mask & LVIF_TEXT) {
                text_ = Wide(store_.Cell(item.iSubItem, item.iItem + 1).substr(0, kShownBytes));
                item.pszText = text_.data();
            }
            result = 0;
            return true;
        }
        if (n->code == NM_CUSTOMDRAW) {
            auto* d = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
            switch (d->nmcd.dwDrawStage) {
            case CDDS_PREPAINT: result = CDRF_NOTIFYITEMDRAW; return true;
            case CDDS_ITEMPREPAINT: result = CDRF_NOTIFYSUBITEMDRAW; return true;
            case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
                const bool current = int(d->nmcd.dwItemSpec) + 1 == grid_.CurrentRow() &&
                                     d->iSubItem == grid_.CurrentCol();
                d->clrTextBk = GetSysColor(current ? COLOR_HIGHLIGHT : COLOR_WINDOW);
                d->clrText = GetSysColor(current ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
                result = CDRF_NEWFONT;
                return true;
            }
            default: result = CDRF_DODEFAULT; return true;
            }
        }
        return false;
    }

private:
    TStringGrid& grid_;
    Store& store_;
    std::wstring text_; // the text last handed out; the list copies it
    struct Column {
        std::wstring text;
        int width;
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> shown_; // the columns as the list shows them
    bool pending_ = false;
};

void win32::ApplyChangedGrids() {
    while (!unapplied.empty()) unapplied.back()->Apply();
}

namespace {

::HWND MakeList(TForm* owner) {
    ::HWND h = CreateChild(owner, WC_LISTVIEWW,
                           LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_NOSORTHEADER,
                           WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(h, LVS_EX_GRIDLINES);
    return h;
}

} // namespace

TStringGrid::TStringGrid(TForm* owner)
    : TControl(owner, NativeOf(MakeList(owner))), store_(std::make_unique<Store>()) {
    auto model = std::make_unique<Model>(*this, *store_);
    model_ = model.release();
    SetMessageTarget(Hwnd(native_), model_);
    model_->Changed();
}

TStringGrid::~TStringGrid() {
    SetMessageTarget(Hwnd(native_), nullptr);
    delete model_;
}

void TStringGrid::Changed() { model_->Changed(); }
void TStringGrid::WidthsChanged() { model_->Changed(); }

bool TStringGrid::Enabled() const { return enabled_; }

void TStringGrid::SetCurrentCell(int col, int row) {
    if (row < 1) col = row = 0;
    if (col == currentCol_ && row == currentRow_) return;
    model_->Apply();
    const int before = currentRow_;
    currentCol_ = col;
    currentRow_ = row;
    ::HWND list = Hwnd(native_);
    if (before > 0) ListView_RedrawItems(list, before - 1, before - 1);
    ShowCurrentCell();
}

void TStringGrid::ShowCurrentCell() {
    model_->Apply();
    ::HWND list = Hwnd(native_);
    if (currentRow_ < 1 || currentRow_ > ListView_GetItemCount(list)) {
        ListView_EnsureVisible(list, 0, FALSE);
        return;
    }
    ListView_RedrawItems(list, currentRow_ - 1, currentRow_ - 1);
    ListView_EnsureVisible(list, currentRow_ - 1, FALSE);
}

int TStringGrid::TopRow() const {
    model_->Apply();
    return ListView_GetTopIndex(Hwnd(native_)) + 1;
}

void TStringGrid::SetEnabled(bool enabled) {
    enabled_ = enabled;
    EnableWindow(Hwnd(native_), enabled);
}

} // namespace platform
