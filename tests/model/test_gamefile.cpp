// The files the window opens: a PGN file told from a record, a PGN file's games loaded as the
// window loads them (a bad game as a record that fails), the list's texts and its search.
#include "Cp1251.h"
#include "GameFile.h"
#include "ModelTestUtil.h"
#include "Move.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace chess;

namespace {

std::string Cp(std::string_view utf8) { return cp1251::FromUtf8(utf8); }

// The Opera game (Morphy against Duke Karl and Count Isouard, Paris 1858), then games that
// fail: black's third move (no such move), white's third (in check), a set-up position; then a game
// without moves.
const std::string kGames =
    "[Event \"Paris\"]\n[White \"Morphy, Paul\"]\n[Black \"Duke Karl / Count Isouard\"]\n"
    "[Date \"1858.??.??\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7\n"
    "8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7\n"
    "14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0\n\n"
    "[White \"?\"]\n[Black \"B\"]\n[Date \"2023.05.14\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Qxh2 *\n\n"
    "1. e4 e5 2. d4 Bb4+ 3. Nf3 *\n\n"
    "[FEN \"8/8/8/4k3/8/8/8/4K2R w K - 0 1\"]\n[SetUp \"1\"]\n\n{a study} 1. Kd2 Kd5 *\n\n"
    "[White \"X\"]\n[Black \"Y\"]\n[Result \"*\"]\n\n*\n";

struct Grid {
    std::vector<std::string> Cells; // "white|black" of each row
    bool operator==(const Grid&) const = default;
};
Grid GridOf(const RecordRows& rows) {
    Grid g;
    for (int r = 1; r < rows.RowCount(); ++r)
        g.Cells.push_back(std::string(rows.Cell(1, r)) + "|" + std::string(rows.Cell(2, r)));
    return g;
}

std::vector<int32_t> FieldOf(const TGameState& g) {
    std::vector<int32_t> f;
    for (const auto& file : g.Field) f.insert(f.end(), std::begin(file), std::end(file));
    return f;
}

} // namespace

TEST(GameFile, APgnFileIsToldByItsNameOrItsFirstCharacterAndReadWhole) {
    TestFolder dir("model_tests");
    const std::string blanks(5000, ' '); // past the first read
    const struct {
        const char* name;
        std::string bytes;
        bool pgn;
    } cases[] = {
        {"a.pgn", "e2-e4; e7-e5\r\n", true},
        {"b.PGN", "", true},
        {"c.txt", "[Event \"x\"]\n1. e4 *\n", true},
        {"d.txt", "\xEF\xBB\xBF\r\n\t [White \"x\"]\n", true},
        {"e.txt", blanks + "\r\n" + blanks + "[White \"x\"]\n", true},
        {"f.txt", "e2-e4; e7-e5\r\n", false},
        {"g.txt", blanks + "e2-e4; e7-e5\r\n", false},
        {"h.txt", "", false},
        {"pgn", "1. e4 e5 *\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(PathOf(dir / c.name), std::ios::binary) << c.bytes;
        GameFileSource whole(dir / c.name);
        EXPECT_EQ(whole.IsPgn(), c.pgn);
        EXPECT_EQ(whole.ReadAll(), c.bytes);
        GameFileSource chunks(dir / c.name); // the record reader's way: Read to the end
        std::string read;
        char buf[1000];
        while (const std::size_t n = chunks.Read(buf, sizeof buf)) read.append(buf, n);
        EXPECT_EQ(read, c.bytes);
    }
    EXPECT_THROW(GameFileSource(dir / "missing.pgn"), platform::EInOutError);
}

TEST(GameFile, GamesLoadAsRecordsAndABadGameAsARecordThatFails) {
    const PgnFile file(kGames);
    ASSERT_EQ(file.Count(), 5);
    MemoryRows rows;
    RecordReader reader;
    TGameState g;

    GameLoad load = file.Load(1, reader, rows, g);
    ASSERT_TRUE(load.Ok);
    EXPECT_EQ(rows.RowCount(), 18);
    EXPECT_EQ(GridOf(rows).Cells[0], "e2-e4|e7-e5");
    EXPECT_EQ(GridOf(rows).Cells[11], Cp("0-0-0|Лa8-d8"));
    EXPECT_EQ(GridOf(rows).Cells[16], Cp("Лd1-d8x|"));
    EXPECT_EQ(g.MoveNo, 1);
    EXPECT_EQ(g.Turns.size(), 34u);
    // The grid and the list of a failed game replace these; the board stays where it is.
    EXPECT_EQ(ReplayTo(g, 25), 25);
    g.AutoPlay = 1;
    const std::vector<int32_t> board = FieldOf(g);

    const struct {
        int game;
        std::vector<std::string> cells;
        int col, row;
        int reason;
    } bad[] = {
        {2, {"d2-d4|d7-d5", "c2-c4|e7-e6", Cp("Кb1-c3|Qxh2")}, 2, 3, pgn::NoSuchMove},
        {3, {"e2-e4|e7-e5", Cp("d2-d4|Сf8-b4+"), "Nf3|"}, 1, 3, pgn::IllegalMove},
        {4, {"Kd2|"}, 1, 1, pgn::SetUpPosition}, // its first move, which the refusal stops at
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.game);
        load = file.Load(c.game, reader, rows, g);
        EXPECT_FALSE(load.Ok);
        EXPECT_EQ(GridOf(rows), Grid{c.cells});
        EXPECT_EQ(std::pair(load.Col, load.Row), std::pair(c.col, c.row));
        EXPECT_EQ(load.Error.Reason, c.reason);
        EXPECT_EQ(load.Error.Game, c.game);
        EXPECT_EQ(g.Turns.size(), 2 * c.cells.size());
        EXPECT_EQ(FieldOf(g), board);
        EXPECT_EQ(std::tuple(g.MoveNo, g.Side, g.AutoPlay), std::tuple(13, -1, 1));
    }

    load = file.Load(5, reader, rows, g); // no moves: one empty row, nothing of the game before
    EXPECT_TRUE(load.Ok);
    EXPECT_EQ(GridOf(rows), Grid{{"|"}});
    EXPECT_EQ(ReplayTo(g, std::numeric_limits<int64_t>::max()), 0);
    EXPECT_FALSE(file.Load(6, reader, rows, g).Ok);
}

// A file read a step at a time indexes as the whole file does, with the games complete in
// what was read so far listed meanwhile.
TEST(GameFile, AFileReadInStepsIndexesAsAWhole) {
    auto crlf = [](std::string t) {
        for (std::size_t i = 0; (i = t.find('\n', i)) != std::string::npos; i += 2)
            t.insert(i, 1, '\r');
        return t;
    };
    // Games that end without a result before the next one's tags, a standard tag given again,
    // a comment over lines, a byte-order mark, CR LF; and a binary byte that ends the index.
    const std::string text = "\xEF\xBB\xBF" + crlf(kGames) +
                             "[White \"A\"]\r\n1. e4 {a comment\r\nover lines} e5\r\n"
                             "[White \"B\"]\r\n[White \"C\"]\r\n1. d4 *\r\n";
    const std::string binary = text + std::string(1, '\0') + "[White \"D\"]\n1. c4 *\n";
    auto fields = [](const pgn::GameEntry& e) {
        return std::tuple(e.Offset, e.Size, e.Line, e.Column, e.White, e.Black, e.Result, e.Date,
                          e.Event, e.Moves, e.SetUp);
    };
    for (const std::string& bytes : {text, binary}) {
        const PgnFile whole(bytes);
        ASSERT_EQ(whole.Count(), 8);
        for (const std::size_t step : {1, 7, 100, 4096}) {
            SCOPED_TRACE(step);
            PgnFile stepped(std::make_unique<StringSource>(bytes, 5));
            int steps = 0;
            while (stepped.ReadMore(step)) {
                ++steps;
                for (int g = 1; g <= stepped.Count(); ++g)
                    ASSERT_EQ(fields(stepped.Entry(g)), fields(whole.Entry(g))) << g;
            }
            EXPECT_TRUE(stepped.Complete());
            EXPECT_EQ(steps > 1, step < bytes.size());
            ASSERT_EQ(stepped.Count(), whole.Count());
            for (int g = 1; g <= whole.Count(); ++g)
                EXPECT_EQ(fields(stepped.Entry(g)), fields(whole.Entry(g))) << g;
            const pgn::Error &a = stepped.IndexError(), &b = whole.IndexError();
            EXPECT_EQ(std::tuple(a.Reason, a.Game, a.Line, a.Column),
                      std::tuple(b.Reason, b.Game, b.Line, b.Column));
            MemoryRows rows;
            RecordReader reader;
            TGameState g;
            EXPECT_TRUE(stepped.Load(1, reader, rows, g).Ok);
            EXPECT_EQ(rows.RowCount(), 18);
        }
    }
    EXPECT_EQ(PgnFile(binary).IndexError().Reason, pgn::Binary);
}

TEST(GameFile, TheListShowsEachGamesTags) {
    const PgnFile file(
        kGames +
        "[White \"Nguyễn, Ngọc Trường Sơn\"]\n[Black \"Алехин, Александр\"]\n"
        "[Event \"Олимпиада\"]\n[Date \"????.??.??\"]\n[Result \"1/2-1/2\"]\n1. e4 1/2-1/2\n");
    ASSERT_EQ(file.Count(), 6);
    const struct {
        int game;
        GameColumn column;
        std::string text; // UTF-8
    } cases[] = {
        {1, ColNumber, "1"},
        {1, ColWhite, "Morphy, Paul"},
        {1, ColBlack, "Duke Karl / Count Isouard"},
        {1, ColResult, "1-0"},
        {1, ColDate, "1858"},
        {1, ColEvent, "Paris"},
        {1, ColMoves, "17"},
        {2, ColWhite, ""}, // "?"
        {2, ColDate, "14.05.2023"},
        {2, ColMoves, "3"}, // six half-moves written, the last refused when read
        {3, ColBlack, ""},  // no tag
        {3, ColResult, ""},
        {3, ColMoves, "3"},
        {5, ColMoves, "0"},
        {6, ColNumber, "6"},
        {6, ColWhite, "Nguyễn, Ngọc Trường Sơn"},
        {6, ColBlack, "Алехин, Александр"},
        {6, ColEvent, "Олимпиада"},
        {6, ColDate, ""},
        {6, ColResult, "1/2-1/2"},
        {6, ColMoves, "1"},
        {7, ColNumber, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file.Cell(c.game, c.column), c.text) << c.game << " " << c.column;

    const std::pair<const char*, const char*> dates[] = {
        {"1858.??.??", "1858"},
        {"2023.05.14", "14.05.2023"},
        {"2023.05.??", "05.2023"},
        {"????.??.??", ""},
        {"2023.??.14", "2023.??.14"},
        {"14.05.2023", "14.05.2023"},
        {"1858.?.??.", "1858.?.??."},
        {"1858", "1858"},
        {"", ""},
        {"1858.1?.??", "1858.1?.??"},
    };
    for (const auto& [pgnDate, shown] : dates) EXPECT_EQ(ListDate(pgnDate), shown) << pgnDate;
}

TEST(GameFile, TypingFindsAPlayerByAWordOfTheName) {
    std::string text;
    for (const char* players : {"\"Carlsen, Magnus\"]\n[Black \"Nepomniachtchi, Ian\"",
                                "\"Алехин, Александр\"]\n[Black \"Ёлкин, Пётр\"",
                                "\"Müller, Hans\"]\n[Black \"Nguyễn, Ngọc Trường Sơn\"",
                                "\"Carlsen, Magnus\"]\n[Black \"O'Kelly de Galway, Alberic\""})
        text += std::string("[White ") + players + "]\n1. e4 *\n\n";
    const PgnFile file(text);
    ASSERT_EQ(file.Count(), 4);
    const struct {
        const char* typed;
        int from, found;
    } cases[] = {
        {"carl", 1, 1},   {"carl", 2, 4}, // from the game given on
        {"CARL", 4, 4},   {"carl", 5, 1}, // round to the start
        {"magnus", 2, 4}, {"nepo", 1, 1}, // the first name, and Black's name
        {"agnus", 1, 0},  {"", 1, 0},     // inside a word: no
        {"алех", 1, 2},   {"АЛЕКСАНДР", 1, 2}, {"елкин", 1, 2},  {"ёлкин", 1, 2}, // ё as е
        {"пётр", 1, 2},   {"петр", 1, 2},      {"MÜL", 1, 3},    {"ngọc", 1, 3},
        {"NGỌC", 1, 3},   {"kelly", 1, 4},     {"de gal", 1, 4}, {"carlsen, m", 3, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file.FindPlayer(c.typed, c.from), c.found) << c.typed << " from " << c.from;
}

TEST(GameFile, TheFirstMoveOfAGame) {
    const std::pair<const char*, const char*> cases[] = {
        {"[FEN \"8/8/8/4k3/8/8/8/4K2R w K - 0 1\"]\n1. Kd2 Kd5 *", "Kd2"},
        {"[SetUp \"1\"]\n{c} ; rest of line\n1... e5 (1... d5) 2. Nf3 *", "e5"},
        {"(1. d4 d5) $1 1. e4!? e5 *", "e4"},
        {"[Event \"x\"]\n1-0", ""},
        {"[Event \"x\"]\n*", ""},
        {"", ""},
    };
    for (const auto& [text, first] : cases) {
        const auto games = pgn::IndexGames(text);
        EXPECT_EQ(games.empty() ? std::string() : pgn::FirstMoveText(text, games[0]), first)
            << text;
    }
}
