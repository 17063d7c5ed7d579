/*
 * Tests a string grid on two levels: the text store behind SetCell and Cell, and the Qt table view
 * that shows it. The store tests edit the grid and read the cells straight back, comparing them
 * with recomputed texts or a plain table of strings. The view tests reach the same grid through
 * its widget and model, and turn the event loop before they look, because edits reach the view
 * later than the call that makes them. The record helpers derive each text from its row number, so
 * a misplaced row shows up as a wrong text.
 */
#include "QtPlatform.h"
#include "QtTestUtil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <random>
#include <sys/resource.h>

using namespace platform;

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN
#endif
#endif

namespace {

// The cast is unchecked: it holds only as long as the widget behind a grid is a QTableView.
QTableView* View(TStringGrid* g) { return static_cast<QTableView*>(WidgetOf(*g)); }

// The grid as the reader writes it: one new row at a time, columns in order.
void WriteRecord(TStringGrid& g, int rows, const std::string& tag) {
    // Row 0 is the header and is left alone, so record line k needs k + 1 grid rows before its
    // cells can be written; a write beyond the last row would be ignored.
    for (int k = 1; k <= rows; ++k) {
        g.SetRowCount(k + 1);
        g.SetCell(0, k, std::to_string(k));
        g.SetCell(1, k, tag + "w" + std::to_string(k));
        g.SetCell(2, k, k % 7 ? tag + "black " + std::to_string(k * 3) : "");
    }
}

// ASSERT_* returns from this helper only: the first wrong cell ends the comparison instead of
// reporting up to 100000 of them, but the calling test goes on.
void ExpectRecord(const TStringGrid& g, int rows, const std::string& tag) {
    ASSERT_EQ(g.RowCount(), rows + 1);
    for (int k = 1; k <= rows; ++k) {
        ASSERT_EQ(g.Cell(0, k), std::to_string(k));
        ASSERT_EQ(g.Cell(1, k), tag + "w" + std::to_string(k));
        ASSERT_EQ(g.Cell(2, k), k % 7 ? tag + "black " + std::to_string(k * 3) : "");
    }
}

// The value is the highest resident size so far and never falls, so the difference of two readings
// is growth beyond the earlier peak, not memory in use now. Linux counts it in kilobytes.
long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

TEST(TStringGridStore, DefaultsAndCellsNeverWritten) {
    TForm form;
    auto* g = new TStringGrid(&form);
    EXPECT_EQ(g->ColCount(), 5);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->ColWidth(0), 64);
    EXPECT_TRUE(g->Enabled());
    g->SetCell(1, 1, "x");
    g->SetCell(5, 1, "outside"); // beyond the columns and rows: ignored
    g->SetCell(1, 5, "outside");
    g->SetCell(-1, 0, "outside");
    EXPECT_EQ(g->RowCount(), 5);
    // (0,0) and (4,4) are inside the 5 by 5 grid but were never written; the other four lie just
    // past an edge. Both kinds read as empty, and (5,1) and (1,5) also show that the writes above
    // left nothing behind.
    for (auto [c, r] : {std::pair{0, 0}, {4, 4}, {5, 1}, {1, 5}, {-1, 0}, {0, -1}})
        EXPECT_EQ(g->Cell(c, r), "") << c << "," << r;
    EXPECT_EQ(g->Cell(1, 1), "x");
}

TEST(TStringGridStore, RecordsReplaceEachOtherRowByRow) {
    TForm form;
    auto* g = new TStringGrid(&form);
    g->SetColCount(3);
    g->SetCell(0, 0, "No");
    WriteRecord(*g, 100000, "");
    ExpectRecord(*g, 100000, "");
    // A shorter record: the first line cuts the grid to two rows at once.
    WriteRecord(*g, 3, "new ");
    ExpectRecord(*g, 3, "new ");
    EXPECT_EQ(g->Cell(0, 0), "No");
    // Rows 4 to 9 held text of the long record, row 4 for example "black 12". Growing the grid
    // again must bring them back empty, not with their old text.
    g->SetRowCount(10);
    for (int r = 4; r < 10; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(g->Cell(c, r), "") << c << "," << r;
}

// A row emptied while the grid lost all its text keeps a stale place; packing the
// store later must not read it.
TEST(TStringGridStore, RowsRewrittenAfterTheGridWasEmptied) {
    TForm form;
    auto* g = new TStringGrid(&form);
    g->SetColCount(1);
    // The order matters: row 2 is written after the 100000 bytes of row 3 and emptied while that
    // text is still stored.
    g->SetCell(0, 3, std::string(100000, 'y'));
    g->SetCell(0, 2, "x");
    g->SetCell(0, 2, "");
    g->SetRowCount(3); // no text left anywhere
    std::string a, b;
    // The loop writes 321560 bytes in all, of which only the last two texts, 5039 and 3039 bytes,
    // are still wanted at the end.
    for (int i = 0; i < 40; ++i) { // each longer text moves its row: garbage piles up
        a.assign(5000 + i, 'a');
        b.assign(3000 + i, 'b');
        g->SetCell(0, 1, a);
        g->SetCell(0, 0, b);
    }
    EXPECT_EQ(g->Cell(0, 0), b);
    EXPECT_EQ(g->Cell(0, 1), a);
    EXPECT_EQ(g->Cell(0, 2), "");
}

// Every kind of edit, checked against a plain table of strings.
TEST(TStringGridStore, AgreesWithAPlainTableUnderRandomEdits) {
    TForm form;
    auto* g = new TStringGrid(&form);
    std::vector<std::vector<std::string>> want(5, std::vector<std::string>(5));
    // The seed is fixed and the standard defines the generator's output, so the step named in a
    // failure comes back on the next run.
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int step = 0; step < 20000; ++step) {
        // The sizes come from the reference table, so a wrong count in the grid cannot steer the
        // edits. want[0] needs at least one row, which the row edits below keep by never going
        // under 1.
        const int rows = int(want.size()), cols = int(want[0].size());
        const int op = pick(100);
        if (op < 80) {
            const int c = pick(cols), r = pick(rows);
            const int kind = pick(100);
            // About 1 text in 100 has up to 19999 bytes, 9 in 100 have up to 399 and the rest up
            // to 11. Length 0 is possible too, so cells are also emptied.
            std::string text(std::size_t(kind == 0   ? pick(20000)
                                         : kind < 10 ? pick(400)
                                                     : pick(12)),
                             'a');
            for (char& ch : text) ch = char('a' + pick(26));
            g->SetCell(c, r, text);
            want[r][c] = text;
        } else if (op < 88) {
            // A cell's own view written elsewhere: the store must not read moved bytes.
            const int c = pick(cols), r = pick(rows), c2 = pick(cols), r2 = pick(rows);
            // Source and target may be the same cell; the text must survive that as well.
            g->SetCell(c, r, g->Cell(c2, r2));
            want[r][c] = want[r2][c2];
        } else if (op < 98) {
            const int n = 1 + pick(pick(4) == 0 ? 200 : 12);
            g->SetRowCount(n);
            want.resize(std::size_t(n), std::vector<std::string>(std::size_t(cols)));
        } else {
            const int n = 1 + pick(6);
            g->SetColCount(n);
            // Narrowing drops the text of the lost columns in both tables, so a column that
            // returns later must be empty.
            for (auto& row : want) row.resize(std::size_t(n));
        }
        ASSERT_EQ(g->RowCount(), int(want.size()));
        ASSERT_EQ(g->ColCount(), int(want[0].size()));
        // The counts are compared after each edit, the cells only at every 50th step and at each
        // of the last 100, which keeps the run short.
        if (step % 50 != 0 && step < 19900) continue;
        for (int r = 0; r < g->RowCount(); ++r)
            for (int c = 0; c < g->ColCount(); ++c)
                ASSERT_EQ(g->Cell(c, r), want[r][c]) << "step " << step << " at " << c << "," << r;
    }
}

TEST(TStringGridStore, AMillionRowsTakeTensOfMegabytes) {
    TForm form;
    auto* g = new TStringGrid(&form);
    g->SetColCount(3);
    form.Show();
    // Read after the form is shown, so that the memory of the window itself is not counted.
    const long before = PeakKilobytes();
    WriteRecord(*g, 1000000, "");
    testutil::ProcessEventsFor(10); // the view learns of the rows as well
    EXPECT_EQ(View(g)->model()->rowCount(), 1000000);
#ifndef UNDER_ASAN // its red zones and quarantine would be measured too
    // 100 MB for a million rows allows about 104 bytes a row, for three cells and all bookkeeping.
    EXPECT_LT(PeakKilobytes() - before, 100 * 1024);
#else
    (void)before;
#endif
    EXPECT_EQ(g->Cell(2, 999998), "black 2999994");
    EXPECT_EQ(g->Cell(2, 999999), ""); // every seventh black cell is empty
}

TEST(TStringGridView, ShowsRowsOneOnAndRowZeroAsTheHeader) {
    TForm form;
    auto* g = new TStringGrid(&form);
    g->SetColCount(3);
    g->SetCell(0, 0, "No");
    // Cells hold Windows-1251 text, one byte a letter. The view has to turn it into Unicode, which
    // the checks below compare with UTF-8 literals.
    g->SetCell(1, 0, "\xC1\xE5\xEB\xFB\xE5"); // Белые
    g->SetCell(1, 1,
               "\xCA"
               "g1-f3"); // Кg1-f3
    g->SetCell(2, 2, std::string(1000, 'x'));
    g->SetRowCount(8);
    QAbstractItemModel* model = View(g)->model();

    // Writing emits nothing; the view catches up once the event loop turns.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 1000; ++i) g->SetCell(0, 3, std::to_string(i));
    EXPECT_EQ(resets.count() + changes.count(), 0);
    QApplication::processEvents();
    // The thousand writes and the earlier changes of size may cost one signal together. That the
    // view did catch up is shown by the cell checks that follow.
    EXPECT_LE(resets.count() + changes.count(), 1);

    EXPECT_EQ(model->rowCount(), 7);
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "No");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Белые"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QString::fromUtf8("Кg1-f3"));
    // The model takes row before column and does not count the header: index(2, 0) is grid cell
    // (0, 3), which last received 999.
    EXPECT_EQ(model->index(2, 0).data().toString(), "999");
    EXPECT_EQ(model->index(1, 2).data().toString().size(), 256); // long cells shown cut
    EXPECT_EQ(g->Cell(2, 2).size(), 1000u);                      // and kept whole

    g->SetRowCount(3);
    g->SetColCount(2);
    QApplication::processEvents();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->columnCount(), 2);
}

TEST(TStringGridView, RowHeightsAndColumnWidths) {
    TForm form;
    auto* g = new TStringGrid(&form);
    QTableView* view = View(g);
    g->SetColCount(3);
    g->SetDefaultColWidth(60);
    QApplication::processEvents();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(g->ColWidth(c), 60);
        EXPECT_EQ(view->columnWidth(c), 60);
    }
    g->SetColWidth(0, 30);
    g->SetColWidth(1, 78);
    // The widths set by hand must survive the change of the column count.
    g->SetColCount(4); // a new column takes the default
    QApplication::processEvents();
    const int widths[] = {30, 78, 60, 60};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(g->ColWidth(c), widths[c]) << c;
        EXPECT_EQ(view->columnWidth(c), widths[c]) << c;
    }
    EXPECT_EQ(view->rowHeight(0), 24);
    EXPECT_EQ(view->horizontalHeader()->height(), 24);
    EXPECT_FALSE(view->verticalHeader()->isVisible());
}

// Disabled, the grid ignores the wheel, keys and clicks but keeps its colours;
// enabled, the same input acts, which shows that the input reaches it.
TEST(TStringGridView, DisabledTakesNoInputAndStaysReadable) {
    for (bool enabled : {true, false}) {
        TForm form;
        form.SetClientSize(300, 300);
        auto* g = new TStringGrid(&form);
        g->SetBounds(0, 0, 217, 273);
        g->SetRowCount(200);
        g->SetEnabled(enabled);
        form.Show();
        QApplication::processEvents();
        QTableView* view = View(g);
        QScrollBar* bar = view->verticalScrollBar();
        // Without room to scroll, the wheel and key checks would see the bar at 0 even for an
        // enabled grid.
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(g->Enabled(), enabled);

        const QPointF at(50, 50);
        // An angle of -120 is one wheel notch towards the user, which scrolls down.
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        EXPECT_EQ(bar->value() > 0, enabled) << "wheel, enabled " << enabled;

        // In the enabled pass the wheel has moved the bar; back at 0, only the key can move it.
        bar->setValue(0);
        QTest::keyClick(view, Qt::Key_PageDown);
        EXPECT_EQ(bar->value() > 0, enabled) << "key, enabled " << enabled;

        // The focus goes to the form first, so that the grid can have it afterwards only through
        // the click.
        WidgetOf(form)->setFocus();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(view->hasFocus(), enabled) << "click, enabled " << enabled;

        const QPalette p = view->palette();
        for (auto role : {QPalette::Text, QPalette::Base, QPalette::ButtonText, QPalette::Button})
            EXPECT_EQ(p.color(QPalette::Disabled, role), p.color(QPalette::Active, role));
    }
}
