/*
 * Shows a modal list of rows in a table and hands back the row the user picked, or -1. The table
 * model holds only titles and a row count; cell texts come from the owner's OnCellText when the
 * view asks for them, so a long list costs nothing up front. Columns, captions and buttons are set
 * before Execute, which resets the model, places the current row and runs the dialog's own event
 * loop. During that loop OnIdle may be called between input events, and SetRowCount can lengthen
 * the list without disturbing the current row.
 */
#include "QtPlatform.h"
#include "Shared.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace platform {

namespace {

constexpr int kRowHeight = 20;

// Rows asked for as they come into view.
class RowsModel final : public QAbstractTableModel {
public:
    // Keeps a reference, not copies of the callbacks, so an OnCellText assigned after construction
    // is still found.
    RowsModel(const TListDialog& dialog, QObject* parent)
        : QAbstractTableModel(parent), dialog_(dialog) {}
    std::vector<QString> titles;
    int rows = 0;

    // Makes the view read rows and columns afresh, which is also how it learns of added titles;
    // the current row is lost.
    void Reset(int n) {
        beginResetModel();
        rows = n;
        endResetModel();
    }
    // More rows at the end: the current row and the view stay where they are.
    void Grow(int n) {
        // A shorter list cannot be announced as an insertion, so it falls back to a reset and
        // loses the current row.
        if (n < rows) return Reset(n);
        if (n == rows) return;
        // Qt wants the first and last new row, both inclusive: growing from 50 to 80 announces 50
        // to 79. The count may change only between the begin and end calls.
        beginInsertRows(QModelIndex(), rows, n - 1);
        rows = n;
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles.size());
    }
    // The callback's text is read as UTF-8, unlike the titles, which arrive as Windows-1251.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !dialog_.OnCellText) return {};
        return QString::fromStdString(dialog_.OnCellText(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(titles.size()))
            return {};
        if (role == Qt::DisplayRole) return titles[static_cast<std::size_t>(section)];
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex&) const override {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    const TListDialog& dialog_;
};

class RowsView final : public QTableView {
public:
    std::function<int(std::string_view, int)> search;

    // Keeps the current column; with no current cell the column is -1 and becomes 0. A row outside
    // the model gives an invalid index and changes nothing.
    void Go(int row) {
        const QModelIndex at = model()->index(row, std::max(currentIndex().column(), 0));
        if (!at.isValid()) return;
        setCurrentIndex(at);
        scrollTo(at);
    }

protected:
    // Home and End go to the first and the last row, as in a list; Left and Right still
    // move through the row's cells, which screen readers read one by one.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const int rows = model()->rowCount();
        const int column = std::max(currentIndex().column(), 0);
        if (action == MoveHome && rows > 0) return model()->index(0, column);
        if (action == MoveEnd && rows > 0) return model()->index(rows - 1, column);
        return QTableView::moveCursor(action, modifiers);
    }
    // Replaces Qt's own search through the model's texts. The typed text, the time and the current
    // row go to the type-ahead, which yields the text to look for and the row to start from; a
    // negative answer leaves the current row alone.
    void keyboardSearch(const QString& text) override {
        if (!search || text.isEmpty()) return;
        if (!clock_.isValid()) clock_.start();
        const auto s = typeAhead_.Add(text.toStdString(), clock_.elapsed(), currentIndex().row());
        const int row = search(s.Text, s.From);
        if (row >= 0) Go(row);
    }

private:
    detail::TypeAhead typeAhead_;
    QElapsedTimer clock_;
};

} // namespace

class TListDialog::Impl : public QDialog {
public:
    Impl(TListDialog& owner, QWidget* parent) : QDialog(parent), model(owner, this) {
        setObjectName(QStringLiteral("TListDialog"));
        setSizeGripEnabled(true);
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        view.setTabKeyNavigation(false); // Tab goes on to the buttons
        view.setWordWrap(false);
        view.setAlternatingRowColors(true);
        view.setCornerButtonEnabled(false);
        QHeaderView* rows = view.verticalHeader();
        rows->hide();
        // Without this the style's minimum could override the smaller fixed row height.
        rows->setMinimumSectionSize(0);
        rows->setDefaultSectionSize(kRowHeight);
        rows->setSectionResizeMode(QHeaderView::Fixed); // uniform rows: none is measured
        view.horizontalHeader()->setHighlightSections(false);
        view.horizontalHeader()->setSectionsClickable(false);
        view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QObject::connect(&view, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
        choose = buttons.addButton(QString(), QDialogButtonBox::AcceptRole);
        cancel = buttons.addButton(QString(), QDialogButtonBox::RejectRole);
        choose->setDefault(true); // Return in the list chooses
        QObject::connect(&buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QObject::connect(&buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout.addWidget(&view);
        layout.addWidget(&buttons);
    }

    // These members are also Qt children of the dialog. They are destroyed before the QDialog base
    // and leave its child list then, so Qt does not delete them again; the view, declared after
    // the model, goes before it.
    RowsModel model;
    RowsView view;
    QDialogButtonBox buttons;
    QPushButton* choose = nullptr;
    QPushButton* cancel = nullptr;
    QVBoxLayout layout{this};
    // Held here until Execute, since the header has no sections to size before the model's reset.
    std::vector<int> widths;
};

TListDialog::TListDialog(TForm* owner) : owner_(owner) {
    // The dialog is owned by impl_ yet is a child of the form's window, so it must be destroyed
    // before that window.
    impl_ = std::make_unique<Impl>(*this, owner ? WidgetOf(*owner) : nullptr);
    if (owner) owner->AddComponent(this);
}

TListDialog::~TListDialog() {
    if (owner_) owner_->RemoveComponent(this);
}

void TListDialog::SetCaption(std::string_view cp1251) {
    impl_->setWindowTitle(ToQString(cp1251));
    impl_->view.setAccessibleName(ToQString(cp1251));
}

void TListDialog::SetClientSize(int width, int height) { impl_->resize(width, height); }

void TListDialog::AddColumn(std::string_view cp1251, int width) {
    impl_->model.titles.push_back(ToQString(cp1251));
    impl_->widths.push_back(width);
}

void TListDialog::SetButtons(std::string_view choose, std::string_view cancel) {
    impl_->choose->setText(ToQString(choose));
    impl_->cancel->setText(ToQString(cancel));
}

void TListDialog::SetAccessibleDescription(std::string_view cp1251) {
    impl_->view.setAccessibleDescription(ToQString(cp1251));
}

// A negative count is taken as an empty list.
void TListDialog::SetRowCount(int rows) { impl_->model.Grow(std::max(rows, 0)); }

int TListDialog::Execute(int rows, int current) {
    Impl& d = *impl_;
    d.model.Reset(std::max(rows, 0));
    for (std::size_t c = 0; c < d.widths.size(); ++c)
        d.view.setColumnWidth(static_cast<int>(c), d.widths[c]);
    d.view.search = OnSearch;
    if (rows > 0) {
        // Clamping needs at least one row, hence the check above. With 10 rows, a current of 25
        // selects row 9 and -3 selects row 0.
        const QModelIndex at = d.model.index(std::clamp(current, 0, rows - 1), 0);
        d.view.setCurrentIndex(at);
        d.view.scrollTo(at, QAbstractItemView::PositionAtCenter);
    }
    // Becomes null by itself if the widget is deleted while the dialog runs.
    QPointer<QWidget> before = QApplication::focusWidget();
    d.view.setFocus(Qt::OtherFocusReason);
    // A timer of no interval runs once the window system's events have been handled.
    QTimer idle;
    if (OnIdle) {
        QObject::connect(&idle, &QTimer::timeout, &d, [this, &idle] {
            bool more = false;
            detail::Guarded([&] { more = OnIdle && OnIdle(); });
            if (!more) idle.stop();
        });
        idle.start(0);
    }
    // exec() runs a loop of its own; the timer's posted ticks go on inside it.
    const bool chosen = d.exec() == QDialog::Accepted;
    idle.stop();
    // The focus back on the control that had it, as Windows gives it back: hiding the list
    // passed it on to the list's own buttons.
    if (before) {
        before->window()->activateWindow();
        before->setFocus(Qt::OtherFocusReason);
    }
    // Accepting an empty list leaves no current index, whose row is -1, so it returns the same as
    // a cancel. So does a loop ended by the application's exit, as the result is then still
    // Rejected.
    const int row = d.view.currentIndex().row();
    return chosen && row >= 0 ? row : -1;
}

} // namespace platform
