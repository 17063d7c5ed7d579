// What every back end does alike: the form's lists of controls and components, a control's
// place in them, the timer's settings and the grid's cells and sizes. Built into each back
// end's library, which defines the rest.
#include "Controls.h"
#include "Shared.h"

#include <algorithm>

namespace platform {

void TForm::AddControl(TControl* control) { controls_.push_back(control); }
void TForm::RemoveControl(TControl* control) { std::erase(controls_, control); }
void TForm::AddComponent(TObject* component) { components_.push_back(component); }
void TForm::RemoveComponent(TObject* component) { std::erase(components_, component); }

void TForm::DeleteComponents() {
    while (!components_.empty()) {
        TObject* c = components_.back();
        components_.pop_back();
        delete c;
    }
}

TControl::TControl(TForm* owner, TNativeControl* native) : owner_(owner), native_(native) {
    AttachNative();
    if (!owner) return;
    owner->AddControl(this);
    owner->AddComponent(this);
}

TControl::~TControl() {
    if (owner_) {
        owner_->RemoveControl(this);
        owner_->RemoveComponent(this);
    }
    DestroyNative();
}

void TControl::SetTabOrder(int order) { tabOrder_ = order; }

void TTimer::SetInterval(int ms) {
    ms = std::max(ms, 0);
    if (ms == interval_) return; // an unchanged setting does not restart the count
    interval_ = ms;
    Restart();
}

int TTimer::Interval() const { return interval_; }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Restart();
}

bool TTimer::Enabled() const { return enabled_; }

int TStringGrid::ColCount() const { return store_->Cols(); }
int TStringGrid::RowCount() const { return store_->Rows(); }

void TStringGrid::SetColCount(int cols) {
    store_->SetColumns(cols);
    Changed();
}

void TStringGrid::SetRowCount(int rows) {
    store_->SetRows(std::max(rows, 1));
    Changed();
}

void TStringGrid::SetDefaultColWidth(int width) {
    // As on Windows, the new default replaces every column's own width.
    store_->defaultWidth = width;
    std::fill(store_->widths.begin(), store_->widths.end(), width);
    WidthsChanged();
}

int TStringGrid::ColWidth(int col) const {
    return col >= 0 && col < store_->Cols() ? store_->widths[col] : store_->defaultWidth;
}

void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= store_->Cols()) return;
    store_->widths[col] = width;
    WidthsChanged();
}

std::string_view TStringGrid::Cell(int col, int row) const { return store_->Cell(col, row); }

void TStringGrid::SetCell(int col, int row, std::string_view cp1251) {
    store_->SetCell(col, row, cp1251);
    Changed();
}

} // namespace platform
