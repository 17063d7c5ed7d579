#include "Controls.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>

namespace platform {

namespace {
constexpr int kRowHeight = 24;           // grid line included
constexpr std::size_t kShownBytes = 256; // a cell wider than the grid needs no more
constexpr std::size_t kCompactFloor = 1 << 16;

template <class V> void ReleaseSpare(V& v) {
    if (v.capacity() > (1u << 20) && v.size() < v.capacity() / 4) v.shrink_to_fit();
}
} // namespace

// The cells of a row lie side by side in one byte arena, in column order; a row
// costs an offset and one length per column, however long the record.
class TStringGrid::Store {
public:
    int cols = 5, rows = 5, defaultWidth = 64;
    std::vector<int> widths = std::vector<int>(5, 64);

    Store() : start_(5, 0), lens_(25, 0) {}

    std::string_view Cell(int c, int r) const {
        if (c < 0 || c >= cols || r < 0 || r >= rows) return {};
        const uint32_t* len = &lens_[std::size_t(r) * cols];
        if (len[c] == 0) return {};
        const uint64_t prefix = std::accumulate(len, len + c, uint64_t{0});
        return {arena_.data() + start_[r] + prefix, len[c]};
    }

    void SetCell(int c, int r, std::string_view text) {
        if (c < 0 || c >= cols || r < 0 || r >= rows) return;
        const std::less<const char*> before;
        if (!text.empty() && !before(text.data(), arena_.data()) &&
            before(text.data(), arena_.data() + arena_.size()))
            return SetCell(c, r, std::string(text)); // a view of a cell moves as we write
        uint32_t* len = &lens_[std::size_t(r) * cols];
        const uint64_t prefix = std::accumulate(len, len + c, uint64_t{0});
        const uint64_t total = std::accumulate(len, len + cols, uint64_t{0});
        const uint64_t old = len[c], tail = total - prefix - old, size = text.size();
        if (size == 0 && old == 0) return;

        // The last cell of the row that ends the arena (the reader's case): append.
        if (tail == 0 && size >= old && (total == 0 || start_[r] + total == arena_.size())) {
            const uint64_t base = total == 0 ? arena_.size() : start_[r];
            if (base + prefix + size <= std::numeric_limits<uint32_t>::max()) {
                start_[r] = static_cast<uint32_t>(base);
                arena_.resize(base + prefix);
                arena_.append(text);
                len[c] = static_cast<uint32_t>(size);
                live_ = live_ - old + size;
                return;
            }
        }
        if (size > old) {
            const uint64_t grown = total - old + size;
            if (total == 0) start_[r] = static_cast<uint32_t>(arena_.size());
            const bool atEnd = start_[r] + total == arena_.size();
            const uint64_t needed = arena_.size() + (atEnd ? size - old : grown);
            if (needed > std::numeric_limits<uint32_t>::max()) {
                Compact();
                if (arena_.size() + grown > std::numeric_limits<uint32_t>::max())
                    throw Exception("The grid cannot hold more text");
                return SetCell(c, r, text);
            }
            if (atEnd) {
                // The row being written last (the usual case) grows where it is.
                arena_.resize(needed);
            } else {
                // Otherwise the row moves to the end; its old place is garbage.
                const uint64_t from = start_[r];
                start_[r] = static_cast<uint32_t>(arena_.size());
                arena_.resize(needed);
                std::memcpy(arena_.data() + start_[r], arena_.data() + from, prefix);
                std::memcpy(arena_.data() + start_[r] + prefix + old,
                            arena_.data() + from + prefix + old, tail);
            }
        }
        char* cell = arena_.data() + start_[r] + prefix;
        std::memmove(cell + size, cell + old, tail);
        if (size) std::memcpy(cell, text.data(), size);
        len[c] = static_cast<uint32_t>(size);
        live_ = live_ - old + size;
        if (arena_.size() > kCompactFloor && arena_.size() - live_ > arena_.size() / 2) Compact();
    }

    void SetRows(int n) {
        n = std::max(n, 1);
        if (n < rows) {
            uint64_t dropped = 0, lowest = arena_.size();
            for (int r = n; r < rows; ++r)
                if (uint64_t t = Total(r)) {
                    dropped += t;
                    lowest = std::min<uint64_t>(lowest, start_[r]);
                }
            live_ -= dropped;
            // Rows written last lie at the arena's end: give their bytes back.
            if (dropped && lowest + dropped == arena_.size()) arena_.resize(lowest);
            if (live_ == 0) arena_.clear();
        }
        rows = n;
        start_.resize(std::size_t(n), 0);
        lens_.resize(std::size_t(n) * cols, 0);
    }

    // Spare room is given back once the writing is over (the view's refresh), not on
    // every shrink: a reader that cuts the grid to one row and refills it keeps its room.
    void Trim() {
        ReleaseSpare(start_);
        ReleaseSpare(lens_);
        ReleaseSpare(arena_);
    }

    void SetCols(int n) {
        n = std::max(n, 1);
        std::vector<uint32_t> lens(std::size_t(rows) * n, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < std::min(n, cols); ++c)
                lens[std::size_t(r) * n + c] = lens_[std::size_t(r) * cols + c];
        // Cells of dropped columns end each slot, so cutting them needs no moves.
        for (int r = 0; r < rows; ++r)
            for (int c = n; c < cols; ++c) live_ -= lens_[std::size_t(r) * cols + c];
        lens_ = std::move(lens);
        cols = n;
        widths.resize(std::size_t(n), defaultWidth);
    }

private:
    uint64_t Total(int r) const {
        const uint32_t* len = &lens_[std::size_t(r) * cols];
        return std::accumulate(len, len + cols, uint64_t{0});
    }

    void Compact() {
        std::string packed;
        packed.reserve(live_);
        for (int r = 0; r < rows; ++r) {
            const uint64_t t = Total(r);
            const uint32_t at = static_cast<uint32_t>(packed.size());
            // An empty row's place may be stale (past a trimmed end): never read it.
            if (t) packed.append(arena_.data() + start_[r], t);
            start_[r] = at;
        }
        arena_ = std::move(packed);
    }

    std::string arena_;
    std::vector<uint32_t> start_;
    std::vector<uint32_t> lens_;
    uint64_t live_ = 0;
};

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

    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }

    void Schedule() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Refresh(); }, Qt::QueuedConnection);
    }

    void Refresh() {
        pending_ = false;
        store_.Trim();
        if (rows_ != store_.rows - 1 || cols_ != store_.cols) {
            beginResetModel();
            rows_ = store_.rows - 1;
            cols_ = store_.cols;
            endResetModel();
        } else {
            if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
            emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        }
        ApplyWidths();
    }

    void ApplyWidths() {
        QHeaderView* header = view_->horizontalHeader();
        for (int c = 0; c < std::min(cols_, store_.cols); ++c)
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
    : TControl(owner, new QTableView), store_(std::make_unique<Store>()) {
    auto* view = static_cast<QTableView*>(widget_);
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
    model_->Refresh();
}

TStringGrid::~TStringGrid() {
    // The model reads the store: it goes first, with its view.
    delete widget_;
    widget_ = nullptr;
}

int TStringGrid::ColCount() const { return store_->cols; }
int TStringGrid::RowCount() const { return store_->rows; }

void TStringGrid::SetColCount(int cols) {
    store_->SetCols(cols);
    if (widget_) model_->Schedule();
}

void TStringGrid::SetRowCount(int rows) {
    store_->SetRows(rows);
    if (widget_) model_->Schedule();
}

void TStringGrid::SetDefaultColWidth(int width) {
    // As on Windows, the new default replaces every column's own width.
    store_->defaultWidth = width;
    std::fill(store_->widths.begin(), store_->widths.end(), width);
    if (!widget_) return;
    static_cast<QTableView*>(widget_)->horizontalHeader()->setDefaultSectionSize(width);
    model_->ApplyWidths();
}

int TStringGrid::ColWidth(int col) const {
    return col >= 0 && col < store_->cols ? store_->widths[col] : store_->defaultWidth;
}

void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= store_->cols) return;
    store_->widths[col] = width;
    if (widget_) model_->ApplyWidths();
}

std::string_view TStringGrid::Cell(int col, int row) const { return store_->Cell(col, row); }

void TStringGrid::SetCell(int col, int row, std::string_view cp1251) {
    store_->SetCell(col, row, cp1251);
    if (widget_) model_->Schedule();
}

bool TStringGrid::Enabled() const { return enabled_; }

void TStringGrid::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (widget_) widget_->setEnabled(enabled);
}

} // namespace platform
