#include "Cp1251.h"
#include "ModelTestUtil.h"
#include "Record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

using namespace chess;

namespace {

struct Split {
    std::vector<std::string> lines;
    std::vector<std::string> marks; // "CR 2": a lone CR in column 2; "Z": byte 26 in a line
    std::string endRest;            // what was fed after byte 26 ending the file
};

Split Lines(const std::string& bytes, std::size_t chunk) {
    LineSplitter s;
    Split out;
    auto add = [&](std::string_view l) { out.lines.emplace_back(l); };
    auto mark = [&](LineMark m, std::size_t column, std::string_view rest) {
        const char* kind = m == LineMark::LoneCr        ? "CR "
                           : m == LineMark::CtrlZInLine ? "Z "
                                                        : "END ";
        out.marks.push_back(kind + std::to_string(column));
        if (m == LineMark::CtrlZEnd) out.endRest = rest;
    };
    for (std::size_t i = 0; i < bytes.size(); i += chunk)
        s.Feed(std::string_view(bytes).substr(i, chunk), add, mark);
    s.Finish(add);
    return out;
}

bool Load(RecordReader& reader, MemoryRows& rows, TGameState& g, const std::string& bytes) {
    StringSource src(bytes);
    reader.ReadLines(src, rows);
    return reader.Decode(rows, g);
}

} // namespace

TEST(LineSplitter, LineEndsAndCtrlZ) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        std::vector<std::string> marks; // the dropped bytes reported, and where
        std::string endRest = "";
    };
    const std::string z(1, '\x1a');
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", {"a", "b"}, {}},
        {"a\nb", {"a", "b"}, {}},           // last line without a line end
        {"a\rb\nc", {"ab", "c"}, {"CR 2"}}, // a lone CR is dropped
        {"a\r\r\nb", {"a", "b"}, {"CR 2"}},
        {"a\n\nb\n", {"a", "", "b"}, {}}, // an empty line is a line
        {"", {}, {}},
        // byte 26 at a line's start ends the file
        {"a\n" + z + "b\nc\n", {"a"}, {"END 1"}, "b\nc\n"},
        // inside a line it ends that line's text
        {"ab" + z + "cd\nef\n", {"ab", "ef"}, {"Z 3"}},
        {"ab" + z + "c\r" + z + "d\nef\n", {"ab", "ef"}, {"Z 3"}},
        {z, {}, {"END 1"}},
        {"a\r", {"a"}, {}},
        // a lone CR opens the line: byte 26 inside it
        {"a\n\r" + z + "\nb\n", {"a", "", "b"}, {"CR 1", "Z 1"}},
    };
    for (const Case& c : cases)
        for (std::size_t chunk : {1u, 2u, 3u, 64u}) {
            const Split got = Lines(c.bytes, chunk);
            EXPECT_EQ(got.lines, c.lines) << "chunk " << chunk << " bytes " << c.bytes;
            EXPECT_EQ(got.marks, c.marks) << "chunk " << chunk << " bytes " << c.bytes;
            if (chunk == 64) {
                EXPECT_EQ(got.endRest, c.endRest) << c.bytes;
            }
        }
}

TEST(SplitLine, SeparatorLimitsAndMissingSemicolon) {
    struct Case {
        std::string line, white, black;
        uint8_t faults;
    };
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5", "e2-e4", "e7-e5", LineOk},
        {"e2-e4;e7-e5", "e2-e4", "7-e5", LineOk}, // the separator is skipped whatever it is
        {"e2-e4;", "e2-e4", "", LineOk},
        {"e2-e4; ", "e2-e4", "", LineOk},
        {"; e7-e5", "", "e7-e5", LineOk},
        {"a; b;c", "a", "b;c", LineOk}, // a further semicolon belongs to black
        {"e2-e4;  Кg8-f6", "e2-e4", " Кg8-f6", LineOk},
        {"e2-e4 e7-e5", "e2-e4 e7-e5", "", NoSemicolon},
        {"", "", "", NoSemicolon},
        {"123456789012; 12345678901", "123456789012", "12345678901", LineOk},
        {"1234567890123; 1", "1234567890123", "1", WhiteTooLong},
        {"1; 123456789012", "1", "123456789012", BlackTooLong},
    };
    for (const Case& c : cases) {
        std::string line = cp1251::FromUtf8(c.line);
        LineParts p = SplitLine(line);
        EXPECT_EQ(p.White, cp1251::FromUtf8(c.white)) << c.line;
        EXPECT_EQ(p.Black, cp1251::FromUtf8(c.black)) << c.line;
        EXPECT_EQ(p.Faults, c.faults) << c.line;
    }
}

TEST(DecodeText, Table) {
    struct Case {
        std::string text;
        bool ok;
        TTurn turn;
        int32_t kind;
        char mark;
        TextShape shape;
    };
    const char cyrX = static_cast<char>(0xF5); // Cyrillic small ha, kept as written
    const std::vector<Case> cases = {
        {"", true, {}, 0, 0, TextShape::Empty},
        {"0-0", true, {1, 0, 0, 0}, 0, ' ', TextShape::Castling},
        {"0-0+", true, {1, 0, 0, 0}, 0, '+', TextShape::Castling},
        {"0-0x", true, {1, 0, 0, 0}, 0, 'x', TextShape::Castling},
        {"0-0X", true, {1, 0, 0, 0}, 0, 'x', TextShape::Castling},
        {"0-0х", true, {1, 0, 0, 0}, 0, 'x', TextShape::Castling},
        {"0-0Х", true, {1, 0, 0, 0}, 0, 'x', TextShape::Castling},
        {"0-0*", true, {1, 0, 0, 0}, 0, '*', TextShape::Castling},
        {"0-0-0", true, {1, 0, 1, 0}, 0, ' ', TextShape::Castling},
        {"0-0-0+", true, {1, 0, 1, 0}, 0, '+', TextShape::Castling},
        {"0-0-0Х", true, {1, 0, 1, 0}, 0, 'x', TextShape::Castling},
        {"0-0-0*", true, {1, 0, 1, 0}, 0, '*', TextShape::Castling},
        {"O-O", false, {}, 0, 0, TextShape::Ordinary},
        {"0-0#", false, {}, 6, 0, TextShape::Ordinary},
        {"0-0 ", false, {}, 6, 0, TextShape::Ordinary}, // no castling text; hyphen at 2
        {"e2-e4", true, {5, 2, 5, 4}, 6, 0, TextShape::Ordinary},
        {"E2-E4", true, {5, 2, 5, 4}, 6, 0, TextShape::Ordinary},
        {"e2-e4 ", true, {5, 2, 5, 4}, 6, ' ', TextShape::Ordinary},
        {"e2-e4+", true, {5, 2, 5, 4}, 6, '+', TextShape::Ordinary},
        {"e2-e4х", true, {5, 2, 5, 4}, 6, cyrX, TextShape::Ordinary},
        {"e2-e4+!", true, {5, 2, 5, 4}, 6, 0, TextShape::Ordinary},
        {"Кg1-f3", true, {7, 1, 6, 3}, 5, 0, TextShape::Ordinary},
        {"Крe1-e2", true, {5, 1, 5, 2}, 1, 0, TextShape::Ordinary},
        {"Фd1-h5", true, {4, 1, 8, 5}, 2, 0, TextShape::Ordinary},
        {"Лa1-a3", true, {1, 1, 1, 3}, 3, 0, TextShape::Ordinary},
        {"Сf1-c4", true, {6, 1, 3, 4}, 4, 0, TextShape::Ordinary},
        {"Пe2-e4", true, {5, 2, 5, 4}, 6, 0, TextShape::Ordinary},
        {" Кg8-f6", true, {7, 8, 6, 6}, 6, 0, TextShape::Ordinary}, // leading blank: a pawn
        {"e2-e9", false, {5, 2, 5, 0}, 6, 0, TextShape::Ordinary},
        {"e0-e4", false, {5, 0, 5, 4}, 6, 0, TextShape::Ordinary},
        {"i2-i4", false, {0, 2, 0, 4}, 6, 0, TextShape::Ordinary},
        {"7-e5", false, {0, 7, 5, 5}, 6, 0, TextShape::Ordinary}, // no source file
        {"e2e4", false, {}, 0, 0, TextShape::Ordinary},
        {"e4xd5", false, {}, 0, 0, TextShape::Ordinary},
        {"-e2e4", false, {}, 0, 0, TextShape::Ordinary},
        {"e2-e", false, {}, 0, 0, TextShape::Ordinary},
    };
    for (const Case& c : cases) {
        std::string text = cp1251::FromUtf8(c.text);
        TTurn turn;
        int32_t kind = 0;
        char mark = 0;
        DecodeResult r = DecodeText(text, turn, kind, mark);
        EXPECT_EQ(r.Ok(), c.ok) << c.text;
        EXPECT_EQ(r.Shape, c.shape) << c.text;
        EXPECT_EQ(turn, c.turn) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_EQ(mark, c.mark) << c.text;
    }
}

TEST(DecodeText, FaultsNameTheReason) {
    struct Case {
        const char* text;
        uint16_t faults;
    };
    const Case cases[] = {
        {"e2e4", NoHyphen},         {"-e2e4", HyphenFirst},
        {"e2-e", ShortAfterHyphen}, {"7-e5", BadFromFile},
        {"e2-i4", BadToFile},       {"e9-e4", BadFromRank},
        {"e2-e0", BadToRank},       {"z9-z9", BadFromFile | BadToFile | BadFromRank | BadToRank},
    };
    for (const Case& c : cases) {
        TTurn t;
        int32_t k = 0;
        char m = 0;
        EXPECT_EQ(DecodeText(c.text, t, k, m).Faults, c.faults) << c.text;
    }
}

TEST(RecordReader, WorkedExample) {
    const std::string record =
        std::string("e2-e4; e7-e5\r\n") + cp1251::Lit("Кg1-f3; Кb8-c6\r\n").str() +
        cp1251::Lit("Сf1-c4; Сf8-c5\r\n").str() + cp1251::Lit("0-0; Кg8-f6\r\n").str() +
        cp1251::Lit("Сc4-f7+; Крe8-f7\r\n").str() + cp1251::Lit("Кf3-g5+;\r\n").str();
    RecordReader reader;
    MemoryRows rows;
    TGameState g;
    ASSERT_TRUE(Load(reader, rows, g, record));
    ASSERT_EQ(rows.RowCount(), 7);
    EXPECT_EQ(rows.Cell(0, 6), "6");
    EXPECT_EQ(rows.Cell(1, 4), "0-0");
    EXPECT_EQ(rows.Cell(2, 6), "");
    struct Row {
        TTurn turn;
        int32_t kind;
        char mark;
    };
    const Row expected[12] = {
        {{5, 2, 5, 4}, 6, 0},   {{5, 7, 5, 5}, 6, 0}, {{7, 1, 6, 3}, 5, 0},   {{2, 8, 3, 6}, 5, 0},
        {{6, 1, 3, 4}, 4, 0},   {{6, 8, 3, 5}, 4, 0}, {{1, 0, 0, 0}, 0, ' '}, {{7, 8, 6, 6}, 5, 0},
        {{3, 4, 6, 7}, 4, '+'}, {{5, 8, 6, 7}, 1, 0}, {{6, 3, 7, 5}, 5, '+'}, {{0, 0, 0, 0}, 0, 0},
    };
    ASSERT_EQ(g.Turns.size(), 12u);
    ASSERT_EQ(g.TurnKinds.size(), 12u);
    ASSERT_EQ(g.TurnMarks.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(g.Turns[i], expected[i].turn) << i;
        EXPECT_EQ(g.TurnKinds[i], expected[i].kind) << i;
        EXPECT_EQ(g.TurnMarks[i], expected[i].mark) << i;
    }
}

TEST(RecordReader, LoadsReplaceAndKeepAsTheGridSays) {
    RecordReader reader;
    MemoryRows rows; // five rows, as the grid starts
    TGameState g;

    // An empty file right after start-up: the four empty rows decode to 8 zero entries.
    EXPECT_TRUE(Load(reader, rows, g, ""));
    EXPECT_EQ(rows.RowCount(), 5);
    EXPECT_EQ(g.Turns.size(), 8u);

    std::string longRecord;
    for (int i = 0; i < 10; ++i) longRecord += "e2-e4+; e7-e5*\n";
    ASSERT_TRUE(Load(reader, rows, g, longRecord));
    EXPECT_EQ(rows.RowCount(), 11);

    // A shorter record after a longer one: no value of the earlier one remains.
    ASSERT_TRUE(Load(reader, rows, g, "d2-d4; d7-d5\nc2-c4; e7-e6\nb1-c3;\n"));
    EXPECT_EQ(rows.RowCount(), 4);
    ASSERT_EQ(g.Turns.size(), 6u);
    for (char m : g.TurnMarks) EXPECT_EQ(m, 0);
    EXPECT_EQ(g.Turns[5], TTurn{});

    // An empty file while a record is loaded decodes the same rows again.
    g.Turns.clear();
    EXPECT_TRUE(Load(reader, rows, g, ""));
    EXPECT_EQ(g.Turns.size(), 6u);
    EXPECT_EQ(g.Turns[0], (TTurn{4, 2, 4, 4}));

    // Empty lines at the end of a file are no rows.
    ASSERT_TRUE(Load(reader, rows, g, "d2-d4; d7-d5\r\n\r\n\n"));
    EXPECT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(g.Turns.size(), 2u);

    // A failed load: the grid shows the new record, the list what could be decoded.
    EXPECT_FALSE(Load(reader, rows, g, "e2-e4;e7-e5\n"));
    EXPECT_EQ(rows.Cell(2, 1), "7-e5");
    EXPECT_EQ(g.Turns.size(), 2u);
    EXPECT_EQ(g.Turns[0], (TTurn{5, 2, 5, 4}));
}

TEST(RecordReader, LinesBreakingTheFormatFailTheLoadAndStaySoOnRedecode) {
    struct Case {
        std::string record;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5\n\nd2-d4; d7-d5\n", false},      // an empty line has no semicolon
        {"e2-e4; e7-e5\n", true},                       // empty lines at the end are no rows:
        {"e2-e4; e7-e5\r\n\r\n", true},                 // one,
        {"e2-e4; e7-e5\n\n\r\n\n", true},               // several,
        {"e2-e4; e7-e5\n\n\x1a\nd2-d4; d7-d5\n", true}, // or before the end of the file
        {"\n\ne2-e4; e7-e5\n", false},                  // but not at its start
        {"e2-e4 e7-e5\n", false},                       // no semicolon at all
        {"e2-e4-------+; e7-e5\n", false},              // white's text over 12 characters
        {"e2-e4; e7-e5------+\n", false},               // black's text over 11 characters
        {"e2-e4------+; e7-e5-----+\n", true},          // exactly at the limits
        {"0-0 ; e7-e5\n", false},
        {"e2-e4 ; e7-e5\n", true},
        {"e2-e4; e7-e5\n\r\x1a\nd2-d4; d7-d5\n", false}, // byte 26 inside a line after a lone CR
    };
    for (const Case& c : cases) {
        RecordReader reader;
        MemoryRows rows;
        TGameState g;
        EXPECT_EQ(Load(reader, rows, g, c.record), c.ok) << c.record;
        // Re-decoding the same rows (an empty file opened next) judges them alike.
        EXPECT_EQ(Load(reader, rows, g, ""), c.ok) << c.record;
    }
}

// After a load that failed, the first wrong cell in reading order: the window marks it.
TEST(RecordReader, TheFirstWrongCell) {
    struct Case {
        std::string record;
        int col, row; // -1, -1: the load succeeds
    };
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5\n", -1, -1},
        {"e2-e4; e7-e5\ne2-e4 e7-e5\n", 1, 2}, // no semicolon: white's cell
        {"e2-e4; e7-e5\ne2-e4; O-O\n", 2, 2},
        {"e2-e4; e7-e5------+\n", 2, 1}, // black's text too long
        {"e2-e4-------+; e7-e5\n", 1, 1},
        // A fault in both cells of one line: white's comes first.
        {"e2-e4-------+; e7-e5------+\n", 1, 1},
        {"O-O; e7-e5------+\n", 1, 1},
        {"e2-e4-------+; O-O\n", 1, 1},
        {"O-O; O-O\n", 1, 1},
        {"e2-e4; O-O\nO-O; e7-e5\n", 2, 1},
    };
    for (const Case& c : cases) {
        RecordReader reader;
        MemoryRows rows;
        TGameState g;
        EXPECT_EQ(Load(reader, rows, g, c.record), c.row < 0) << c.record;
        EXPECT_EQ(std::pair(reader.FirstFault().Col, reader.FirstFault().Row),
                  std::pair(c.col, c.row))
            << c.record;
    }
}

TEST(ToCp1251, WhatIsReadAsUtf8) {
    struct Case {
        std::string bytes;
        RecordEncoding encoding;
        std::string result; // Windows-1251, written in UTF-8 here
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<Case> cases = {
        {"e2-e4; e7-e5", RecordEncoding::Bytes, "e2-e4; e7-e5"}, // ASCII stays as it is
        {cp1251::Lit("Кg1-f3; Кb8-c6").str(), RecordEncoding::Bytes, "Кg1-f3; Кb8-c6"},
        {"Кg1-f3; Кb8-c6", RecordEncoding::Utf8, "Кg1-f3; Кb8-c6"},
        {bom + "Крe1-e2; 0-0х", RecordEncoding::Utf8, "Крe1-e2; 0-0х"},
        {bom + "e2-e4; e7-e5", RecordEncoding::Utf8, "e2-e4; e7-e5"}, // the mark alone is enough
        {"Кg1-f3; ♔e8-e7", RecordEncoding::Bytes, ""},                // a character not in 1251
        {"Кg1-f3; \xD0", RecordEncoding::Bytes, ""},                  // cut off: no UTF-8
        {"e2-e4\xEF\xBB\xBF", RecordEncoding::Bytes, ""},             // a mark not at the start
        {"e2-e4\x80; Кb8-c6", RecordEncoding::Bytes, ""}, // a stray byte 0x80 before UTF-8
        {"Кb8-c6; \x80", RecordEncoding::Bytes, ""},      // and after it
        {"Кb8-c6; \xC2\x80", RecordEncoding::Bytes, ""},  // U+0080 is not in Windows-1251
        {std::string("\xFF\xFE"
                     "e\0"
                     "2\0",
                     6),
         RecordEncoding::Utf16Like, ""},
        {std::string("e\0"
                     "2\0"
                     "-\0"
                     "e\0"
                     "4\0",
                     10),
         RecordEncoding::Utf16Like, ""},
        // Byte-order marks of either order before text with no NUL in it ("Кр").
        {"\xFF\xFE\x1A\x04\x40\x04", RecordEncoding::Utf16Like, ""},
        {"\xFE\xFF\x04\x1A\x04\x40", RecordEncoding::Utf16Like, ""},
        // Without a byte-order mark, with piece letters (no NUL in them) and CR LF.
        {std::string("\x1a\x04g\0"
                     "1\0-\0f\0"
                     "3\0;\0 \0\x1a\x04"
                     "b\0"
                     "8\0-\0"
                     "c\0"
                     "6\0\r\0\n\0",
                     32),
         RecordEncoding::Utf16Like, ""},
        {std::string("e\0"
                     "2\0",
                     4),
         RecordEncoding::Utf16Like, ""},
        {std::string("e\0"
                     "2",
                     3),
         RecordEncoding::Bytes, ""}, // too short to tell
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(ToCp1251(bytes), c.encoding) << c.bytes;
        // What is not read as UTF-8 stays byte for byte as it was.
        EXPECT_EQ(bytes, c.encoding == RecordEncoding::Utf8 ? cp1251::FromUtf8(c.result) : c.bytes)
            << c.bytes;
    }
}

// Windows-1251 records never pass for UTF-8: a piece letter is followed by a Latin
// letter, which no UTF-8 lead byte takes. Every record the project holds is read as bytes.
TEST(ToCp1251, EveryWindows1251RecordIsReadAsBytes) {
    int records = 0;
    for (const char* dir :
         {APP_DATA_DIR, TEST_DATA_DIR "/check", TEST_DATA_DIR "/../../fuzz/corpus/record"})
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().extension() != ".txt") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), {}};
            const std::string before = bytes;
            EXPECT_NE(ToCp1251(bytes), RecordEncoding::Utf8) << e.path();
            EXPECT_EQ(bytes, before) << e.path();
            ++records;
        }
    EXPECT_GE(records, 20);
}
