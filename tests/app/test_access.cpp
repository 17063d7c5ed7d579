/*
 * Tests the texts a screen reader gets from the window. The first test replays records through the
 * form and compares the board picture's description with the expected pieces and last move. The
 * second looks for key names in the picture buttons' descriptions.
 */
#include "FormFixture.h"

namespace {

std::string Description() { return testdriver::TheDriver().AccessibleDescription(*Form1->Image1); }

// Pawns are bare squares after the pieces; before the first move there is no last-move sentence.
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
    // Half-moves 4 to 9, from Кg8-f6 to 0-0x, which also puts the rook on e1.
    for (int i = 0; i < 6; ++i) Form1->SpeedButton5Click(Form1); // white castles: king on h1
    EXPECT_EQ(Description(),
              Cp("Белые: Крh1, Фd1, Лa1, Лe1, Сc1, Сe2, Кb1, Кf3, a2, b2, c2, d2, d5, f2, g2, h2. "
                 "Черные: Крe8, Фd8, Лa8, Лh8, Сc8, Сe7, Кb8, Кf6, a7, b7, c7, e6, f7, g7, h7. "
                 "Последний ход: 0-0x"));
    // Needed before the clicks: the eleventh half-move, Сd1-c6, brings up a box, though loading
    // the record showed none.
    BoxAnswerer boxes;
    for (int i = 0; i < 2; ++i) Form1->SpeedButton5Click(Form1); // no bishop on d1: restart
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(Description(), kStart);

    // A side that has lost every piece (the program knows no rule against it).
    std::string record;
    // The queen takes 15 of the 16 black pieces, going back to d1 each time, while Black only
    // moves the h-pawn to h6 and back. It stands on h7 again for the last capture: 15 * 4 + 1 = 61
    // half-moves.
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

TEST_F(FormTest, PictureButtonsNameTheirKeys) {
    Start();
    // Only a part of the text is looked for, so the hint's other words are free to change.
    EXPECT_NE(testdriver::TheDriver()
                  .AccessibleDescription(*Form1->SpeedButton5)
                  .find(Cp("стрелка вправо")),
              std::string::npos);
    EXPECT_NE(testdriver::TheDriver().AccessibleDescription(*Form1->SpeedButton2).find("Ctrl+P"),
              std::string::npos);
    EXPECT_NE(testdriver::TheDriver().AccessibleDescription(*Form1->SpeedButton4).find("Home"),
              std::string::npos);
}
