/*
 * Drives the form and its controls through their own interface and checks the outcome on the Qt
 * widgets behind them. Most tests build a Window, which lays out and shows a whole form, then send
 * keys or clicks with QTest or render a widget into an image. WidgetOf leads from a control to its
 * widget. Captions go in as Windows-1251 bytes and are compared with Unicode text on the Qt side.
 */
#include "QtPlatform.h"
#include "QtTestUtil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

using namespace platform;

namespace {

// The window's controls in their stored tab order, plus controls outside it.
struct Window {
    // Has to be declared first: members are initialised in this order, and the controls below are
    // constructed with its address.
    TForm form;
    TStringGrid* grid = new TStringGrid(&form);
    TBitBtn* open = new TBitBtn(&form);
    TBitBtn* exit = new TBitBtn(&form);
    TPanel* panel = new TPanel(&form);
    TSpinEdit* spin = new TSpinEdit(&form);
    TSpeedButton* play = new TSpeedButton(&form);
    TImage* image = new TImage(&form);

    // With the grid disabled the focus is expected to start at open, otherwise at grid.
    explicit Window(bool gridEnabled = false) {
        form.SetBounds(238, 131, 655, 457);
        // Created in another order than the tab order, as the stored layout does.
        spin->SetTabOrder(4);
        panel->SetTabOrder(3);
        exit->SetTabOrder(2);
        open->SetTabOrder(1);
        grid->SetTabOrder(0);
        grid->SetBounds(424, 8, 217, 273);
        open->SetBounds(432, 392, 75, 25);
        exit->SetBounds(560, 392, 75, 25);
        panel->SetBounds(432, 328, 201, 25);
        spin->SetBounds(544, 360, 89, 22);
        play->SetBounds(456, 288, 35, 35);
        image->SetBounds(0, 0, 417, 417);
        grid->SetEnabled(gridEnabled);
        // Shown only after order, places and enabled state are set, since the first focus depends
        // on them. Processing the events lets showing and focusing finish before a test looks.
        form.Show();
        QApplication::processEvents();
    }
};

// A grey square of 33 x 33 with a black one from 4 to 28 in its middle. The corner (0, 32) is
// grey, which makes grey the transparent colour.
std::unique_ptr<TBitmap> Glyph() {
    auto g = std::make_unique<TBitmap>();
    g->SetSize(33, 33);
    g->Fill(0xC0C0C0);
    for (int y = 4; y <= 28; ++y)
        for (int x = 4; x <= 28; ++x) g->SetPixel(x, y, 0xFF000000);
    return g;
}

} // namespace

TEST(TForm, PlacesItsClientAreaInsideAClassicFrame) {
    Window w;
    QWidget* win = WidgetOf(w.form);
    EXPECT_EQ(win->pos(), QPoint(238, 131));
    EXPECT_EQ(win->size(), QSize(647, 430)); // 655 x 457 less the frame
    w.form.SetCaption("Form1");
    EXPECT_EQ(win->windowTitle(), "Form1");
    EXPECT_EQ(w.form.Caption(), "Form1");
    // Enlarging the window leaves the controls where they are.
    win->resize(1000, 800);
    // Lets the handling of the new size run first, so that a control which moved or stretched with
    // the window would be caught.
    QApplication::processEvents();
    EXPECT_EQ(w.spin->Left(), 544);
    EXPECT_EQ(w.spin->Top(), 360);
    EXPECT_EQ(w.spin->Width(), 89);
}

// On the tests' screen of 1280 x 1024 (support/offscreen-screen.json), with the frame of
// 8 x 27 that the outer size counts.
TEST(TForm, KeptOnTheScreenMovedJustEnoughToFit) {
    Window w;
    QWidget* win = WidgetOf(w.form);
    // The positions below hold for this screen only, so the test stops here on a different one.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
    struct Case {
        QPoint stored;
        QSize client;
        QPoint shown;
    };
    // The outer size is the client size plus 8 x 27. For the second row, 1280 - 655 = 625 and 1024
    // - 457 = 567. In the fourth, 1408 is wider than the screen, so x is 0, while the height of
    // 927 leaves y at most 97.
    const std::vector<Case> cases = {
        {{238, 131}, {647, 430}, {238, 131}},  // fits: kept
        {{1000, 900}, {647, 430}, {625, 567}}, // past the right and bottom edges
        {{-50, -20}, {647, 430}, {0, 0}},      // past the left and top edges
        {{300, 100}, {1400, 900}, {0, 97}},    // wider than the screen: its left edge shows
        {{300, 100}, {2000, 1500}, {0, 0}},    // larger: the top-left corner shows
    };
    for (const Case& c : cases) {
        // The window is reused, so both place and size are set anew before each fit.
        win->move(c.stored);
        w.form.SetClientSize(c.client.width(), c.client.height());
        w.form.FitOnScreen();
        EXPECT_EQ(win->pos(), c.shown) << c.stored.x() << ',' << c.stored.y();
    }
}

TEST(TForm, UsesTheLayoutFontInEveryControl) {
    Window w;
    for (QWidget* c : {WidgetOf(w.form), WidgetOf(*w.open), WidgetOf(*w.panel)}) {
        // QFontInfo describes the font really in use, not the one asked for, so a substitute for a
        // missing font fails the test.
        const QFontInfo info(c->font());
        EXPECT_EQ(info.family(), "Liberation Sans");
        EXPECT_EQ(info.pixelSize(), 11);
    }
    // The layout's label is exactly as wide as its text in that font.
    auto* label = new TLabel(&w.form);
    // The width is read after the caption is set, so a label that adjusts itself to its text
    // passes only if that text measures 104 pixels.
    label->SetBounds(432, 360, 104, 13);
    label->SetCaption("\xD1\xEA\xEE\xF0\xEE\xF1\xF2\xFC \xE0\xED\xE8\xEC\xE0\xF6\xE8\xE8:");
    EXPECT_EQ(label->Width(), 104);
    EXPECT_EQ(label->Left(), 432);
}

TEST(TForm, FocusStartsAtTheFirstEnabledTabStopAndTabFollowsTheOrder) {
    const struct {
        bool gridEnabled;
        const char* first;
    } cases[] = {{false, "open"}, {true, "grid"}};
    for (const auto& c : cases) {
        Window w(c.gridEnabled);
        // Names the control that has the focus. Panel and image are not in the list, so focus on
        // them would read as "none".
        auto focused = [&]() -> std::string {
            for (auto [name, control] : {std::pair<const char*, TControl*>{"grid", w.grid},
                                         {"open", w.open},
                                         {"exit", w.exit},
                                         {"spin", w.spin},
                                         {"play", w.play}})
                if (control->Focused()) return name;
            return "none";
        };
        EXPECT_EQ(focused(), c.first);
        std::vector<std::string> cycle;
        // Five presses are more than one round of three or four stops, so the wrap to the first is
        // seen too. The key goes to whichever widget has the focus at that moment.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            cycle.push_back(focused());
        }
        // Panel and play must never appear, and a disabled grid is skipped.
        const std::vector<std::string> want =
            c.gridEnabled ? std::vector<std::string>{"open", "exit", "spin", "grid", "open"}
                          : std::vector<std::string>{"exit", "spin", "open", "exit", "spin"};
        EXPECT_EQ(cycle, want) << "grid enabled " << c.gridEnabled;
    }
}

TEST(TBitBtn, ReturnActivatesOnlyTheFocusedButtonAndEscDoesNothing) {
    Window w;
    int opened = 0, exited = 0;
    // Counts only if the sender is the button itself, which checks the argument along with the
    // click.
    w.open->OnClick = [&](TObject* s) { opened += s == w.open; };
    w.exit->OnClick = [&](TObject*) { ++exited; };
    ASSERT_TRUE(w.open->Focused());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    // Esc goes to open, then Tab moves on to exit, where the keypad's Enter must act on exit
    // alone: opened stays at 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(exited, 1);
    EXPECT_TRUE(WidgetOf(w.form)->isVisible());
}

TEST(TBitBtn, TheCloseKindKeepsItsCaptionAndClosesTheFormAfterOnClick) {
    Window w;
    const std::string caption = "\xC2\xFB\xF5\xEE\xE4"; // Выход
    // Set before the kind, so that a kind which brought its own caption would overwrite it and be
    // noticed.
    w.exit->SetCaption(caption);
    w.exit->SetKind(bkClose);
    EXPECT_EQ(w.exit->Caption(), caption);
    auto* button = static_cast<QAbstractButton*>(WidgetOf(*w.exit));
    EXPECT_EQ(button->text(), QString::fromUtf8("Выход"));
    EXPECT_FALSE(button->icon().isNull()); // the stock picture
    // Recorded inside the handler, because after the click the form is hidden either way and the
    // order could no longer be told.
    bool visibleInOnClick = false;
    w.exit->OnClick = [&](TObject*) { visibleInOnClick = WidgetOf(w.form)->isVisible(); };
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(visibleInOnClick);
    EXPECT_FALSE(WidgetOf(w.form)->isVisible());
}

TEST(TSpeedButton, ClicksWithoutTakingTheFocusAndNotWhenDisabled) {
    Window w;
    int clicks = 0;
    w.play->OnClick = [&](TObject* s) { clicks += s == w.play; };
    auto* button = static_cast<QAbstractButton*>(WidgetOf(*w.play));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The focus was on open before the click and must still be there.
    EXPECT_TRUE(w.open->Focused());
    w.play->SetEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(w.play->Enabled());
}

TEST(TSpeedButton, GlyphIsTransparentWhereTheBottomLeftColourIsAndGreyedWhenDisabled) {
    Window w;
    w.play->SetGlyph(*Glyph());
    w.play->SetAccessibleName("\xD1\xF2\xEE\xEF"); // Стоп
    auto* button = static_cast<QAbstractButton*>(WidgetOf(*w.play));
    EXPECT_EQ(button->iconSize(), QSize(33, 33));
    // Of the points tested, (0, 32) is the corner that sets the transparent colour, (3, 16) lies
    // just left of the black square, and (16, 16) is its centre.
    const QImage normal = button->icon().pixmap(33, 33).toImage();
    const QImage greyed = button->icon().pixmap(QSize(33, 33), QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixelColor(0, 32).alpha(), 0); // the grey background
    EXPECT_EQ(normal.pixelColor(3, 16).alpha(), 0);
    EXPECT_EQ(normal.pixelColor(16, 16), QColor(Qt::black)); // the square
    EXPECT_NE(greyed.pixelColor(16, 16), QColor(Qt::black));
    EXPECT_EQ(greyed.pixelColor(0, 32).alpha(), 0);
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8("Стоп"));
}

TEST(TextControls, CaptionsAreWindows1251AndReadableByScreenReaders) {
    Window w;
    auto* label = new TLabel(&w.form);
    // The literal is split after \xB9 because a hex escape takes all the hex digits that follow
    // and would swallow the 1.
    const std::string status = "\xD5\xEE\xE4 \xB9"
                               "1 : \xE1\xE5\xEB\xFB\xE5."; // Ход №1 : белые.
    const QString shown = QString::fromUtf8("Ход №1 : белые.");
    w.panel->SetCaption(status);
    label->SetCaption(status);
    w.open->SetCaption(status);
    EXPECT_EQ(w.panel->Caption(), status);
    EXPECT_EQ(label->Caption(), status);
    EXPECT_EQ(w.open->Caption(), status);
    for (TControl* c : std::initializer_list<TControl*>{w.panel, label, w.open}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(WidgetOf(*c));
        // Stops the test before a null interface is used on the next line.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), shown);
    }
    EXPECT_EQ(WidgetOf(*w.panel)->focusPolicy(), Qt::NoFocus);
}

TEST(TImage, ShowsItsPictureOneToOneAtTheTopLeftAlsoAtDoubleDensity) {
    Window w;
    w.image->SetBounds(0, 0, 20, 10);
    TBitmap& picture = w.image->Picture();
    picture.SetSize(12, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) picture.SetPixel(x, y, 0xFF000000u | (x * 20) << 16 | y * 30);
    // Where the picture of 12 x 8 does not reach, the 20 x 10 control must show the form's
    // background.
    const QColor face = WidgetOf(w.form)->palette().color(QPalette::Window);
    for (int dpr : {1, 2}) {
        // The image has dpr times as many pixels per side, and with its pixel ratio set the widget
        // still draws in units of 20 x 10.
        QImage shot(20 * dpr, 10 * dpr, QImage::Format_RGB32);
        shot.setDevicePixelRatio(dpr);
        // The picture's red goes up to 220 only, so a picture pixel left unpainted cannot pass for
        // a right one.
        shot.fill(Qt::red);
        WidgetOf(*w.image)->render(&shot);
        for (int y = 0; y < 10 * dpr; ++y)
            for (int x = 0; x < 20 * dpr; ++x) {
                // Each picture pixel covers a block of dpr x dpr. At dpr 2, x = 23 still belongs
                // to the last column, 11, and x = 24 is already background.
                const int px = x / dpr, py = y / dpr;
                const QColor want =
                    px < 12 && py < 8 ? QColor(ImageOf(picture).pixel(px, py)) : face;
                ASSERT_EQ(shot.pixelColor(x, y), want) << "dpr " << dpr << " at " << x << "," << y;
            }
    }
}
