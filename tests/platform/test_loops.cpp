// The timer, the boxes and the dialog: event order and the loops that wait for the user.
#include "QtPlatform.h"
#include "QtTestUtil.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

using namespace platform;
using testutil::AnswerFileDialog;
using testutil::AnswerNextMessageBox;
using testutil::FindMessageBoxes;

namespace {

// A shown window with a button and a timer whose events are collected in one log, so that a test
// can check their order. The form comes first because the button and the timer are built from its
// address, and members are initialised in the order of declaration. The click handler keeps the
// address of this object, so it must not be copied or moved.
struct ButtonWindow {
    TForm form;
    TBitBtn* button = new TBitBtn(&form);
    TTimer* timer = new TTimer(&form);
    std::vector<std::string> log;

    ButtonWindow() {
        form.SetClientSize(200, 100);
        button->SetBounds(10, 10, 75, 25);
        button->OnClick = [this](TObject*) { log.push_back("click"); };
        form.Show();
        QApplication::processEvents();
    }
    int Count(const std::string& what) const {
        return int(std::count(log.begin(), log.end(), what));
    }
};

// The events are queued, not handled here: they run in posting order once the event loop turns. Qt
// deletes them after delivery. The release names the left button as its cause but reports no
// button as still held.
void PostClick(QWidget* w) {
    const QPointF at(w->width() / 2, w->height() / 2);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            w, new QMouseEvent(type, at, w->mapToGlobal(at), Qt::LeftButton,
                               type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                               Qt::NoModifier));
}

// A click that arrives through the window, as the user's does, so that a modal box can block it.
void ClickThroughWindow(TControl* c) {
    QWidget* w = WidgetOf(*c);
    // The click is addressed to the top-level window, so the centre of the control has to be
    // mapped into that window's coordinates.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {},
                      w->mapTo(w->window(), w->rect().center()));
}

// A button with the focus takes the space bar as a click on its release, so both events are needed
// for one "click" in the log.
void PostSpace(QWidget* w) {
    for (auto type : {QEvent::KeyPress, QEvent::KeyRelease})
        QCoreApplication::postEvent(w, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, " "));
}

// The bytes are Windows-1251, as in the grid's cells; the box has to show them as Unicode.
const char kCaption[] =
    "\xCE\xD8\xC8\xC1\xCA\xC0: \xED\xE5 \xE2\xE5\xF0\xED\xEE"; // ОШИБКА: не верно

} // namespace

TEST(TTimer, ATickDueWhileBusyComesOnceAfterTheInputThatWaited) {
    ButtonWindow w;
    EXPECT_EQ(w.timer->Interval(), 1000);
    EXPECT_TRUE(w.timer->Enabled());
    // The handler must receive the timer itself as its sender; any other sender puts "?" in the
    // log and fails the comparison.
    w.timer->OnTimer = [&](TObject* s) { w.log.push_back(s == w.timer ? "tick" : "?"); };
    // A handler that keeps the thread busy past the tick while the user clicks.
    QTimer::singleShot(0, [&] {
        // Two mouse clicks and a space wait in the queue while the thread sleeps for 1200 ms. The
        // tick falls due at about 1000 ms but can only be noticed after the sleep, and must then
        // let all three go first.
        PostClick(WidgetOf(*w.button));
        PostClick(WidgetOf(*w.button));
        PostSpace(WidgetOf(*w.button));
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    });
    ASSERT_TRUE(testutil::WaitUntil([&] { return w.Count("tick") > 0; }, 5000));
    testutil::ProcessEventsFor(200); // a second tick is not due for 800 ms more
    EXPECT_EQ(w.log, (std::vector<std::string>{"click", "click", "click", "tick"}));
}

// Qt does not fire a timer again while its own handler waits in a loop; the
// program's failure box is opened from a tick and must not stop the ticks.
TEST(TTimer, TicksGoOnInsideABoxOpenedByATick) {
    ButtonWindow w;
    w.timer->SetInterval(100);
    int ticks = 0, ticksInsideBox = 0;
    w.timer->OnTimer = [&](TObject*) {
        // Ticks that come while the box is open enter this same handler again. They only count and
        // return; the first call is still waiting in MessageBoxA below.
        if (++ticks > 1) return;
        // The answer has to be arranged before the box opens, because MessageBoxA returns only
        // when the box is closed.
        AnswerNextMessageBox(1000);
        MessageBoxA(nullptr, "box", "box", MB_OK);
        // The tick that opened the box is not counted. At 100 ms a tick, a box open for a second
        // leaves room for about ten, of which the test asks for five.
        ticksInsideBox = ticks - 1;
        // Switching the timer off is what ends the wait below, so that wait cannot end before the
        // box has returned.
        w.timer->SetEnabled(false);
    };
    ASSERT_TRUE(testutil::WaitUntil([&] { return !w.timer->Enabled(); }, 5000));
    EXPECT_GE(ticksInsideBox, 5);
}

TEST(TTimer, StopsWhenDisabledOrAtIntervalZero) {
    ButtonWindow w;
    w.timer->OnTimer = [&](TObject*) { w.log.push_back("tick"); };
    w.timer->SetInterval(50);
    ASSERT_TRUE(testutil::WaitUntil([&] { return w.Count("tick") >= 2; }, 5000));
    w.timer->SetEnabled(false);
    EXPECT_FALSE(w.timer->Enabled());
    // Cleared after the timer is off, so anything logged from here on is a tick that should not
    // have come.
    w.log.clear();
    testutil::ProcessEventsFor(200);
    w.timer->SetEnabled(true);
    // No events are processed between enabling and this call, so the 50 ms interval has no chance
    // to fire. Interval 0 silences the timer but leaves Enabled true.
    w.timer->SetInterval(0);
    EXPECT_TRUE(w.timer->Enabled());
    testutil::ProcessEventsFor(200);
    EXPECT_EQ(w.Count("tick"), 0);
}

TEST(MessageBoxA, WaitsForTheUserWhileTheWindowStaysUsableAndTheTimerTicks) {
    ButtonWindow w;
    int ticksWhileOpen = 0;
    w.timer->OnTimer = [&](TObject*) { ticksWhileOpen += !FindMessageBoxes().empty(); };
    // The click comes at 1200 ms, while the box is open until 2500 ms. It must be counted, which
    // shows that this box does not block the window.
    QTimer::singleShot(1200, [&] { ClickThroughWindow(w.button); });
    auto seen = AnswerNextMessageBox(2500);
    EXPECT_EQ(MessageBoxA(nullptr, kCaption, kCaption, MB_OK), IDOK);
    ASSERT_TRUE(seen->answered);
    EXPECT_EQ(seen->title, QString::fromUtf8("ОШИБКА: не верно"));
    EXPECT_EQ(seen->text, QString::fromUtf8("ОШИБКА: не верно"));
    EXPECT_EQ(seen->icon, QMessageBox::NoIcon);
    // At the default interval of 1000 ms, ticks fall at about 1000 and 2000 ms, both before the
    // box is answered.
    EXPECT_GE(ticksWhileOpen, 2);
    EXPECT_EQ(w.Count("click"), 1);
    EXPECT_TRUE(FindMessageBoxes().empty());
}

TEST(MessageBoxA, ReturnClosesItAndTheStopIconIsShownWhenAsked) {
    const struct {
        UINT type;
        QMessageBox::Icon icon;
    } cases[] = {{MB_OK, QMessageBox::NoIcon}, {MB_OK | MB_ICONSTOP, QMessageBox::Critical}};
    for (const auto& c : cases) {
        QMessageBox::Icon icon{};
        // This runs inside the box's own loop, since the call to MessageBoxA below does not return
        // before the box is closed. The icon is copied out because the box can no longer be asked
        // afterwards.
        QTimer::singleShot(100, [&] {
            auto boxes = FindMessageBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            icon = boxes[0]->icon();
            QTest::keyClick(boxes[0], Qt::Key_Return);
        });
        QTimer guard; // a box that Return does not close fails instead of hanging
        guard.callOnTimeout([] {
            for (auto* b : FindMessageBoxes()) b->done(0);
        });
        guard.start(5000);
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), IDOK);
        EXPECT_TRUE(guard.isActive()) << "Return did not close the box";
        EXPECT_EQ(icon, c.icon);
    }
}

TEST(TApplication, AnErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
    ButtonWindow w;
    int ticksWhileOpen = 0;
    w.timer->OnTimer = [&](TObject*) { ticksWhileOpen += !FindMessageBoxes().empty(); };
    w.button->OnClick = [&](TObject*) {
        w.log.push_back("click");
        // The click is logged before the check, so the first one finds a count of 1 and throws;
        // later clicks pass quietly.
        if (w.Count("click") == 1)
            throw EInOutError(FileFault::AccessDenied,
                              "Cannot open file \"/x/y\". Permission denied");
    };
    // While the error box is open the window takes no input.
    QTimer::singleShot(500, [&] { ClickThroughWindow(w.button); });
    auto seen = AnswerNextMessageBox(1500);
    // The error box waits inside this call. The second click at 500 ms and a tick at about 1000 ms
    // happen before it returns, so the results can be checked right after it.
    ClickThroughWindow(w.button);
    ASSERT_TRUE(seen->answered);
    EXPECT_EQ(seen->title, QString::fromStdString(Application->Title()));
    // The box adds the full stop that the message of the exception does not have.
    EXPECT_EQ(seen->text, "Cannot open file \"/x/y\". Permission denied.");
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
    EXPECT_GE(ticksWhileOpen, 1);
    EXPECT_EQ(w.Count("click"), 1);
    // Nothing is stuck: the next click is handled as usual.
    ClickThroughWindow(w.button);
    EXPECT_EQ(w.Count("click"), 2);
    // The error cut the handling of the first click short; the button must not be left looking
    // pressed.
    EXPECT_FALSE(static_cast<QAbstractButton*>(WidgetOf(*w.button))->isDown());
}

namespace {
struct FailingForm : TForm {
    FailingForm() {
        // The handler is only stored here and throws when the form's creation event is raised,
        // after the constructor has finished. That is why the form can still exist after the
        // error.
        OnCreate = [](TObject*) { throw EInvalidGraphic("Bitmap image is not valid"); };
    }
};
} // namespace

TEST(TApplication, ErrorsOfTheCreationHandlerGoToTheErrorBox) {
    auto seen = AnswerNextMessageBox();
    FailingForm* form = nullptr;
    Application->CreateForm(form);
    // The error in the handler must not cost the caller its form: the pointer is set all the same.
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(seen->answered);
    EXPECT_EQ(seen->text, "Bitmap image is not valid.");
    EXPECT_EQ(seen->icon, QMessageBox::Critical);
}

TEST(TApplication, ClosingTheMainWindowEndsTheLoopsOfOpenBoxesAndTheProgram) {
    TForm* created = nullptr;
    Application->CreateForm(created);
    // If an earlier test has already created a form, the main form is that one and not `created`,
    // so the form to close is taken from Application.
    TForm* main = Application->MainForm(); // the first form created in this program
    bool boxReturned = false;
    std::size_t boxesBeforeClose = 0;
    // Both single shots wait for Run to start the loop. The box opens first and waits in a loop of
    // its own; the close at 300 ms arrives inside that loop, so Run can return only after the box
    // has ended too.
    QTimer::singleShot(0, [&] {
        MessageBoxA(nullptr, "waiting", "box", MB_OK);
        boxReturned = true;
    });
    QTimer::singleShot(300, [&] {
        boxesBeforeClose = FindMessageBoxes().size();
        main->Close();
    });
    QTimer guard; // a loop left running fails the test instead of hanging it
    // Code 1 makes Run return something other than the 0 that is expected below.
    guard.callOnTimeout([] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_EQ(boxesBeforeClose, 1u);
    EXPECT_TRUE(boxReturned);
    EXPECT_FALSE(WidgetOf(*main)->isVisible());
}

TEST(TOpenDialog, OpensInTheWorkingFolderAndTakesATypedNameOfAMissingFile) {
    TempDir dir;
    ButtonWindow w;
    auto* dialog = new TOpenDialog(&w.form);
    int ticksWhileOpen = 0;
    w.timer->OnTimer = [&](TObject*) {
        // The cast gives null for any other modal widget, so only ticks during an open file dialog
        // are counted.
        ticksWhileOpen += qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
    };

    // An empty answer cancels the dialog, and Execute must then report false.
    auto cancelled = AnswerFileDialog("");
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(*cancelled);

    QString folder, focus;
    // No file of this name is created, so the dialog has to accept a name that does not exist.
    const QString missing = QString::fromStdString((dir.Path() / "no-such-record.txt").string());
    auto chosen = AnswerFileDialog(missing, 1500, [&](QFileDialog* d) {
        folder = d->directory().absolutePath();
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            focus = edit->objectName();
    });
    ASSERT_TRUE(dialog->Execute());
    EXPECT_TRUE(*chosen);
    EXPECT_EQ(dialog->FileName(), missing.toStdString());
    EXPECT_EQ(folder, QString::fromStdString(dir.Path().string()));
    // "fileNameEdit" is the object name of the name field in Qt's own file dialog; the user can
    // type there at once.
    EXPECT_EQ(focus, "fileNameEdit");
    EXPECT_GE(ticksWhileOpen, 1);
}
