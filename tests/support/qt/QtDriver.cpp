// The tests' driver on the Qt back end: events through QTest, boxes and the file
// dialog found among the application's windows.
#include "Driver.h"
#include "QtPlatform.h"
#include "QtTestUtil.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>

namespace testdriver {

namespace {

using platform::FromQString;
using platform::ToQString;
using platform::WidgetOf;

// A key needs its own case when its code differs between the two systems. A letter such as A is
// 0x41 in both and goes through the default.
Qt::Key QtKey(platform::WORD key) {
    switch (key) {
    case platform::VK_END: return Qt::Key_End;
    case platform::VK_HOME: return Qt::Key_Home;
    case platform::VK_LEFT: return Qt::Key_Left;
    case platform::VK_UP: return Qt::Key_Up;
    case platform::VK_RIGHT: return Qt::Key_Right;
    case platform::VK_DOWN: return Qt::Key_Down;
    case 0x08: return Qt::Key_Backspace;
    case kTab: return Qt::Key_Tab;
    case kReturn: return Qt::Key_Return;
    case kEscape: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case kF1: return Qt::Key_F1;
    case kPageUp: return Qt::Key_PageUp;
    case kPageDown: return Qt::Key_PageDown;
    default: return static_cast<Qt::Key>(key); // letters and digits share their codes
    }
}

Qt::KeyboardModifiers QtModifiers(platform::TShiftState shift) {
    Qt::KeyboardModifiers m;
    if (shift & platform::ssShift) m |= Qt::ShiftModifier;
    if (shift & platform::ssAlt) m |= Qt::AltModifier;
    if (shift & platform::ssCtrl) m |= Qt::ControlModifier;
    return m;
}

// Where keys go: the focused widget, else the active window.
QWidget* KeyTarget() {
    QWidget* target = QApplication::focusWidget();
    return target ? target : QApplication::activeWindow();
}

// The text field that has the focus, also the one inside a spin box.
QLineEdit* FocusedEdit() {
    // A spin box that has the focus is no QLineEdit itself, so its field is looked up among its
    // children. The result is null when there is none, and callers check for that.
    QWidget* w = QApplication::focusWidget();
    if (!w) return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit;
    return w->findChild<QLineEdit*>();
}

void CopyInto(const QImage& image, platform::TBitmap& into) {
    // One fixed format, so that pixel() gives plain colours whatever the source held. A null image
    // stays null and leaves a 0 x 0 bitmap.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    into.SetSize(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) into.SetPixel(x, y, rgb.pixel(x, y));
}

platform::TRect RectOf(const QRect& r) {
    // Right and bottom lie one past the last pixel, while QRect::right() names the last pixel
    // itself: left 10 and width 5 give 15 here, not 14.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Polls for message boxes from a timer, because a box's own event loop still runs timers while the
// code that opened it waits. The timer is a member, so destroying the watch ends the polling.
class QtBoxWatch final : public BoxWatch {
public:
    explicit QtBoxWatch(int holdMs) : holdMs_(holdMs) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

private:
    void Look() {
        const std::vector<QMessageBox*> open = testutil::FindMessageBoxes();
        // Counted on each look, before any hold time, so boxes that wait to be answered count too.
        MaxOpenAtOnce = std::max(MaxOpenAtOnce, static_cast<int>(open.size()));
        if (open.empty()) {
            shownMs_ = -1;
            return;
        }
        if (WhileOpen) WhileOpen();
        // Time is counted in looks of 10 ms, not by a clock. With holdMs 25 the looks give 0, 10,
        // 20 and 30, and the fourth one answers; with holdMs 0 the first one does.
        shownMs_ = shownMs_ < 0 ? 0 : shownMs_ + 10;
        if (shownMs_ < holdMs_) return;
        QMessageBox* box = open.back();
        // The box is recorded before it is answered, since it may be gone once the click returns.
        // Icons other than Critical are recorded as 0.
        Seen.push_back({FromQString(box->windowTitle()), FromQString(box->text()),
                        box->icon() == QMessageBox::Critical ? platform::MB_ICONSTOP : 0u});
        // Reset before the click, whose handlers may open another box: that one then gets a full
        // hold time of its own.
        shownMs_ = -1;
        box->defaultButton() ? box->defaultButton()->click() : box->accept();
    }
    int holdMs_;
    // How long the present box has been seen, in steps of 10; -1 while none is being timed.
    int shownMs_ = -1;
    QTimer timer_;
};

// Reads the table through its model and view. The view is borrowed from the dialog, so this object
// must not be used after the list has gone.
class QtListWindow final : public ListWindow {
public:
    explicit QtListWindow(QTableView* view) : view_(view) {}
    std::string Caption() override { return FromQString(view_->window()->windowTitle()); }
    std::vector<std::string> Columns() override {
        std::vector<std::string> titles;
        for (int c = 0; c < view_->model()->columnCount(); ++c)
            titles.push_back(FromQString(view_->model()->headerData(c, Qt::Horizontal).toString()));
        return titles;
    }
    int Rows() override { return view_->model()->rowCount(); }
    // An invalid index has row -1, so that is the answer when no row is current.
    int Current() override { return view_->currentIndex().row(); }
    // The row at the top edge of the viewport, or -1 when no row lies there.
    int TopRow() override { return view_->rowAt(0); }
    std::string Cell(int row, int col) override {
        return view_->model()->data(view_->model()->index(row, col)).toString().toStdString();
    }
    bool HasFocus() override { return QApplication::focusWidget() == view_; }
    std::string AccessibleName() override { return Read(QAccessible::Name); }
    std::string AccessibleDescription() override { return Read(QAccessible::Description); }

private:
    std::string Read(QAccessible::Text what) {
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(view_);
        return object ? FromQString(object->text(what)) : std::string();
    }
    QTableView* view_;
};

// The list shown now: the rows of a visible TListDialog.
QTableView* OpenList() {
    // The object name tells the list from other windows. Hidden ones are skipped, as a closed
    // dialog may still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("TListDialog"))
            return w->findChild<QTableView*>();
    return nullptr;
}

// Keeps no data: each call finds its widget through WidgetOf or the current focus. Clicks,
// PressKey and Type are handled before they return, while QueueKey only posts. The Answer methods
// return at once, so they can be called before the action that opens the dialog.
class QtDriver final : public Driver {
public:
    bool Activate(platform::TForm& form) override {
        QWidget* w = WidgetOf(form);
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }
    bool Focus(platform::TControl& control) override {
        QWidget* w = WidgetOf(control);
        w->window()->activateWindow();
        // The window must be active first: in an inactive one setFocus only notes the widget for
        // later, and hasFocus() would be false.
        if (!QTest::qWaitForWindowActive(w->window())) return false;
        w->setFocus(Qt::OtherFocusReason);
        return w->hasFocus();
    }
    void Click(platform::TControl& control) override {
        QTest::mouseClick(WidgetOf(control), Qt::LeftButton);
    }
    void ClickArrow(platform::TSpinEdit& spin, bool up) override {
        QWidget* field = WidgetOf(spin);
        QStyleOptionSpinBox opt;
        // initFrom fills in only what all widgets share, so the spin box's own fields are set by
        // hand. The style works out the arrow's place from them, and the click goes to its centre.
        opt.initFrom(field);
        opt.subControls = QStyle::SC_All;
        opt.buttonSymbols = QAbstractSpinBox::UpDownArrows;
        opt.frame = true;
        const QRect r = field->style()->subControlRect(
            QStyle::CC_SpinBox, &opt, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, field);
        QTest::mouseClick(field, Qt::LeftButton, {}, r.center());
    }
    void PressKey(platform::WORD key, platform::TShiftState shift) override {
        if (QWidget* target = KeyTarget()) QTest::keyClick(target, QtKey(key), QtModifiers(shift));
    }
    void QueueKey(platform::WORD key, bool repeat) override {
        QWidget* target = KeyTarget();
        if (!target) return;
        // Stamped now on a millisecond clock of the window system's kind (0: made up).
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        // Posted, not sent, so several keys can wait in the queue until the event loop runs. It
        // must be on the heap, because the queue takes ownership and deletes it. No release
        // follows.
        auto* press =
            new QKeyEvent(QEvent::KeyPress, QtKey(key), Qt::NoModifier, QString(), repeat);
        // The set low bit keeps the stamp from being 0, even where ulong has 32 bits and the cast
        // cuts the value: 1000 becomes 1001, and 1001 stays.
        press->setTimestamp(static_cast<ulong>(now) | 1u);
        QCoreApplication::postEvent(target, press);
    }
    // Needs a focused widget and does not fall back to the window. The text carries the case, with
    // no Shift: "a" and "A" both come on key 0x41.
    void Type(std::string_view cp1251) override {
        QWidget* target = QApplication::focusWidget();
        if (!target) return;
        // Each character on its key; Qt names a letter's key by its capital.
        for (const QChar c : ToQString(cp1251))
            QTest::sendKeyEvent(QTest::Click, target, static_cast<Qt::Key>(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
    }
    void Select(int from, int to) override {
        if (QLineEdit* edit = FocusedEdit()) {
            // A negative end means the end of the text. setSelection takes a length, so 2 to 5
            // becomes start 2, length 3.
            if (to < 0) to = static_cast<int>(edit->text().size());
            edit->setSelection(from, to - from);
        }
    }
    int Caret() override {
        QLineEdit* edit = FocusedEdit();
        return edit ? edit->cursorPosition() : -1;
    }
    void Pump(int ms) override { testutil::ProcessEventsFor(ms); }
    bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) override {
        return testutil::WaitUntil(pred, timeoutMs);
    }
    std::unique_ptr<BoxWatch> WatchBoxes(int holdMs) override {
        return std::make_unique<QtBoxWatch>(holdMs);
    }
    std::shared_ptr<bool>
    AnswerFileDialog(const std::string& path, int holdMs,
                     std::function<void(const FileDialog&)> inspect) override {
        // Stays empty without an inspect function. Otherwise it holds a copy of inspect, since the
        // dialog appears after this call has returned.
        std::function<void(QFileDialog*)> look;
        if (inspect)
            look = [inspect](QFileDialog* d) {
                // Active, as a desktop makes a dialog it shows (the offscreen screen does not).
                d->activateWindow();
                (void)QTest::qWaitForWindowActive(d, 1000);
                FileDialog seen;
                seen.Folder = d->directory().absolutePath().toStdString();
                for (const QString& f : d->nameFilters()) seen.Filters.push_back(FromQString(f));
                // The focus may be anywhere in the dialog. KeyTarget falls back to the active
                // window, so an active dialog with no focused widget counts too.
                const QWidget* keys = KeyTarget();
                seen.HasFocus = keys && keys->window() == d;
                inspect(seen);
            };
        return testutil::AnswerFileDialog(QString::fromStdString(path), holdMs, look);
    }
    std::shared_ptr<bool> AnswerList(std::function<void(ListWindow&)> work, int holdMs) override {
        // Shared with the timer's handler, which outlives this call; the handler therefore
        // captures everything by value. The flag stays false when no list comes in time.
        auto done = std::make_shared<bool>(false);
        auto* timer = new QTimer(qApp);
        auto clock = std::make_shared<QElapsedTimer>();
        auto seen = std::make_shared<QElapsedTimer>();
        clock->start();
        timer->setInterval(10);
        // Its waits run the event loop, and with it this timer: one answer at a time.
        auto working = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            if (*working) return;
            QTableView* view = OpenList();
            // The hold time runs from the first look that found the list. The clock must be
            // started before elapsed() is asked, which has no meaning on an unstarted one.
            if (view && !seen->isValid()) seen->start();
            if (view && seen->elapsed() >= holdMs) {
                *working = true;
                QWidget* dialog = view->window();
                dialog->activateWindow(); // as a desktop activates a window it shows
                (void)QTest::qWaitForWindowActive(dialog, 1000);
                // Keys go where the focus is, which follows the activation.
                (void)testutil::WaitUntil(
                    [dialog] {
                        const QWidget* focus = QApplication::focusWidget();
                        return focus && focus->window() == dialog;
                    },
                    1000);
                QtListWindow list(view);
                work(list);
                // The work is expected to close the list. The old view is only compared, never
                // read, as it may be deleted by now. A list left open fails the test and is
                // rejected, so that it does not stay in the way.
                if (OpenList() == view) {
                    ADD_FAILURE() << "the list was left open";
                    static_cast<QDialog*>(dialog)->reject();
                }
                *done = true;
            } else if (clock->elapsed() < 10000 + holdMs) {
                // Keep looking. With holdMs 500 the wait ends after 10500 ms, and the timer then
                // goes away with the flag still false.
                return;
            }
            // Stopped at once so that it cannot fire again, but deleted later, because this code
            // runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
        });
        timer->start();
        return done;
    }
    bool DropFiles(platform::TForm& form, const std::vector<std::string>& paths) override {
        // What a file manager sends: one drag entering the window, then the drop.
        QMimeData data;
        // The data can live on the stack because sendEvent returns only after the window has
        // handled the event.
        QList<QUrl> urls;
        for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
        data.setUrls(urls);
        QWidget* window = WidgetOf(form);
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        // A window that refuses the drag gets no drop.
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        // Lets work that the drop handler queued run before the caller looks at the result.
        testutil::ProcessEventsFor(20);
        return drop.isAccepted();
    }
    void ClipboardPicture(platform::TBitmap& into) override {
        // With no picture on the clipboard the image is null, and the bitmap becomes 0 x 0.
        CopyInto(QGuiApplication::clipboard()->image(), into);
    }
    std::string ClipboardText() override {
        return FromQString(QGuiApplication::clipboard()->text());
    }
    void ClearClipboard() override { QGuiApplication::clipboard()->clear(); }
    platform::TRect Frame(const platform::TForm& form) override {
        // The outer size the back end counts: the client area and a classic frame of 8 x 27
        // (a desktop's own frame is known only once it has been drawn).
        const QWidget* w = WidgetOf(form);
        // A client area of 400 x 300 gives a frame of 408 x 327 at the window's position.
        return RectOf(QRect(w->pos(), w->size() + QSize(8, 27)));
    }
    platform::TRect WorkArea(const platform::TForm& form) override {
        const QScreen* screen = WidgetOf(form)->screen();
        return screen ? RectOf(screen->availableGeometry()) : platform::TRect{};
    }
    void Grab(const platform::TControl& control, platform::TBitmap& into) override {
        // The widget paints itself into a picture, so it need not be uncovered on the screen.
        CopyInto(WidgetOf(control)->grab().toImage(), into);
    }
    void Icon(const platform::TForm& form, platform::TBitmap& into) override {
        const QIcon icon = WidgetOf(form)->windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        // Takes the first size the icon lists; an icon that lists none gives an empty bitmap.
        CopyInto(sizes.isEmpty() ? QImage() : icon.pixmap(sizes.front()).toImage(), into);
    }
    std::string AccessibleName(const platform::TControl& control) override {
        return FromQString(WidgetOf(control)->accessibleName());
    }
    std::string AccessibleDescription(const platform::TControl& control) override {
        return FromQString(WidgetOf(control)->accessibleDescription());
    }
};

} // namespace

// Made on the first call and kept until the program ends, so the reference stays valid across
// tests.
Driver& TheDriver() {
    static QtDriver driver;
    return driver;
}

} // namespace testdriver
