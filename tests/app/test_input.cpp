// The window's own controls as a user works them: the speed field, the tab order, Return
// on a button, and where the window is kept on the screen.
#include "FormFixture.h"
#include "Move.h"

namespace {

testdriver::Driver& D() { return testdriver::TheDriver(); }

constexpr WORD kBackspace = 0x08;

// The speed field emptied and keys typed into it, as a user does.
void TypeIntoSpeedField(const char* keys) {
    ASSERT_TRUE(D().Focus(*Form1->SpinEdit1));
    D().Select(0, -1);
    D().PressKey(kBackspace);
    D().Type(keys);
}

} // namespace

// Digits and signs are taken, other characters refused as typed; the value read is the
// integer written, uncorrected; leaving the field (Tab) brings it within 1..1000.
TEST_F(FormTest, TheSpeedFieldTakesTypedNumbersAndBoundsThemWhenLeft) {
    Start();
    const struct {
        const char* keys; // UTF-8
        std::string shown;
        int value;
        std::string shownAfter;
        int valueAfter;
    } cases[] = {
        {"2000", "2000", 2000, "1000", 1000},
        {"0", "0", 0, "1", 1},
        {"-5", "-5", -5, "1", 1},
        {"", "", 1, "", 1}, // empty: the minimum, left as it is
        {"+7", "+7", 7, "+7", 7},
        {"+-", "+-", 1, "+-", 1},
        {"7a b!", "7", 7, "7", 7},
        {"1Ж2ё3", "123", 123, "123", 123}, // Cyrillic letters too
        // Beyond 32 bits: the nearest 32-bit integer, then the nearer bound.
        {"99999999999", "99999999999", 2147483647, "1000", 1000},
        {"-99999999999", "-99999999999", -2147483647 - 1, "1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TypeIntoSpeedField(Cp(c.keys).c_str());
        EXPECT_EQ(Form1->SpinEdit1->Text(), c.shown);
        EXPECT_EQ(Form1->SpinEdit1->Value(), c.value);
        D().PressKey(testdriver::kTab);
        EXPECT_TRUE(Form1->BitBtn1->Focused());
        EXPECT_EQ(Form1->SpinEdit1->Text(), c.shownAfter);
        EXPECT_EQ(Form1->SpinEdit1->Value(), c.valueAfter);
    }
    EXPECT_EQ(Game.MoveNo, 1); // nothing of it reached the replay
}

// The arrow buttons and the arrow keys step by one from the number written and stop at 1
// and 1000; from a number beyond them either way lands on the nearer one. A picture button
// takes no focus, so clicking one corrects nothing.
TEST_F(FormTest, TheSpeedFieldStepsByOneWithinItsLimits) {
    Start();
    enum Input { UpKey, DownKey, UpArrow, DownArrow };
    const struct {
        const char* start;
        Input input;
        int times;
        int value;
    } cases[] = {
        {"999", UpKey, 3, 1000},  {"2", DownKey, 3, 1},       {"999", UpArrow, 2, 1000},
        {"2", DownArrow, 2, 1},   {"2000", DownKey, 1, 1000}, {"2000", DownArrow, 1, 1000},
        {"abc", UpArrow, 1, 2},   {"-3", UpKey, 1, 1},        {"50", UpArrow, 1, 51},
        {"2000", UpKey, 1, 1000}, {"0", DownArrow, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " input " + std::to_string(c.input));
        ASSERT_TRUE(D().Focus(*Form1->SpinEdit1));
        Form1->SpinEdit1->SetText(c.start);
        for (int i = 0; i < c.times; ++i) {
            switch (c.input) {
            case UpKey: D().PressKey(VK_UP); break;
            case DownKey: D().PressKey(VK_DOWN); break;
            case UpArrow: D().ClickArrow(*Form1->SpinEdit1, true); break;
            case DownArrow: D().ClickArrow(*Form1->SpinEdit1, false); break;
            }
        }
        EXPECT_EQ(Form1->SpinEdit1->Value(), c.value);
    }
    TypeIntoSpeedField("2000");
    ASSERT_TRUE(Open(Record("a.txt", "e2-e4; e7-e5\r\n")).empty());
    ASSERT_TRUE(D().Focus(*Form1->SpinEdit1));
    D().Click(*Form1->SpeedButton5);
    EXPECT_EQ(chess::HalfMoveIndex(Game), 1);
    EXPECT_TRUE(Form1->SpinEdit1->Focused());
    EXPECT_EQ(Form1->SpinEdit1->Text(), "2000");
}

// Tab and Shift+Tab go round the grid, "Открыть", "Выход" and the speed field, skipping
// what is disabled and the status panel; Return presses the focused button only.
TEST_F(FormTest, TabFollowsTheOrderAndReturnPressesTheFocusedButton) {
    Start();
    ASSERT_TRUE(D().Activate(*Form1));
    auto focused = []() -> std::string {
        const std::pair<const char*, TControl*> controls[] = {
            {"grid", Form1->StringGrid1}, {"open", Form1->BitBtn1}, {"exit", Form1->BitBtn2},
            {"spin", Form1->SpinEdit1},   {"panel", Form1->Panel1}, {"step", Form1->SpeedButton5}};
        for (auto [name, control] : controls)
            if (control->Focused()) return name;
        return "none";
    };
    EXPECT_EQ(focused(), "open"); // the first enabled tab stop: the grid is disabled
    std::vector<std::string> seen;
    auto press = [&](int times, TShiftState shift) {
        for (int i = 0; i < times; ++i) {
            D().PressKey(testdriver::kTab, shift);
            seen.push_back(focused());
        }
    };
    press(4, 0);
    press(2, ssShift);
    EXPECT_EQ(seen, std::vector<std::string>({"exit", "spin", "open", "exit", "open", "spin"}));
    Form1->StringGrid1->SetEnabled(true);
    seen.clear();
    press(2, 0);
    press(1, ssShift);
    EXPECT_EQ(seen, std::vector<std::string>({"grid", "open", "grid"}));
    Form1->StringGrid1->SetEnabled(false);

    int exits = 0;
    Form1->BitBtn2->OnClick = [&](TObject*) { ++exits; };
    const auto answered = D().AnswerFileDialog(""); // cancelled
    ASSERT_TRUE(D().Focus(*Form1->SpinEdit1));
    D().PressKey(testdriver::kReturn); // no button has the focus: nothing
    EXPECT_FALSE(*answered);
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(D().Focus(*Form1->BitBtn1));
    D().PressKey(testdriver::kReturn);
    EXPECT_TRUE(*answered); // "Открыть" opened the dialog
    EXPECT_EQ(exits, 0);
    ASSERT_TRUE(D().Activate(*Form1));
    ASSERT_TRUE(D().Focus(*Form1->BitBtn2));
    D().PressKey(testdriver::kReturn);
    EXPECT_EQ(exits, 1);
}

// The focus comes back to the control that had it when a box the window opened closes, so
// that keys and Return go on working there.
TEST_F(FormTest, TheFocusStaysWhereItWasAcrossABox) {
    Start();
    ASSERT_TRUE(Open(Record("g.txt", "e2-e4; e7-e5\r\nСg1-f3; Кb8-c6\r\n")).empty());
    ASSERT_TRUE(D().Focus(*Form1->BitBtn2));
    {
        BoxAnswerer boxes;
        D().PressKey(testdriver::kF1); // the keys' box, owned by the window
        ASSERT_EQ(boxes.Seen.size(), 1u);
    }
    ASSERT_TRUE(D().Activate(*Form1)); // as a desktop does when a box has closed
    EXPECT_TRUE(Form1->BitBtn2->Focused());
    ASSERT_TRUE(D().Focus(*Form1->BitBtn1));
    {
        BoxAnswerer boxes;
        for (int i = 0; i < 3; ++i) D().PressKey(VK_RIGHT); // the wrong piece's box, unowned
        ASSERT_EQ(boxes.Seen.size(), 1u);
    }
    ASSERT_TRUE(D().Activate(*Form1));
    EXPECT_TRUE(Form1->BitBtn1->Focused());
    D().PressKey(VK_RIGHT);
    EXPECT_EQ(chess::HalfMoveIndex(Game), 1); // the keys still reach the replay
}

// Where the window is kept: on the usable area of its screen, moved just enough, with its
// top-left corner shown when it is too large.
TEST_F(FormTest, TheWindowIsKeptOnTheWorkAreaOfItsScreen) {
    Start();
    const TRect area = D().WorkArea(*Form1);
    const TRect frame = D().Frame(*Form1);
    const int w = frame.Width(), h = frame.Height();
    ASSERT_GT(area.Width(), w + 100);
    ASSERT_GT(area.Height(), h + 100);
    const struct {
        int left, top, shownLeft, shownTop;
    } cases[] = {
        {area.Left + 10, area.Top + 20, area.Left + 10, area.Top + 20}, // fits: kept
        {area.Right - w + 50, area.Top + 5, area.Right - w, area.Top + 5},
        {area.Left - 30, area.Bottom - h + 40, area.Left, area.Bottom - h},
        {area.Right + 500, area.Bottom + 500, area.Right - w, area.Bottom - h}, // off the screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        Form1->SetBounds(c.left, c.top, 655, 457);
        ASSERT_EQ(D().Frame(*Form1).Width(), w);
        Form1->FitOnScreen();
        D().Pump(10);
        const TRect shown = D().Frame(*Form1);
        EXPECT_EQ(shown.Left, c.shownLeft);
        EXPECT_EQ(shown.Top, c.shownTop);
    }
    // Larger than the area: its top-left corner.
    Form1->SetBounds(area.Left + 50, area.Top + 50, area.Width() + 200, area.Height() + 100);
    Form1->FitOnScreen();
    D().Pump(10);
    EXPECT_EQ(D().Frame(*Form1).Left, area.Left);
    EXPECT_EQ(D().Frame(*Form1).Top, area.Top);
}
