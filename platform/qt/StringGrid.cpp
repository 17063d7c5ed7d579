#include "QtPlatform.h"
#include "Shared.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace platform {

namespace {
constexpr int kRowHeight = 24;           // grid line included
constexpr std::size_t kShownBytes = 256; // a cell wider than the grid needs no more
} // namespace

// Row 0 of the store is the header; the view sees rows 1.. as its rows. Changes
// reach the view once per event-loop turn, so writing a long record costs no signals.
class TStringGrid::Model : public QAbstractTableModel {
public:
    Model(Store& store, QTableView* view) : QAbstractTableModel(view), store_(store), view_(view) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : cols_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) return Text(index.column(), index.row() + 1);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return {};
        if (role == Qt::DisplayRole) return Text(section, 0);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

    // Selectable so that the replay can mark its half-move; the user selects nothing.
    Qt::ItemFlags flags(const QModelIndex&) const override {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    void Schedule() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Refresh(); }, Qt::QueuedConnection);
    }

    void Refresh() {
        pending_ = false;
        store_.Trim();
        if (rows_ != store_.Rows() - 1 || cols_ != store_.Cols()) {
            beginResetModel();
            rows_ = store_.Rows() - 1;
            cols_ = store_.Cols();
            endResetModel();
            if (onReset) onReset(); // a reset forgets the current cell
        } else {
            if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
            emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        }
        ApplyWidths();
    }

    std::function<void()> onReset;

    void ApplyWidths() {
        QHeaderView* header = view_->horizontalHeader();
        for (int c = 0; c < std::min(cols_, store_.Cols()); ++c)
            if (header->sectionSize(c) != store_.widths[c])
                header->resizeSection(c, store_.widths[c]);
    }

private:
    QString Text(int c, int r) const { return ToQString(store_.Cell(c, r).substr(0, kShownBytes)); }

    Store& store_;
    QTableView* view_;
    int rows_ = 0, cols_ = 0;
    bool pending_ = false;
};

TStringGrid::TStringGrid(TForm* owner)
    : TControl(owner, NativeOf(new QTableView)), store_(std::make_unique<Store>()) {
    auto* view = static_cast<QTableView*>(WidgetOf(native_));
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false); // Tab leaves the grid, as without goTabs
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setCornerButtonEnabled(false);

    QHeaderView* rowsHeader = view->verticalHeader();
    rowsHeader->hide();
    rowsHeader->setMinimumSectionSize(0);
    rowsHeader->setDefaultSectionSize(kRowHeight);
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed); // uniform rows: nothing measured

    QHeaderView* header = view->horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setDefaultSectionSize(store_->defaultWidth);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(kRowHeight);

    // A disabled grid still shows its texts in the normal colours.
    QPalette p = view->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        p.setColor(QPalette::Disabled, r, p.color(QPalette::Active, r));
    }
    view->setPalette(p);

    model_ = new Model(*store_, view);
    view->setModel(model_);
    model_->onReset = [this] { ShowCurrentCell(); };
    model_->Refresh();
}

TStringGrid::~TStringGrid() {
    // The model reads the store: it goes first, with its view.
    delete WidgetOf(native_);
    native_ = nullptr;
}

void TStringGrid::Changed() {
    if (native_) model_->Schedule();
}

void TStringGrid::WidthsChanged() {
    if (!WidgetOf(native_)) return;
    static_cast<QTableView*>(WidgetOf(native_))
        ->horizontalHeader()
        ->setDefaultSectionSize(store_->defaultWidth);
    model_->ApplyWidths();
}

bool TStringGrid::Enabled() const { return enabled_; }

void TStringGrid::SetCurrentCell(int col, int row) {
    if (row < 1) col = row = 0;
    if (col == currentCol_ && row == currentRow_) return;
    currentCol_ = col;
    currentRow_ = row;
    ShowCurrentCell();
}

void TStringGrid::ShowCurrentCell() {
    if (!WidgetOf(native_)) return;
    auto* view = static_cast<QTableView*>(WidgetOf(native_));
    // The view's rows start at the grid's row 1; rows not yet shown wait for its refresh.
    const QModelIndex index = model_->index(currentRow_ - 1, currentCol_);
    if (!index.isValid()) {
        view->selectionModel()->clear();
        view->scrollToTop();
        return;
    }
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view->scrollTo(index);
}

int TStringGrid::TopRow() const {
    const auto* view = static_cast<const QTableView*>(WidgetOf(native_));
    return view->rowAt(0) + 1;
}

void TStringGrid::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (native_) WidgetOf(native_)->setEnabled(enabled);
}

} // namespace platform
