/*
 * Checks the conversion between Windows-1251 bytes and QString in both directions, then two texts
 * made for the user: the message of an error box and the application title taken from the
 * program's path. The conversion tests go from all bytes, to chosen characters, to characters the
 * code page lacks. The message and title cases are plain UTF-8 strings and do not pass through
 * QString here.
 */
#include "QtPlatform.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Cp1251Text, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const QString text = ToQString(all);
    // Byte 0 comes first, so a conversion that stopped at a zero would give an empty text here.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(FromQString(text), all);
}

TEST(Cp1251Text, BytesMapToTheirCharacters) {
    // 0x98 has no character in Windows-1251; it maps to the code of the same number, so that it
    // too survives the round trip.
    const struct {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        {'A', u'A'},    {0x00, 0x0000}, {0x7F, 0x007F}, {0x80, 0x0402},
        {0x88, 0x20AC}, {0x98, 0x0098}, {0xA8, 0x0401}, {0xB9, 0x2116},
        {0xC0, 0x0410}, {0xE0, 0x0430}, {0xFF, 0x044F},
    };
    for (const auto& c : cases) {
        const QString s = ToQString(std::string(1, static_cast<char>(c.byte)));
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].unicode(), c.unicode) << int(c.byte);
        EXPECT_EQ(FromQString(QString(QChar(c.unicode))),
                  std::string(1, static_cast<char>(c.byte)));
    }
    // The literal is split because \xB91 would be read as one hex escape.
    EXPECT_EQ(ToQString("\xD5\xEE\xE4 \xB9"
                        "1"),
              QString::fromUtf8("Ход №1"));
}

TEST(Cp1251Text, CharactersMissingFromTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(FromQString(QString::fromUtf8("é中")), "??");
    EXPECT_EQ(FromQString(QString::fromUtf8("x😀")), "x??"); // two UTF-16 units
}

TEST(ErrorBoxText, AStopFollowsALastCharacterAboveTheStop) {
    // The last byte has to be compared as unsigned: the final letter of "Файл" ends in 0xBB, which
    // as a signed char is negative and would fall below '.'.
    const struct {
        std::string message, shown;
    } cases[] = {
        {"abc", "abc."},
        {"abc.", "abc."},
        {"", ""},
        {"x!", "x!"},
        {"a-", "a-"},  // '-' is below '.'
        {"a/", "a/."}, // '/' is just above it
        {"Cannot open file \"/x/y\". No such file or directory",
         "Cannot open file \"/x/y\". No such file or directory."},
        {"Файл", "Файл."}, // UTF-8: the last byte of a Cyrillic letter is above '.'
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ApplicationTitle, FileNameCutAtTheFirstDotLowerCaseAfterTheFirst) {
    // The folder goes first, so the dot in "dir.d/Prog" cuts nothing. The first letter keeps its
    // case, and a name that starts with a dot leaves an empty title.
    const struct {
        std::string path, title;
    } cases[] = {
        {"/usr/bin/ChessReplay", "Chessreplay"},
        {"./CHESS.REPLAY.EXE", "Chess"},
        {"chessreplay", "chessreplay"},
        {"dir.d/Prog", "Prog"},
        {"x", "x"},
        {".hidden", ""},
        {"", ""},
        {"/opt/ШАХМАТЫ.bin", "Шахматы"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.path), c.title) << c.path;
}
