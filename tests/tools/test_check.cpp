#include "Check.h"
#include "Cp1251.h"
#include "Move.h"
#include "Paths.h"
#include "Record.h"
#include "Sys.h"
#include "TestFolder.h"
#include "Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;
using checkrecord::Verdict;

namespace {

struct Result {
    Verdict v;
    std::vector<std::string> diagnostics; // every line but the summary
    std::string summary;
};

std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Checks a record given in UTF-8, stored as Windows-1251 like real records.
Result Check(std::string_view utf8) {
    std::ostringstream out;
    Result r;
    r.v = checkrecord::CheckBytes("t.txt", cp1251::FromUtf8(utf8), out);
    r.diagnostics = SplitLines(out.str());
    if (!r.diagnostics.empty()) {
        r.summary = r.diagnostics.back();
        r.diagnostics.pop_back();
    }
    return r;
}

class TempDir : public TestFolder {
public:
    TempDir() : TestFolder("check_tests") {}
    std::string Write(const std::string& name, std::string_view utf8) const {
        const fs::path p = Path() / PathOf(name);
        std::ofstream(p, std::ios::binary) << cp1251::FromUtf8(utf8);
        return Utf8Of(p);
    }
    std::string Missing() const { return *this / "missing.txt"; }
};

const char* const kClean = "e2-e4; e7-e5\nКg1-f3; Кb8-c6\n";
const char* const kBroken = "e2-e4;e7-e5\n";

} // namespace

TEST(Check, TextsThatDoNotDecodeAndLineFaults) {
    struct Case {
        const char* record;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"e2e4; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"e2e4\" не читается: нет дефиса",
          "t.txt: примечание: в краткой нотации запись читается: все ее 2 полуходов — ходы по "
          "правилам шахмат. В длинной нотации, как ее читает программа (chessreplay-check "
          "--convert ФАЙЛ -o ЗАПИСЬ.txt), она начинается так:",
          "    e2-e4; e7-e5"}},
        {"e2-e4; -e5", {"t.txt:1:8: ошибка: ход черных \"-e5\" не читается: дефис стоит первым"}},
        {"e2-e; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"e2-e\" не читается: после дефиса меньше двух символов"}},
        {"e2-e4; 7-e5",
         {"t.txt:1:8: ошибка: ход черных \"7-e5\" не читается: нет вертикали начального поля "
          "(дефис на второй позиции)"}},
        {"e2-e4;e7-e5",
         {"t.txt:1:8: ошибка: ход черных \"7-e5\" не читается: пропущен пробел после точки с "
          "запятой: ход черных "
          "потерял первый символ \"e\""}},
        {"e2-e4;Кb8-x6",
         {"t.txt:1:8: ошибка: ход черных \"b8-x6\" не читается: пропущен пробел после точки с "
          "запятой: ход черных "
          "потерял первый символ \"К\"; неверная вертикаль конечного поля \"x\" (нужна буква "
          "a–h)"}},
        {"i2-e4; e7-z5",
         {"t.txt:1:1: ошибка: ход белых \"i2-e4\" не читается: неверная вертикаль начального поля "
          "\"i\" (нужна буква a–h)",
          "t.txt:1:8: ошибка: ход черных \"e7-z5\" не читается: неверная вертикаль конечного поля "
          "\"z\" (нужна буква a–h)"}},
        {"e0-e9; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"e0-e9\" не читается: неверная горизонталь начального "
          "поля \"0\" (нужна цифра "
          "1–8); неверная горизонталь конечного поля \"9\" (нужна цифра 1–8)"}},
        {"O-O; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"O-O\" не читается: рокировка записана буквой \"O\" "
          "вместо цифры 0"}},
        {"О-О-О; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"О-О-О\" не читается: рокировка записана буквой \"О\" "
          "вместо цифры 0"}},
        {"o-o; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"o-o\" не читается: рокировка записана буквой \"o\" "
          "вместо цифры 0"}},
        {"e2-e4; о-о-о",
         {"t.txt:1:8: ошибка: ход черных \"о-о-о\" не читается: рокировка записана буквой \"о\" "
          "вместо цифры 0"}},
        {"0-0#; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"0-0#\" не читается: недопустимый знак \"#\" после "
          "рокировки (допустимы +, x, "
          "X, х, Х, *)",
          "t.txt:1:1: примечание: знак \"#\" программа не знает: мат отмечается буквой \"x\", "
          "пишите \"0-0x\""}},
        {"0-0 ; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"0-0 \" не читается: пробел после рокировки"}},
        {"0-0-0+!; e7-e5",
         {"t.txt:1:1: ошибка: ход белых \"0-0-0+!\" не читается: лишние символы \"+!\" после "
          "рокировки"}},
        {"e2-e4;  0-0",
         {"t.txt:1:8: ошибка: ход черных \" 0-0\" не читается: пробел перед рокировкой"}},
        {"e2-e4 e7-e5", {"t.txt:1:1: ошибка: нет точки с запятой в строке \"e2-e4 e7-e5\""}},
        // A long line is quoted up to 80 characters, with its length.
        {"аааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааа",
         {"t.txt:1:1: ошибка: нет точки с запятой в строке "
          "\"аааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааа\""}},
        {"ааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааб",
         {"t.txt:1:1: ошибка: нет точки с запятой в строке "
          "\"аааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааааа…\" "
          "(символов: 81)"}},
        {"e2-e4; e7-e5\n\nd2-d4; d7-d5",
         {"t.txt:2:1: ошибка: пустая строка (нет точки с запятой)"}},
        {"e2-e4; e7-e5\n\n\n", {}}, // empty lines at the end are no rows
        {"Крe1-e2!!!!!!; Крe8-e7!!!!!",
         {"t.txt:1:1: ошибка: ход белых \"Крe1-e2!!!!!!\" длиннее 12 символов: в нем 13",
          "t.txt:1:16: ошибка: ход черных \"Крe8-e7!!!!!\" длиннее 11 символов: в нем 12"}},
        {"Крe1-e2!!!!!; Крe8-e7!!!!", {}}, // exactly 12 and 11 characters
        {"e2-e4;  e7-e5",
         {"t.txt:1:8: предупреждение: ход черных \" e7-e5\" начинается с пробела (после точки с "
          "запятой два пробела)"}},
        {"", {"t.txt: предупреждение: файл пуст; программа оставит в таблице прежние строки"}},
        {"E2-E4+!; e7-e5 \nКg1-f3х; Кb8-c6x", {}}, // marks, capitals, a blank as the mark
        // The bytes the program drops while it splits lines, where they change what it reads.
        {"e2-e4; e7-e5\rd2-d4; d7-d5\r",
         {"t.txt:1:13: примечание: одиночный CR без LF программа пропускает, и строка "
          "продолжается (строки кончаются на LF или CR LF)",
          "t.txt:1:8: ошибка: ход черных \"e7-e5d2-d4; d7-d5\" длиннее 11 символов: в нем 17"}},
        {"e2-e4;\r e7-e5\r\nd2-d4;\r d7-d5\n",
         {"t.txt:1:7: примечание: одиночный CR без LF программа пропускает, и строка "
          "продолжается (строки кончаются на LF или CR LF); таких CR в файле: 2"}},
        {"e2-e4; e7-e5\x1a d2\nd2-d4; d7-d5\x1a!\n",
         {"t.txt:1:13: примечание: байт 26 (Ctrl+Z) внутри строки: остаток строки программа не "
          "читает; таких строк в файле: 2"}},
        {"e2-e4; e7-e5\n\n\x1a"
         "d2-d4; d7-d5\n",
         {"t.txt:3:1: примечание: байт 26 (Ctrl+Z) в начале строки программа считает концом "
          "файла: дальше она не читает (непрочитанных байт: 13)"}},
        {"\x1a"
         "e2-e4; e7-e5\n",
         {"t.txt: предупреждение: файл пуст; программа оставит в таблице прежние строки",
          "t.txt:1:1: примечание: байт 26 (Ctrl+Z) в начале строки программа считает концом "
          "файла: дальше она не читает (непрочитанных байт: 13)"}},
        {"e2-e4; e7-e5\r\n\x1a\x1a\r\n \n", {}}, // the old end mark closing a file
    };
    for (const Case& c : cases) {
        const Result r = Check(c.record);
        EXPECT_EQ(r.diagnostics, c.expected) << c.record;
    }
}

TEST(Check, WrongPieceAndItsCause) {
    struct Case {
        const char* record;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // The castling's reading as in chess fails earlier, at the rook's move from e1.
        {"e2-e4; e7-e5\nКg1-f3; Кb8-c6\nСf1-c4; Сf8-c5\n0-0; Кg8-f6\nЛe1-e2; d7-d6\nКрg1-h1;",
         {"t.txt:6:1: ошибка: неверно указана фигура: ход белых \"Крg1-h1\" — на g1 ожидается "
          "король, а там пусто",
          "t.txt:4:1: примечание: после рокировки белых \"0-0\" в строке 4 король стоит на h1, а "
          "не на g1: рокировка прочитана как обмен местами короля и ладьи: как в шахматах она не "
          "проводит воспроизведение дальше этого хода"}},
        {"e2-e4; e7-e5\nКg1-f3; Кb8-c6\nСf1-c4; Сf8-c5\n0-0; Кg8-f6\nКрe1-e2;",
         {"t.txt:5:1: ошибка: неверно указана фигура: ход белых \"Крe1-e2\" — на e1 ожидается "
          "король, а там белая ладья",
          "t.txt:4:1: примечание: ладья попала на e1 рокировкой белых \"0-0\" в строке 4: "
          "рокировка прочитана как обмен местами короля и ладьи: как в шахматах она не проводит "
          "воспроизведение дальше этого хода"}},
        {"a2-a4; h7-h5\na4-a5; h5-h4\na5-a6; h4-h3\na6-b7; h3-g2\nb7-a8; g2-h1\nКрa8-b8;",
         {"t.txt:6:1: ошибка: неверно указана фигура: ход белых \"Крa8-b8\" — на a8 ожидается "
          "король, а там белая пешка",
          "t.txt:5:1: примечание: пешка дошла до a8 ходом белых \"b7-a8\" в строке 5 и осталась "
          "пешкой: в короля пешка не превращается"}},
        {"h2-h4; e7-e5\nЛh1-h3; d7-d6\n0-0;",
         {"t.txt:3:1: ошибка: неверно указана фигура: ход белых \"0-0\" — для рокировки на e1 "
          "ожидается белый король и "
          "на h1 белая ладья, а там: e1 — белый король, h1 — пусто",
          "t.txt:2:1: примечание: поле h1 освободил ход белых \"Лh1-h3\" в строке 2"}},
        {"e2-e4; e7-e5\nКg1-f3; Кb8-c6\nСf1-c4;  Кg8-f6",
         {"t.txt:3:9: предупреждение: ход черных \" Кg8-f6\" начинается с пробела (после точки с "
          "запятой два "
          "пробела), поэтому читается как ход пешки",
          "t.txt:3:9: ошибка: неверно указана фигура: ход черных \" Кg8-f6\" — на g8 ожидается "
          "пешка, а там черный конь",
          "t.txt:3:9: примечание: ход начинается с пробела, поэтому прочитан как ход пешки"}},
        {"e2-e4; e7-e5\nКg1-f3;Кb8-c6",
         {"t.txt:2:9: ошибка: неверно указана фигура: ход черных \"b8-c6\" — на b8 ожидается "
          "пешка, а там черный конь",
          "t.txt:2:8: примечание: после точки с запятой нет пробела: первый символ хода черных "
          "\"К\" пропал"}},
        {"e2-e4; e7-e5\nКрe1-e2; Кb8-c6\n0-0;",
         {"t.txt:3:1: ошибка: неверно указана фигура: ход белых \"0-0\" — для рокировки на e1 "
          "ожидается белый король и на h1 белая ладья, а там: e1 — пусто, h1 — белая ладья",
          "t.txt:2:1: примечание: поле e1 освободил ход белых \"Крe1-e2\" в строке 2"}},
        // White's wrong piece says nothing of the byte after the semicolon, which black's loses.
        {"e2-e4; e7-e5\nСb1-c4;!d7-d6",
         {"t.txt:2:1: ошибка: неверно указана фигура: ход белых \"Сb1-c4\" — на b1 ожидается слон, "
          "а там белый конь"}},
        {"e2-e4; e7-e5\nКf3-e5; d7-d6",
         {"t.txt:2:1: ошибка: неверно указана фигура: ход белых \"Кf3-e5\" — на f3 ожидается конь, "
          "а там пусто"}},
        {"e2-e4; e7-e5\nСe4-d5; d7-d6",
         {"t.txt:2:1: ошибка: неверно указана фигура: ход белых \"Сe4-d5\" — на e4 ожидается слон, "
          "а там белая пешка",
          "t.txt:1:1: примечание: на e4 фигуру поставил ход белых \"e2-e4\" в строке 1"}},
    };
    for (const Case& c : cases) {
        const Result r = Check(c.record);
        EXPECT_EQ(r.diagnostics, c.expected) << c.record;
        EXPECT_TRUE(r.v.Loads) << c.record;
        EXPECT_FALSE(r.v.ReachesEnd) << c.record;
    }
}

// Notation from books and other programs: the slip named, with the record's own form.
TEST(Check, NotationSlipsAreNamed) {
    struct Case {
        const char* record;
        std::vector<std::string> expected;
        int errors, warnings;
    };
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5\nКg1-f3; Кb8-c6\nКf3:e5; Кc6xe5",
         {"t.txt:3:1: ошибка: ход белых \"Кf3:e5\" не читается: нет дефиса",
          "t.txt:3:1: примечание: взятие записано знаком \":\", а в записи взятие пишется дефисом, "
          "как обычный ход: \"Кf3-e5\"",
          "t.txt:3:9: ошибка: ход черных \"Кc6xe5\" не читается: нет дефиса",
          "t.txt:3:9: примечание: взятие записано знаком \"x\", а в записи взятие пишется дефисом, "
          "как обычный ход: \"Кc6-e5\"",
          "t.txt: примечание: в краткой нотации запись читается: все ее 6 полуходов — ходы по "
          "правилам шахмат. В длинной нотации, как ее читает программа (chessreplay-check "
          "--convert ФАЙЛ -o ЗАПИСЬ.txt), она начинается так:",
          "    e2-e4; e7-e5", "    Кg1-f3; Кb8-c6", "    Кf3-e5; Кc6-e5"},
         2,
         0},
        {"e2-e4; d7-d5\ne4xd5;",
         {"t.txt:2:1: ошибка: ход белых \"e4xd5\" не читается: нет дефиса",
          "t.txt:2:1: примечание: взятие записано знаком \"x\", а в записи взятие пишется дефисом, "
          "как обычный ход: \"e4-d5\"",
          "t.txt: примечание: в краткой нотации запись читается: все ее 3 полуходов — ходы по "
          "правилам шахмат. В длинной нотации, как ее читает программа (chessreplay-check "
          "--convert ФАЙЛ -o ЗАПИСЬ.txt), она начинается так:",
          "    e2-e4; d7-d5", "    e4-d5;"},
         1,
         0},
        {"Ng1-f3; Кg8-f6",
         {"t.txt:1:1: предупреждение: ход белых \"Ng1-f3\" программа читает как \"g1-f3\"",
          "t.txt:1:1: примечание: \"N\" — латинская буква: конь обозначается русской буквой "
          "\"К\", пишите \"Кg1-f3\"",
          "t.txt:1:1: ошибка: неверно указана фигура: ход белых \"Ng1-f3\" — на g1 ожидается "
          "пешка, а там белый конь"},
         1,
         1},
        {"e2-e4; e7-e5\nKpe1-e2; Крe8-e7",
         {"t.txt:2:1: предупреждение: ход белых \"Kpe1-e2\" программа читает как \"e1-e2\"",
          "t.txt:2:1: примечание: \"Kp\" — латинские буквы: король обозначается русскими буквами "
          "\"Кр\", пишите \"Крe1-e2\"",
          "t.txt:2:1: ошибка: неверно указана фигура: ход белых \"Kpe1-e2\" — на e1 ожидается "
          "пешка, а там белый король"},
         1,
         1},
        {"e2-e4; Bf8-c5", // Q, R and K alike
         {"t.txt:1:8: предупреждение: ход черных \"Bf8-c5\" программа читает как \"f8-c5\"",
          "t.txt:1:8: примечание: \"B\" — латинская буква: слон обозначается русской буквой "
          "\"С\", пишите \"Сf8-c5\"",
          "t.txt:1:8: ошибка: неверно указана фигура: ход черных \"Bf8-c5\" — на f8 ожидается "
          "пешка, а там черный слон"},
         1,
         1},
        {"e2-e4; e7-e5\nФd1-h5; Кb8-c6\nСf1-c4; Кg8-f6\nФh5-f7#;",
         {"t.txt:4:1: предупреждение: ход белых \"Фh5-f7#\" программа читает как \"Фh5-f7\"",
          "t.txt:4:1: примечание: знак \"#\" программа не знает: мат отмечается буквой \"x\", "
          "пишите \"Фh5-f7x\"",
          "t.txt:4:10: примечание: в последней строке только ход белых: воспроизведение "
          "заканчивается после него"},
         0,
         1},
        {"1. e2-e4; 1... e7-e5",
         {"t.txt:1:1: предупреждение: ход белых \"1. e2-e4\" программа читает как \"e2-e4\"",
          "t.txt:1:1: примечание: номер хода \"1.\" программа не читает: номер хода — это номер "
          "строки; пишите \"e2-e4\"",
          "t.txt:1:11: предупреждение: ход черных \"1... e7-e5\" программа читает как \"e7-e5\"",
          "t.txt:1:11: примечание: номер хода \"1...\" программа не читает: номер хода — это "
          "номер строки; пишите \"e7-e5\""},
         0,
         2},
        // A capture en passant is taken; its look-alike after another half-move is not.
        {"e2-e4; a7-a6\ne4-e5; d7-d5\ne5-d6; c7-d6", {}, 0, 0},
        {"e2-e4; d7-d5\ne4-e5; a7-a6\ne5-d6; c7-d6",
         {"t.txt:3:1: предупреждение: ход белых \"e5-d6\" похож на взятие на проходе, но пешка "
          "черных на d5 остается на доске: взять на проходе можно только сразу после ее хода на "
          "два поля"},
         0,
         1},
        {"a2-a4; h7-h5\na4-a5; h5-h4\na5-a6; h4-h3\na6-b7; h3-g2\nb7-a8Q; g2-h1",
         {"t.txt:5:1: предупреждение: ход белых \"b7-a8Q\" программа читает как \"b7-a8\"",
          "t.txt:5:1: примечание: латинскую букву фигуры \"Q\" после хода пешки программа не "
          "читает; фигуру, в которую превращается пешка, пишите русской буквой: \"b7-a8Ф\""},
         0,
         1},
        // Not slips: a pawn's plain diagonal capture, capital file letters, a step onto rank 8.
        {"e2-e4; d7-d5\ne4-d5; Фd8-d5\nB2-B4; Фd5-a2\nb4-b5; Фa2-a7\nb5-b6; Фa7-a8\nb6-c7; a8-b8",
         {"t.txt:6:8: ошибка: неверно указана фигура: ход черных \"a8-b8\" — на a8 ожидается "
          "пешка, а там черный ферзь",
          "t.txt:5:8: примечание: на a8 фигуру поставил ход черных \"Фa7-a8\" в строке 5"},
         1,
         0},
    };
    for (const Case& c : cases) {
        const Result r = Check(c.record);
        EXPECT_EQ(r.diagnostics, c.expected) << c.record;
        EXPECT_EQ(r.v.Errors, c.errors) << c.record;
        EXPECT_EQ(r.v.Warnings, c.warnings) << c.record;
    }
}

// Where a later half-move shows that a castling or a promotion went as in chess, the
// checker says so in a note instead of a wrong piece.
TEST(Check, ReadingsAsInChessAreNoted) {
    struct Case {
        const char* record;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5\nКg1-f3; Кb8-c6\nСf1-c4; Сf8-c5\n0-0; Кg8-f6\nКрg1-h1; d7-d6",
         {"t.txt:4:1: примечание: рокировка белых \"0-0\" в строке 4 прочитана как в шахматах "
          "(король на g1, ладья на f1): это показал ход 5 белых \"Крg1-h1\""}},
        {"d2-d4; d7-d5\nКb1-c3; Кb8-c6\nСc1-f4; Сc8-f5\ne2-e3; Фd8-d7\nСf1-d3; 0-0-0\nКg1-f3; "
         "Лd8-e8",
         {"t.txt:5:9: примечание: рокировка черных \"0-0-0\" в строке 5 прочитана как в "
          "шахматах (король на c8, ладья на d8): это показал ход 6 черных \"Лd8-e8\""}},
        {"a2-a4; h7-h5\na4-a5; h5-h4\na5-a6; h4-h3\na6-b7; h3-g2\nb7-a8Ф; g2-h1\nФa8-b8; "
         "Кh1-g3",
         {"t.txt:5:9: примечание: пешка, дошедшая до h1 ходом черных \"g2-h1\" в строке 5, "
          "прочитана как превращение в коня: это показал ход 6 черных \"Кh1-g3\""}},
    };
    for (const Case& c : cases) {
        const Result r = Check(c.record);
        EXPECT_EQ(r.diagnostics, c.expected) << c.record;
        EXPECT_TRUE(r.v.ReachesEnd) << c.record;
        EXPECT_EQ(r.v.ExitCode(), 0) << c.record;
    }
}

TEST(Check, WhereTheReplayEnds) {
    struct Case {
        const char* record;
        bool reachesEnd;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5\nКg1-f3; Кb8-c6", true, {}},
        {"e2-e4; e7-e5\nКg1-f3;",
         true,
         {"t.txt:2:9: примечание: в последней строке только ход белых: воспроизведение "
          "заканчивается после него"}},
        {"e2-e4; e7-e5\nКg1-f3;\n;",
         true,
         {"t.txt:2:9: примечание: после этого хода белых ходов больше нет: воспроизведение "
          "заканчивается после него"}},
        {"e2-e4; e7-e5\n; Кb8-c6\nКg1-f3;",
         false,
         {"t.txt:2:1: ошибка: ход белых пуст: воспроизведение останавливается здесь, ходы после "
          "него (до строки 3) не "
          "воспроизводятся"}},
        {"e2-e4;",
         true,
         {"t.txt:1:8: примечание: в последней строке только ход белых: воспроизведение "
          "заканчивается после него"}},
        {"e2-e4;\nd2-d4; d7-d5",
         false,
         {"t.txt:1:8: ошибка: ход черных пуст: воспроизведение останавливается здесь, ходы после "
          "него (до строки 2) не "
          "воспроизводятся"}},
    };
    for (const Case& c : cases) {
        const Result r = Check(c.record);
        EXPECT_EQ(r.diagnostics, c.expected) << c.record;
        EXPECT_EQ(r.v.ReachesEnd, c.reachesEnd) << c.record;
        EXPECT_EQ(r.v.ExitCode(), c.reachesEnd ? 0 : 1) << c.record;
    }
}

TEST(Check, SummaryLine) {
    struct Case {
        const char* record;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5\nКg1-f3;", "t.txt: строк 2, полуходов 3, загружается: да, воспроизводится "
                                  "до конца; ошибок: 0, предупреждений: 0"},
        {"e2-e4; e7-e5\nСe4-d5; d7-d6",
         "t.txt: строк 2, полуходов 4, загружается: да, воспроизводится до полухода 3 (строка 2, "
         "белые); ошибок: 1, "
         "предупреждений: 0"},
        {"e2-e4;e7-e5\ne2-e4;  e7-e5", "t.txt: строк 2, полуходов 4, загружается: нет, "
                                       "воспроизведение не проверялось; ошибок: 1, "
                                       "предупреждений: 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(c.record).summary, c.summary) << c.record;
}

TEST(Check, PositionWhereTheReplayStops) {
    struct Case {
        const char* record;
        const char* fen;
    };
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5\n0-0;", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQRBNK b - - 0 2"},
        {"a2-a4; h7-h5\na4-a5; h5-h4\na5-a6; h4-h3\na6-b7; h3-g2\nb7-a8; Кf8-g6",
         "Pnbqkbnr/p1ppppp1/8/8/8/8/1PPPPPpP/RNBQKBNR b - - 0 5"}, // stops at the wrong piece
        {"e2-e4;e7-e5", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        checkrecord::CheckBytes("t.txt", cp1251::FromUtf8(c.record), out, {.Position = true});
        const std::vector<std::string> lines = SplitLines(out.str());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), std::string("t.txt: позиция: ") + c.fen) << c.record;
    }
}

TEST(Check, ExitCodes) {
    TempDir dir;
    const std::string clean = dir.Write("clean.txt", kClean);
    const std::string broken = dir.Write("broken.txt", kBroken);
    const std::string empty = dir.Write("empty.txt", "");
    const std::string missing = dir.Missing();
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const std::vector<Case> cases = {
        {{clean}, 0},
        {{clean, empty}, 0},
        {{broken}, 1},
        {{clean, broken}, 1},
        {{missing}, 2},
        {{missing, broken}, 2},
        {{broken, missing}, 2},
        {{}, 2},
        {{"--help"}, 0},
        {{"--bogus", clean}, 2},
        {{"--", clean}, 0},
        // An unknown option after the files, or given twice; after "--" an option is a file.
        {{clean, "--bogus"}, 2},
        {{"--bogus", "--bogus", clean}, 2},
        {{"--position", "--position", clean}, 0},
        {{clean, "--", "--help"}, 2},
        {{clean, "--", "--position"}, 2},
        {{"--", "-"}, 2},
        {{clean, ""}, 2},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(checkrecord::Run(c.args, out, err), c.code) << ::testing::PrintToString(c.args);
    }
}

// The command line itself: what is printed where, and the exit code.
TEST(Check, Options) {
    TempDir dir;
    const std::string clean = dir.Write("clean.txt", kClean);
    const std::string hint = "Использование: chessreplay-check [--position] ФАЙЛ...\n"
                             "               chessreplay-check [--position] ФАЙЛ.pgn [--game N]\n"
                             "               chessreplay-check --convert ФАЙЛ [--game N] -o "
                             "ЗАПИСЬ.txt\n"
                             "Подробнее: chessreplay-check --help\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string outStart, err;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Использование: chessreplay-check", ""},
        {{"-h", "--bogus"}, 0, "Использование: chessreplay-check", ""},
        {{"--version"}, 0, "chessreplay-check " CHESSREPLAY_VERSION "\n", ""},
        {{clean, "--position"}, 0, clean + ": строк 2", ""},
        {{}, 2, "", "chessreplay-check: не указан файл записи\n" + hint},
        {{"--bogus", clean}, 2, "", "chessreplay-check: неизвестный параметр --bogus\n" + hint},
        {{"-x"}, 2, "", "chessreplay-check: неизвестный параметр -x\n" + hint},
        // After "--" an option is a file name.
        {{"--", "--help"}, 2, "", "--help: ошибка: не удается прочитать файл: File not found\n"},
        {{clean, "--game", "0"},
         2,
         "",
         "chessreplay-check: --game — номер партии от 1, а не \"0\"\n" + hint},
        {{clean, clean, "--game", "1"},
         2,
         "",
         "chessreplay-check: с --game проверяется один файл\n" + hint},
        {{clean, "--game", "1"},
         2,
         "",
         clean + ": ошибка: --game выбирает партию файла PGN, а это запись партии\n"},
        {{"--convert", clean},
         2,
         "",
         "chessreplay-check: не указан файл для записи (-o ЗАПИСЬ.txt)\n" + hint},
        {{clean, "-o", "x.txt"}, 2, "", "chessreplay-check: -o нужен только с --convert\n" + hint},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(checkrecord::Run(c.args, out, err), c.code) << what;
        EXPECT_EQ(out.str().substr(0, c.outStart.size()), c.outStart) << what;
        EXPECT_EQ(err.str(), c.err) << what;
    }
    std::ostringstream out, err;
    checkrecord::Run({clean, "--position"}, out, err);
    EXPECT_NE(out.str().find("позиция: "), std::string::npos);
}

// PGN files: every game, or one with --game, bad moves by game, line and column.
TEST(Check, PgnFiles) {
    TempDir dir;
    const std::string pgn = std::string(TEST_DATA_DIR) + "/pgn/games.pgn";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{pgn},
         1,
         {pgn + ":24:13: ошибка: партия 3: ход \"Ke3\": такого хода нет",
          pgn + ":29:1: ошибка: партия 4: партия начинается с заданной позиции (FEN), а не с "
                "начальной",
          pgn + ": партий 4, читаются до конца: 2; ошибок: 2, предупреждений: 0"},
         ""},
        {{"--position", pgn, "--game", "2"},
         0,
         {pgn + ": партия 2: полуходов 20, читается до конца; ошибок: 0, предупреждений: 0",
          pgn + ": позиция: 1rb2r1k/ppq3pp/3bpn2/5p2/8/3P1N2/PPP1BPPP/RNBQR1K1 w - - 0 11"},
         ""},
        // Where the bad move stops the game, for --position.
        {{"--position", pgn, "--game", "3"},
         1,
         {pgn + ":24:13: ошибка: партия 3: ход \"Ke3\": такого хода нет",
          pgn + ": партия 3: полуходов 2, не читается до конца; ошибок: 1, предупреждений: 0",
          pgn + ": позиция: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 0 2"},
         ""},
        {{pgn, "--game", "5"}, 2, {}, pgn + ": ошибка: партии 5 в файле нет (партий в нем: 4)\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(checkrecord::Run(c.args, out, err), c.code) << what;
        EXPECT_EQ(SplitLines(out.str()), c.out) << what;
        EXPECT_EQ(err.str(), c.err) << what;
    }
}

// --convert: a PGN game or a record in short notation as a record in the program's notation.
TEST(Check, ConvertWritesTheRecord) {
    TempDir dir;
    const std::string pgn = std::string(TEST_DATA_DIR) + "/pgn/games.pgn";
    const std::string shortRecord = dir.Write("short.txt", "e4; e5\nNf3; Кc6\nСb5; a6\n");
    const std::string castled = dir.Write("castled.pgn", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O *");
    const std::string broken = dir.Write("broken.txt", "e4; e5\nКe3;\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out; // UTF-8; written in Windows-1251
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--convert", pgn, "--game", "2", "-o", "-"},
         0,
         "e2-e4; f7-f5\r\ne4-e5; d7-d5\r\ne5-d6; Кg8-f6\r\nd6-c7; Фd8-d7\r\nc7-b8К; "
         "Лa8-b8\r\nКg1-f3; e7-e6\r\nСf1-e2; Сf8-d6\r\n0-0; 0-0\r\nЛf1-e1; Крg8-h8\r\n"
         "d2-d3; Фd7-c7\r\n",
         ""},
        {{"--convert", shortRecord, "-o", "-"},
         0,
         "e2-e4; e7-e5\r\nКg1-f3; Кb8-c6\r\nСf1-b5; a7-a6\r\n",
         ""},
        {{"--convert", castled, "-o", "-"},
         0,
         "e2-e4; e7-e5\r\nКg1-f3; Кb8-c6\r\nСf1-c4; Сf8-c5\r\n0-0;\r\n",
         "chessreplay-check: примечание: рокировка белых в строке 4: дальше в партии ни король, ни "
         "ладья с полей рокировки не ходят, и программа покажет ее как обмен местами короля и "
         "ладьи\n"},
        {{"--convert", pgn, "--game", "3", "-o", "-"},
         2,
         "",
         pgn + ":24:13: ошибка: партия 3: ход \"Ke3\": такого хода нет\n"},
        {{"--convert", broken, "-o", "-"},
         2,
         "",
         broken + ":2:1: ошибка: ход \"Кe3\" не читается ни в записи программы, ни в краткой "
                  "нотации: такого хода нет\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(checkrecord::Run(c.args, out, err), c.code) << what;
        EXPECT_EQ(out.str(), cp1251::FromUtf8(c.out)) << what;
        EXPECT_EQ(err.str(), c.err) << what;
    }
    // To a file, which the checker then reads as a clean record.
    const std::string written = dir / "opera.txt";
    std::ostringstream out, err;
    ASSERT_EQ(checkrecord::Run({"--convert", pgn, "-o", written}, out, err), 0) << err.str();
    std::ostringstream checked;
    EXPECT_EQ(checkrecord::CheckFile(written, checked, err), 0) << checked.str();
}

// A record that does not load but reads in short notation: said, with its long form.
TEST(Check, ShortNotationIsExplained) {
    const Result r = Check("e4; e5\nКf3; Кc6\n");
    ASSERT_GE(r.diagnostics.size(), 4u);
    const std::vector<std::string> tail(r.diagnostics.end() - 3, r.diagnostics.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{
                  "t.txt: примечание: в краткой нотации запись читается: все ее 4 полуходов — "
                  "ходы по правилам шахмат. В длинной нотации, как ее читает программа "
                  "(chessreplay-check --convert ФАЙЛ -o ЗАПИСЬ.txt), она начинается так:",
                  "    e2-e4; e7-e5", "    Кg1-f3; Кb8-c6"}));
    EXPECT_FALSE(r.v.Loads);
    EXPECT_EQ(r.v.ExitCode(), 1);
    // No such note where the short notation does not resolve either.
    const Result bad = Check("e4; e5\nКe3; Кc6\n");
    for (const std::string& line : bad.diagnostics)
        EXPECT_EQ(line.find("краткой нотации"), std::string::npos) << line;
}

TEST(Check, AMissingFileIsToldAsTheReaderSaysIt) {
    TempDir dir;
    const std::string missing = dir.Missing();
    std::ostringstream out, err;
    EXPECT_EQ(checkrecord::CheckFile(missing, out, err), 2);
    EXPECT_EQ(err.str(), missing + ": ошибка: не удается прочитать файл: File not found\n");
    EXPECT_EQ(out.str(), "");
}

#ifndef _WIN32
// Files that are no records, or too large: exit code 2 and the reader's reason, at once.
// (Windows' devices and pipes: tests/model/test_recordfile_win.cpp.)
TEST(Check, WhatIsNoRegularFileIsRefusedBeforeReading) {
    TempDir dir;
    const std::string folder = dir.Write("f.txt", "");
    fs::remove(folder);
    fs::create_directory(folder);
    const std::string fifo = dir.Write("pipe.txt", "");
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string big = dir.Write("big.txt", "");
    fs::resize_file(big, chess::kMaxRecordBytes + 1);
    const struct {
        std::string path, reason;
    } cases[] = {
        {dir.Missing(), "File not found"}, {folder, "Is a folder"},
        {"/dev/zero", "Is a device"},      {fifo, "Is a pipe"},
        {big, "File too large"},
    };
    ::alarm(30); // a read that never ends fails the test here instead of hanging it
    for (const auto& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(checkrecord::CheckFile(c.path, out, err), 2) << c.path;
        EXPECT_EQ(err.str(), c.path + ": ошибка: не удается прочитать файл: " + c.reason + "\n");
        EXPECT_EQ(out.str(), "");
    }
    ::alarm(0);
}
#endif

namespace {

#ifdef _WIN32
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
// The checker's exit code, its output discarded; -1 when it did not exit by itself.
int ExitCode(const std::string& args) {
    // cmd.exe takes off the outer quotes; the command goes as UTF-16, Russian names too.
    const std::string cmd = Quoted(Quoted(CHECK_EXE) + " " + args + " >NUL 2>&1");
    return _wsystem(platform::WideOfUtf8(cmd).c_str());
}
#else
std::string Quoted(const std::string& s) { return "'" + s + "'"; }
int ExitCode(const std::string& args) {
    const std::string cmd = Quoted(CHECK_EXE) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

} // namespace

TEST(Check, ExecutableExitStatus) {
    TempDir dir;
    const std::string clean = dir.Write("clean.txt", kClean);
    const std::string broken = dir.Write("broken.txt", kBroken);
    const std::string russian = dir.Write("партия Морфи.txt", kClean);
    struct Case {
        std::string args;
        int code;
    };
    const std::vector<Case> cases = {
        {Quoted(clean), 0},
        {Quoted(broken), 1},
        {Quoted(clean) + " " + Quoted(dir.Missing()), 2},
        {Quoted(russian), 0},
        {Quoted(russian) + " " + Quoted(broken), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ExitCode(c.args), c.code) << c.args;
#ifndef _WIN32
    // A report that cannot be written is no success.
    const std::string full = Quoted(CHECK_EXE) + " " + Quoted(clean) + " >/dev/full 2>/dev/null";
    const int status = std::system(full.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << full;
#endif
}

TEST(Check, RealGameChecksClean) {
    const std::string path = std::string(TEST_DATA_DIR) + "/check/legal-1750.txt";
    std::ostringstream out, err;
    EXPECT_EQ(checkrecord::CheckFile(path, out, err), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(SplitLines(out.str()),
              (std::vector<std::string>{
                  path + ":7:10: примечание: в последней строке только ход белых: воспроизведение "
                         "заканчивается после него",
                  path + ": строк 7, полуходов 13, загружается: да, воспроизводится до конца; "
                         "ошибок: 0, предупреждений: 0"}));
}

// The checker's verdict equals what the program does with the same file:
// whether it loads, and where the replay stops and why.
// Real games typed with castling and promotion as in chess replay to their end, on the
// published games' last boards.
TEST(Check, RealGamesReplayToTheirEnd) {
    const std::vector<std::pair<std::string, std::string>> games = {
        {"steinitz-zukertort-1886.txt", "4Q3/5p1k/5P1p/4p1pP/p5P1/q4P2/5B2/5K2"},
        {"alekhine-wolf-1922.txt", "5Q2/7p/1p4p1/6R1/1P4kP/r7/3q1PP1/6K1"},
        {"alekhine-kondr-1925.txt", "8/2k5/2p5/5P2/8/5K2/4RN2/6q1"},
        {"euwe-alekhine-1935.txt", "8/4R3/8/5k2/4p3/6K1/1r6/8"},
    };
    for (const auto& [file, placement] : games) {
        const std::string path = std::string(TEST_DATA_DIR) + "/games/" + file;
        std::ostringstream out, err;
        checkrecord::Options o;
        o.Position = true;
        EXPECT_EQ(checkrecord::CheckFile(path, out, err, o), 0) << file;
        const std::vector<std::string> lines = SplitLines(out.str());
        ASSERT_GE(lines.size(), 2u) << file;
        EXPECT_NE(lines[lines.size() - 2].find("воспроизводится до конца; ошибок: 0"),
                  std::string::npos)
            << file;
        const std::string position = path + ": позиция: " + placement + ' ';
        EXPECT_EQ(lines.back().substr(0, position.size()), position) << file;
    }
}

TEST(Check, AgreesWithTheProgram) {
    std::vector<fs::path> files;
    for (const char* dir : {TEST_DATA_DIR "/check", APP_DATA_DIR})
        if (fs::is_directory(dir))
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 9u);
    int wrongPieces = 0, failedLoads = 0;
    for (const fs::path& p : files) {
        const std::string bytes = ReadFile(p);

        struct Source final : chess::ByteSource {
            std::string_view rest;
            std::size_t Read(char* buf, std::size_t size) override {
                const std::size_t n = std::min(size, rest.size());
                rest.copy(buf, n);
                rest.remove_prefix(n);
                return n;
            }
        } src;
        src.rest = bytes;
        chess::MemoryRows rows; // the grid as after start-up
        chess::RecordReader reader;
        chess::TGameState g;
        reader.ReadLines(src, rows);
        const bool loads = reader.Decode(rows, g);
        bool wrong = false;
        int64_t stop = -1;
        bool reachesEnd = false;
        if (loads) {
            chess::ResetGame(g);
            while (chess::HalfMoveRemains(g)) {
                const int64_t i = chess::HalfMoveIndex(g);
                const chess::TurnAction a = chess::PlayTurn(g);
                if (a == chess::TurnAction::WrongPiece) {
                    wrong = true;
                    stop = i;
                }
                if (a == chess::TurnAction::WrongPiece || a == chess::TurnAction::None) break;
            }
            if (!wrong) stop = chess::HalfMoveIndex(g);
            // Every half-move left from the stop on has no text.
            reachesEnd = !wrong;
            for (auto i = static_cast<std::size_t>(stop); i < g.Turns.size(); ++i)
                reachesEnd = reachesEnd && g.Turns[i] == chess::TTurn{} && g.TurnKinds[i] == 0;
        }

        std::ostringstream out;
        const Verdict v = checkrecord::CheckBytes(p.filename().string(), bytes, out);
        EXPECT_EQ(v.Loads, loads) << p;
        EXPECT_EQ(v.WrongPiece, wrong) << p;
        EXPECT_EQ(v.ReplayStop, stop) << p;
        EXPECT_EQ(v.ReachesEnd, reachesEnd) << p;
        EXPECT_EQ(v.ExitCode(), loads && reachesEnd ? 0 : 1) << p;
        wrongPieces += wrong;
        failedLoads += !loads;
    }
    // The test data holds both kinds of failure, so the comparison has teeth.
    EXPECT_GE(wrongPieces, 3);
    EXPECT_GE(failedLoads, 3);
}

// The checker reads a UTF-8 copy of a record as the program does, and says so.
TEST(Check, UTF8CopiesGiveTheSameVerdictWithANote) {
    for (const auto& e : fs::directory_iterator(APP_DATA_DIR)) {
        if (e.path().extension() != ".txt") continue;
        const std::string bytes = ReadFile(e.path());
        std::ostringstream original;
        const Verdict v = checkrecord::CheckBytes("t.txt", bytes, original);
        for (const std::string& copy :
             {cp1251::ToUtf8(bytes), "\xEF\xBB\xBF" + cp1251::ToUtf8(bytes)}) {
            std::ostringstream out;
            const Verdict w = checkrecord::CheckBytes("t.txt", copy, out);
            EXPECT_EQ(out.str(), "t.txt: примечание: файл в кодировке UTF-8; программа читает его "
                                 "как Windows-1251\n" +
                                     original.str())
                << e.path();
            EXPECT_EQ(w.ExitCode(), v.ExitCode());
        }
    }
    std::ostringstream out;
    checkrecord::CheckBytes("t.txt",
                            std::string("\xFF\xFE"
                                        "e\0"
                                        "2\0",
                                        6),
                            out);
    EXPECT_EQ(SplitLines(out.str()).front(),
              "t.txt: примечание: файл похож на UTF-16, а программа читает только Windows-1251 и "
              "UTF-8: его байты читаются как есть");
}
