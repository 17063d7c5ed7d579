// What only the Qt back end has or shows: the program's start before Qt, Qt's widgets,
// fonts and keyboard layouts, AT-SPI's notifications.
#include "CommandLine.h"
#include "FormFixture.h"
#include "QtPlatform.h"
#include "QtTestUtil.h"
#include "Shell.h"
#include "Version.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <functional>

namespace {
const char* kRecord = "a2-a4; h7-h5\r\na4-a5; h5-h4\r\n";
} // namespace

// The program itself: --help and --version are answered before Qt starts (no display
// needed), Qt takes its own options out of what the launcher passes on, and a mistake
// ends with exit code 2 and a short hint.
TEST(CommandLine, TheProgramAnswers) {
    const std::string hint =
        "Использование: chessreplay [--game N] [ФАЙЛ]\nПодробнее: chessreplay --help\n";
    struct Case {
        std::string args;
        int code;
        std::string out, err;
    };
    const Case cases[] = {
        {"--version", 0, VersionText(), ""},
        {"--help", 0, UsageText(), ""},
        {"-platform offscreen -style fusion --version", 0, VersionText(), ""},
        {"-x a.txt -h", 0, UsageText(), ""},
        {"-platform offscreen -x a.txt", 2, "", "chessreplay: неизвестный параметр -x\n" + hint},
        {"-platform offscreen -qwindowtitle t --colour=red", 2, "",
         "chessreplay: неизвестный параметр --colour=red\n" + hint},
        {"-platform offscreen --game x a.pgn", 2, "",
         "chessreplay: --game — номер партии от 1, а не \"x\"\n" + hint},
        {"-platform offscreen --game 2", 2, "",
         "chessreplay: --game выбирает партию файла, а файл не назван\n" + hint},
    };
    for (const Case& c : cases) {
        const ShellResult r = Shell("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                    ShellWord(APP_EXE) + " " + c.args);
        EXPECT_EQ(r.Code, c.code) << c.args;
        EXPECT_EQ(r.Out, c.out) << c.args;
        // What the program says, after any warning of Qt's.
        const std::size_t ours = std::min(r.Err.find("chessreplay:"), r.Err.size());
        EXPECT_EQ(r.Err.substr(ours), c.err) << c.args << ": " << r.Err;
    }
    EXPECT_EQ(VersionText(), "chessreplay " CHESSREPLAY_VERSION "\n");
}

TEST_F(FormTest, TheDialogSpeaksRussian) {
    Start();
    QString lookIn;
    testutil::AnswerFileDialog(QString(), 0,
                               [&](QFileDialog* d) { lookIn = d->labelText(QFileDialog::LookIn); });
    Form1->BitBtn1Click(Form1);
    EXPECT_EQ(lookIn, QString::fromUtf8("Перейти к:"));
}

// As Windows' own boxes: the title bar has room for the whole caption.
TEST_F(FormTest, BoxesAreWideEnoughForTheirCaption) {
    Start();
    int width = 0, caption = 0;
    BoxAnswerer boxes;
    boxes.WhileOpen = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
                font.setBold(true);
                width = box->width();
                caption = QFontMetrics(font).horizontalAdvance(box->windowTitle());
            }
    };
    Form1->OpenRecord(Record("bad.txt", "O-O; e7-e5\r\n"));
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_GT(caption, 0);
    EXPECT_GE(width, caption + 64); // and the bar's icon and buttons
}

namespace {

// Ctrl and a key on a Russian layout without Latin letters: Qt names the Cyrillic letter,
// the key code tells the key's place. As in QTest, a shortcut for the named key goes first.
// Qt names a Cyrillic letter's key by the capital's code point.
constexpr int kZe = 0x0417, kEs = 0x0421, kShcha = 0x0429, kVe = 0x0412;

void PressCtrlAtKey(int cyrillicKey, quint32 keyCode) {
    WidgetOf(*Form1)->activateWindow(); // a dialog may have taken the activation
    ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(*Form1)));
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : WidgetOf(*Form1);
    if (qt_sendShortcutOverrideEvent(target, 0, cyrillicKey, Qt::ControlModifier)) return;
    QKeyEvent press(QEvent::KeyPress, cyrillicKey, Qt::ControlModifier, keyCode, 0, 0);
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST_F(FormTest, ShortCutsByTheKeysPlaceOnALayoutWithoutLatinLetters) {
    Start();
    ASSERT_TRUE(Open(Record("keys.txt", kRecord)).empty());
    ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->BitBtn1));
    PressCtrlAtKey(kZe, 33); // the P key
    EXPECT_EQ(Game.AutoPlay, 1);
    PressCtrlAtKey(kZe, 33);
    EXPECT_EQ(Game.AutoPlay, 0);
    QGuiApplication::clipboard()->clear();
    PressCtrlAtKey(kEs, 54); // the C key
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(417, 417));
    const auto answered = testutil::AnswerFileDialog(QString()); // cancelled
    PressCtrlAtKey(kShcha, 32);                                  // the O key
    EXPECT_TRUE(*answered);
    PressCtrlAtKey(kVe, 40); // the D key: no shortcut
    EXPECT_EQ(Game.AutoPlay, 0);
    // The page keys are the same on every layout.
    Form1->OpenRecord(Record("two.pgn", "1. e4 e5 *\n\n1. d4 d5 *\n"), 1);
    PressCtrlAtKey(Qt::Key_PageDown, 117);
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 1), "d2-d4");
    PressCtrlAtKey(Qt::Key_PageUp, 112);
    EXPECT_EQ(Form1->StringGrid1->Cell(1, 1), "e2-e4");
    ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->BitBtn1));
    // The speed field takes Ctrl+C itself: it copies its text, not the board.
    ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->SpinEdit1));
    auto* edit = WidgetOf(*Form1->SpinEdit1)->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    PressCtrlAtKey(kEs, 54);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "50");
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

namespace {

// The window's notification to screen readers, once there is one.
QWidget* Notification() {
    for (QWidget* w : WidgetOf(*Form1)->findChildren<QWidget*>()) {
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(w);
        if (object && object->role() == QAccessible::Notification) return w;
    }
    return nullptr;
}

// What a screen reader is told to say last: the name of the window's notification.
std::string Announcement() {
    QWidget* w = Notification();
    return w ? FromQString(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name))
             : "(none)";
}

} // namespace

// Whether the notification reaches a screen reader over AT-SPI, and how often, is shown in
// a test of its own.
TEST_F(FormTest, EachHalfMoveIsAnnounced) {
    Start();
    ASSERT_TRUE(Open(Record("g.txt", "e2-e4; e7-e5\r\nКg1-f3; Сa1-a2\r\n")).empty());
    EXPECT_EQ(Announcement(), "(none)"); // a load plays no half-move
    ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->BitBtn1));
    auto key = [](WORD k) { testdriver::TheDriver().PressKey(k); };
    const struct {
        std::function<void()> command;
        std::string said; // "": nothing
    } cases[] = {
        {[] { Form1->SpeedButton5Click(Form1); }, Cp("Ход №1 : черные. Последний ход: e2-e4")},
        {[] { Form1->SpeedButton5Click(Form1); }, Cp("Ход №2 : белые. Последний ход: e7-e5")},
        {[&] { key(VK_LEFT); }, Cp("Ход №1 : черные. Последний ход: e2-e4")},
        {[&] { key(VK_LEFT); }, Cp("Ход №1 : белые.")},
        {[&] { key(VK_LEFT); }, ""}, // at the start
        {[&] { key(VK_END); }, Cp("Ход №2 : черные. Последний ход: Кg1-f3")},
        {[&] { key(VK_HOME); }, Cp("Ход №1 : белые.")},
        {[&] { key(VK_RIGHT); }, Cp("Ход №1 : черные. Последний ход: e2-e4")},
        {[] { Form1->SpeedButton2Click(Form1); }, ""}, // Play and Pause play nothing themselves
        {[] { Form1->SpeedButton3Click(Form1); }, ""},
        {[] { Form1->SpeedButton4Click(Form1); }, Cp("Ход №1 : белые.")},
        {[&] { key(VK_END); }, Cp("Ход №2 : черные. Последний ход: Кg1-f3")},
        {[&] { // the wrong piece's box, then the start
             BoxAnswerer boxes;
             key(VK_RIGHT);
             EXPECT_EQ(boxes.Seen.size(), 1u);
         },
         Cp("Ход №1 : белые.")},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Form1->BitBtn1->Focused()); // the focus stays where it was
        if (QWidget* w = Notification()) w->setAccessibleName(QString()); // said: gone
        c.command();
        EXPECT_EQ(Announcement(), c.said);
    }
}

// Ctrl+PageDown and Ctrl+PageUp say which game they open, or that there is none.
TEST_F(FormTest, TheNextAndThePreviousGameAreAnnounced) {
    Start();
    const std::string pgn = (dir_ / "two.pgn").string();
    std::ofstream(pgn, std::ios::binary)
        << "[White \"Tal, Mihail\"]\n[Black \"Петросян, Тигран\"]\n\n1. e4 *\n\n"
           "[White \"Nguyễn, Ngọc Trường Sơn\"]\n[Black \"B\"]\n\n1. d4 *\n";
    Form1->OpenRecord(pgn, 1);
    ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->BitBtn1));
    const struct {
        WORD key;
        std::string said;
    } cases[] = {
        {testdriver::kPageDown, Cp("Партия 2 из 2")}, // a name the code page lacks: none
        {testdriver::kPageDown, Cp("Это последняя партия файла")},
        {testdriver::kPageUp, Cp("Партия 1 из 2: Tal, Mihail — Петросян, Тигран")},
        {testdriver::kPageUp, Cp("Это первая партия файла")},
    };
    for (const auto& c : cases) {
        testdriver::TheDriver().PressKey(c.key, ssCtrl);
        EXPECT_EQ(Announcement(), c.said);
    }
}

TEST_F(FormTest, TheFocusFrameShowsInTheHighlightColour) {
    Start();
    WidgetOf(*Form1)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(*Form1)));
    // Each focusable control shows a frame in the highlight colour (blue) when it has the
    // focus, from the start, after a click elsewhere and after a record was loaded.
    auto blue = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.blue() > c.red() + 60 && c.blue() > c.green() + 20;
            }
        return n;
    };
    auto framed = [&](platform::TControl* c) {
        WidgetOf(*Form1)->activateWindow(); // as a desktop does when a dialog has closed
        EXPECT_TRUE(QTest::qWaitForWindowActive(WidgetOf(*Form1)));
        WidgetOf(*c)->setFocus(Qt::MouseFocusReason);
        const int with = blue(WidgetOf(*c)->grab().toImage());
        WidgetOf(*Form1->BitBtn2)->setFocus(Qt::MouseFocusReason);
        if (c == Form1->BitBtn2) WidgetOf(*Form1->BitBtn1)->setFocus(Qt::MouseFocusReason);
        return with > blue(WidgetOf(*c)->grab().toImage()) + 2 * c->Height();
    };
    for (platform::TControl* c :
         {(platform::TControl*)Form1->BitBtn1, (platform::TControl*)Form1->BitBtn2,
          (platform::TControl*)Form1->SpinEdit1})
        EXPECT_TRUE(framed(c)) << WidgetOf(*c)->metaObject()->className();
    testdriver::TheDriver().Click(*Form1->Image1);
    EXPECT_TRUE(framed(Form1->BitBtn1));
    ASSERT_TRUE(Open(Record("g.txt", "e2-e4; e7-e5\r\n")).empty());
    EXPECT_TRUE(framed(Form1->BitBtn1));
    EXPECT_TRUE(framed(Form1->SpinEdit1));
}
