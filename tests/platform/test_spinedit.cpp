/*
 * Tests a number field with bounds: how keys and arrow buttons step it, how typed text is read,
 * and when it is corrected. Each case drives the real widget in a shown window through key, mouse
 * or focus events and then reads Text and Value back. Text and Value may lie outside the bounds
 * while the user is typing; only stepping or leaving the field brings them back inside.
 */
#include "QtPlatform.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>

using namespace platform;

namespace {

// The speed field of the window, with a button to move the focus to.
struct SpinWindow {
    TForm form;
    TSpinEdit* spin = new TSpinEdit(&form);
    TBitBtn* other = new TBitBtn(&form);

    SpinWindow() {
        form.SetClientSize(300, 100);
        spin->SetBounds(10, 10, 89, 22);
        other->SetBounds(10, 50, 75, 25);
        spin->SetTabOrder(0);
        other->SetTabOrder(1);
        spin->SetMinValue(1);
        spin->SetMaxValue(1000);
        spin->SetValue(50);
        form.Show();
        QApplication::processEvents();
    }
    QWidget* Field() const { return WidgetOf(*spin); }
    // Select-all and Backspace first remove the 50 set at the start, so an empty `keys` leaves an
    // empty field.
    void Type(const QString& keys) {
        Field()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Field(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Field(), Qt::Key_Backspace);
        QTest::keyClicks(Field(), keys);
    }
    // Tab moves on to the button, the next in tab order. The focus must be in the field already,
    // as it is after Type.
    void Leave() { QTest::keyClick(Field(), Qt::Key_Tab); }
    // The place of an arrow depends on the style, so it is asked for the rectangle instead of
    // using fixed coordinates. The options have to describe the field as it is drawn, or the click
    // lands beside the arrow.
    void ClickArrow(QStyle::SubControl which) {
        QStyleOptionSpinBox opt;
        opt.initFrom(Field());
        opt.subControls = QStyle::SC_All;
        opt.buttonSymbols = QAbstractSpinBox::UpDownArrows;
        opt.frame = true;
        const QRect r = Field()->style()->subControlRect(QStyle::CC_SpinBox, &opt, which, Field());
        QTest::mouseClick(Field(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

TEST(TSpinEdit, StepsByOneAndStopsAtTheBounds) {
    enum Input { Up, Down, PageUp, PageDown, CtrlUp, ArrowUp, ArrowDown };
    // A step starts from the number read and is then bounded: "2000" ends at 1000 even on Down, as
    // 1999 is still too large. "abc" counts as the minimum 1, so Up gives 2. The page keys do
    // nothing, and Ctrl does not enlarge the step.
    const struct {
        const char* start;
        Input input;
        int times;
        int value;
    } cases[] = {
        {"999", Up, 3, 1000},    {"2", Down, 3, 1},     {"50", PageUp, 2, 50},
        {"50", PageDown, 2, 50}, {"50", CtrlUp, 1, 51}, {"999", ArrowUp, 2, 1000},
        {"2", ArrowDown, 2, 1},  {"2000", Up, 1, 1000}, {"2000", Down, 1, 1000},
        {"abc", Up, 1, 2},
    };
    for (const auto& c : cases) {
        SpinWindow w;
        // Set directly, because the keyboard filter would refuse the letters of "abc".
        w.spin->SetText(c.start);
        w.Field()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < c.times; ++i) {
            switch (c.input) {
            case Up: QTest::keyClick(w.Field(), Qt::Key_Up); break;
            case Down: QTest::keyClick(w.Field(), Qt::Key_Down); break;
            case PageUp: QTest::keyClick(w.Field(), Qt::Key_PageUp); break;
            case PageDown: QTest::keyClick(w.Field(), Qt::Key_PageDown); break;
            case CtrlUp: QTest::keyClick(w.Field(), Qt::Key_Up, Qt::ControlModifier); break;
            case ArrowUp: w.ClickArrow(QStyle::SC_SpinBoxUp); break;
            case ArrowDown: w.ClickArrow(QStyle::SC_SpinBoxDown); break;
            }
        }
        EXPECT_EQ(w.spin->Value(), c.value) << c.start << " input " << c.input;
    }
}

TEST(TSpinEdit, TypedTextIsReadUncorrectedAndBoundedWhenTheFocusLeaves) {
    const QString point = QLocale().decimalPoint();
    // The first pair is read while the field has the focus, the second after it has left. "0"
    // reads as 0 and then becomes 1, while "+7" is within the bounds and keeps its spelling. The
    // lowest integer is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
    const struct {
        QString keys;
        std::string shown;
        int value;
        std::string shownAfter;
        int valueAfter;
    } cases[] = {
        {"2000", "2000", 2000, "1000", 1000},
        {"0", "0", 0, "1", 1},
        {"-5", "-5", -5, "1", 1},
        {"", "", 1, "", 1},
        {"1" + point + "5", ("1" + point + "5").toStdString(), 1, ("1" + point + "5").toStdString(),
         1},
        {"+7", "+7", 7, "+7", 7},
        {"+-", "+-", 1, "+-", 1},
        {"7a b!", "7", 7, "7", 7}, // letters and blanks are refused
        // Beyond 32 bits: the nearest 32-bit integer, then the nearer bound.
        {"99999999999", "99999999999", 2147483647, "1000", 1000},
        {"2147483648", "2147483648", 2147483647, "1000", 1000},
        {"2147483647", "2147483647", 2147483647, "1000", 1000},
        {"-2147483649", "-2147483649", -2147483647 - 1, "1", 1},
        {"-99999999999999999999999", "-99999999999999999999999", -2147483647 - 1, "1", 1},
    };
    for (const auto& c : cases) {
        SpinWindow w;
        w.Type(c.keys);
        EXPECT_EQ(w.spin->Text(), c.shown) << c.keys.toStdString();
        EXPECT_EQ(w.spin->Value(), c.value) << c.keys.toStdString();
        w.Leave();
        EXPECT_TRUE(w.other->Focused());
        EXPECT_EQ(w.spin->Text(), c.shownAfter) << c.keys.toStdString();
        EXPECT_EQ(w.spin->Value(), c.valueAfter) << c.keys.toStdString();
    }
}

TEST(TSpinEdit, SwitchingWindowsIsNoLeavingOfTheField) {
    SpinWindow w;
    w.Type("2000");
    for (auto reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The event is sent by hand and the real focus stays where it is, so one field can go
        // through all three reasons.
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(w.Field(), &out);
        EXPECT_EQ(w.spin->Text(), "2000") << reason;
    }
    // The same text is corrected once the reason is a real change of focus, which shows that the
    // two events before were passed over on purpose.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w.Field(), &out);
    EXPECT_EQ(w.spin->Text(), "1000");
}

TEST(TSpinEdit, ScreenReadersReadItsText) {
    SpinWindow w;
    w.Type("123");
    // Qt keeps and deletes this interface itself, so the test must not.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.Field());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Value), "123");
}
