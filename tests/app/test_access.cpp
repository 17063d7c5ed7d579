#include "FormFixture.h"

#include <QAccessible>
#include <QTest>
#include <functional>

namespace {

std::string Description() { return testdriver::TheDriver().AccessibleDescription(*Form1->Image1); }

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

const std::string kStart =
    Cp("Белые: Крe1, Фd1, Лa1, Лh1, Сc1, Сf1, Кb1, Кg1, a2, b2, c2, d2, e2, f2, g2, h2. "
       "Черные: Крe8, Фd8, Лa8, Лh8, Сc8, Сf8, Кb8, Кg8, a7, b7, c7, d7, e7, f7, g7, h7.");

} // namespace

TEST_F(FormTest, TheBoardInWords) {
    Start();
    EXPECT_EQ(testdriver::TheDriver().AccessibleName(*Form1->Image1), Cp("Доска"));
    EXPECT_EQ(Description(), kStart);
    ASSERT_TRUE(Open(Record("g.txt", "e2-e4; d7-d5\r\ne4-d5; Кg8-f6\r\nКg1-f3; e7-e6\r\n"
                                     "Сf1-e2; Сf8-e7\r\n0-0x; Сc8-d7\r\nСd1-c6;\r\n"))
                    .empty());
    for (int i = 0; i < 3; ++i) Form1->SpeedButton5Click(Form1); // e4-d5 takes the pawn
    EXPECT_EQ(Description(),
              Cp("Белые: Крe1, Фd1, Лa1, Лh1, Сc1, Сf1, Кb1, Кg1, a2, b2, c2, d2, d5, f2, g2, h2. "
                 "Черные: Крe8, Фd8, Лa8, Лh8, Сc8, Сf8, Кb8, Кg8, a7, b7, c7, e7, f7, g7, h7. "
                 "Последний ход: e4-d5"));
    for (int i = 0; i < 6; ++i) Form1->SpeedButton5Click(Form1); // white castles: king on h1
    EXPECT_EQ(Description(),
              Cp("Белые: Крh1, Фd1, Лa1, Лe1, Сc1, Сe2, Кb1, Кf3, a2, b2, c2, d2, d5, f2, g2, h2. "
                 "Черные: Крe8, Фd8, Лa8, Лh8, Сc8, Сe7, Кb8, Кf6, a7, b7, c7, e6, f7, g7, h7. "
                 "Последний ход: 0-0x"));
    BoxAnswerer boxes;
    for (int i = 0; i < 2; ++i) Form1->SpeedButton5Click(Form1); // no bishop on d1: restart
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(Description(), kStart);

    // A side that has lost every piece (the program knows no rule against it).
    std::string record;
    for (const char* square :
         {"a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8", "a7", "b7", "c7", "d7", "e7", "f7", "g7"})
        record += std::string("Фd1-") + square + "; h7-h6\r\nФ" + square + "-d1; h6-h7\r\n";
    record += "Фd1-h7;\r\n";
    ASSERT_TRUE(Open(Record("all.txt", record.c_str())).empty());
    ASSERT_TRUE(testdriver::TheDriver().Focus(*Form1->BitBtn1));
    testdriver::TheDriver().PressKey(VK_END);
    EXPECT_EQ(Description(),
              Cp("Белые: Крe1, Фh7, Лa1, Лh1, Сc1, Сf1, Кb1, Кg1, a2, b2, c2, d2, e2, "
                 "f2, g2, h2. Черные: нет. Последний ход: Фd1-h7"));
}

// Whether the notification reaches a screen reader over AT-SPI is shown in a test of its own.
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

TEST_F(FormTest, PictureButtonsNameTheirKeysAndTheFocusFrameShows) {
    Start();
    EXPECT_NE(testdriver::TheDriver()
                  .AccessibleDescription(*Form1->SpeedButton5)
                  .find(Cp("стрелка вправо")),
              std::string::npos);
    EXPECT_NE(testdriver::TheDriver().AccessibleDescription(*Form1->SpeedButton2).find("Ctrl+P"),
              std::string::npos);
    EXPECT_NE(testdriver::TheDriver().AccessibleDescription(*Form1->SpeedButton4).find("Home"),
              std::string::npos);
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
