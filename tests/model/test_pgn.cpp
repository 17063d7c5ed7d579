// The PGN reader: the layouts of the import form, refusals with their places, real games,
// and hostile input.
#include "Cp1251.h"
#include "Pgn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace chess;
using pgn::Error;
using pgn::Game;
using pgn::GameEntry;

namespace {

struct Read {
    std::vector<GameEntry> Index;
    Error IndexError;
    std::vector<Game> Games;
    std::vector<Error> Errors; // Reason Ok for a game that was read
};

// Every game of a text, indexed and read.
Read ReadAll(std::string_view text) {
    Read r;
    r.Index = pgn::IndexGames(text, &r.IndexError);
    for (std::size_t i = 0; i < r.Index.size(); ++i) {
        Game g;
        Error e;
        const bool ok = pgn::ReadGame(text, r.Index[i], static_cast<int>(i) + 1, g, e);
        EXPECT_EQ(ok, e.Reason == pgn::Ok) << "game " << i + 1;
        r.Games.push_back(std::move(g));
        r.Errors.push_back(e);
    }
    return r;
}

// A game's moves as written, space-separated.
std::string Sans(const Game& g) {
    std::string s;
    for (const auto& m : g.Moves) s += (s.empty() ? "" : " ") + m.San;
    return s;
}

// Windows-1251 bytes of a UTF-8 text.
std::string Cp(std::string_view utf8) { return cp1251::FromUtf8(utf8); }

std::string Repeat(std::string_view piece, int times) {
    std::string s;
    s.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

} // namespace

TEST(Pgn, Layouts) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> moves; // of each game
        std::vector<std::string> results;
    };
    const Case cases[] = {
        {"tags and moves",
         "[Event \"Casual\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 "
         "1-0\n",
         {"e4 e5 Nf3"},
         {"1-0"}},
        {"no tags", "1. e4 e5 *", {"e4 e5"}, {"*"}},
        {"black's move numbers",
         "1. e4 1... e5 2. Nf3 2... Nc6 1/2-1/2",
         {"e4 e5 Nf3 Nc6"},
         {"1/2-1/2"}},
        {"numbers joined to moves", "1.e4 e5 2.Nf3 Nc6 3.Bb5 0-1", {"e4 e5 Nf3 Nc6 Bb5"}, {"0-1"}},
        {"brace comments, over lines too",
         "1. e4 {best by test\n 1. d4 (} e5 {} 2. Nf3 *",
         {"e4 e5 Nf3"},
         {"*"}},
        {"line comments", "1. e4 ; 1. d4 {\ne5 ;\n2. Nf3 *", {"e4 e5 Nf3"}, {"*"}},
        {"escape lines", "% 1. d4\n1. e4 e5\n%2. d4 *\n2. Nf3 *", {"e4 e5 Nf3"}, {"*"}},
        {"NAGs and suffixes",
         "1. e4 $1 e5 $2 2. Nf3!? Nc6?! 3. Bb5!! a6?? $146 *",
         {"e4 e5 Nf3 Nc6 Bb5 a6"},
         {"*"}},
        {"check and mate signs", "1. f3 e5 2. g4 Qh4# 0-1", {"f3 e5 g4 Qh4#"}, {"0-1"}},
        {"nested variations are skipped",
         "1. e4 (1. d4 d5 (1... Nf6 2. c4 (2. Nf3)) 2. c4) e5 (1... c5 2. Nf3 (2. c3)) 2. Nf3 *",
         {"e4 e5 Nf3"},
         {"*"}},
        {"a comment with a parenthesis in a variation",
         "1. e4 (1. d4 {a ) here}) e5 *",
         {"e4 e5"},
         {"*"}},
        {"faults inside a variation are not looked at",
         "1. e4 (1. d4, d5 @ Ke5 \"x\") e5 *",
         {"e4 e5"},
         {"*"}},
        {"results inside variations", "1. e4 (1. d4 1-0) (1. c4 *) e5 *", {"e4 e5"}, {"*"}},
        {"several games",
         "[Event \"1\"]\n\n1. e4 1-0\n\n[Event \"2\"]\n\n1. d4 0-1\n",
         {"e4", "d4"},
         {"1-0", "0-1"}},
        {"games without tags one after another",
         "1. e4 e5 1-0 1. d4 d5 0-1\n1. c4 *",
         {"e4 e5", "d4 d5", "c4"},
         {"1-0", "0-1", "*"}},
        {"a game without moves",
         "[Event \"empty\"]\n[Result \"*\"]\n\n*\n\n[Event \"next\"]\n\n1. e4 *",
         {"", "e4"},
         {"*", "*"}},
        {"a game without a result ends at the next tags",
         "[Event \"a\"]\n\n1. e4 e5\n\n[Event \"b\"]\n\n1. d4 *",
         {"e4 e5", "d4"},
         {"", "*"}},
        {"a tag seen again starts the next game",
         "[Event \"a\"]\n[Event \"b\"]\n1. e4 *",
         {"", "e4"},
         {"", "*"}},
        {"an empty line inside the tags",
         "[Event \"a\"]\n\n[White \"b\"]\n\n1. e4 *",
         {"e4"},
         {"*"}},
        {"a FEN of the initial position",
         "[SetUp \"1\"]\n[FEN \"" + rules::Position::Initial().Fen() + "\"]\n\n1. e4 *",
         {"e4"},
         {"*"}},
        {"a standard Variant tag", "[Variant \"Standard\"]\n\n1. e4 *", {"e4"}, {"*"}},
        {"CR LF", "[Event \"x\"]\r\n\r\n1. e4 e5\r\n2. Nf3 *\r\n", {"e4 e5 Nf3"}, {"*"}},
        {"CR", "[Event \"x\"]\r\r1. e4 e5\r2. Nf3 ; comment\r*\r", {"e4 e5 Nf3"}, {"*"}},
        {"byte-order mark", "\xEF\xBB\xBF[Event \"x\"]\n\n1. e4 *", {"e4"}, {"*"}},
        {"tab, form feed and Ctrl-Z", "1.\te4\fe5 *\x1A", {"e4 e5"}, {"*"}},
        {"an empty file", "", {}, {}},
        {"only comments", "{nothing} ; here\n% at all\n", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadAll(c.text);
        EXPECT_EQ(r.IndexError.Reason, pgn::Ok);
        ASSERT_EQ(r.Index.size(), c.moves.size());
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            SCOPED_TRACE("game " + std::to_string(i + 1));
            EXPECT_EQ(r.Errors[i].Reason, pgn::Ok) << r.Errors[i].Text;
            EXPECT_EQ(Sans(r.Games[i]), c.moves[i]);
            EXPECT_EQ(r.Games[i].Result, c.results[i]);
            // The index counts the moves without resolving them.
            EXPECT_EQ(r.Index[i].Moves, static_cast<int>(r.Games[i].Moves.size()));
        }
    }
}

TEST(Pgn, IndexFindsTheGamesAndTheirTags) {
    const std::string text = "\xEF\xBB\xBF[Event \"Ch \\\"A\\\" \\\\ B\"]\n[White \"Tal, M\"]\n"
                             "[Black \"Smyslov\"]\n[Result \"1-0\"]\n[Date \"1959.??.??\"]\n\n"
                             "1. e4 c6 (1... e5) 2. d4 {x} d5 1-0\n"
                             "[White \"next\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. Kb2 *\n"
                             "  1. d4 *";
    const auto games = pgn::IndexGames(text);
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].Event, "Ch \"A\" \\ B");
    EXPECT_EQ(games[0].White, "Tal, M");
    EXPECT_EQ(games[0].Black, "Smyslov");
    EXPECT_EQ(games[0].Result, "1-0");
    EXPECT_EQ(games[0].Date, "1959.??.??");
    EXPECT_EQ(games[0].Moves, 4);
    EXPECT_FALSE(games[0].SetUp);
    EXPECT_EQ(games[0].Offset, 3u); // after the byte-order mark
    EXPECT_EQ(text.substr(games[0].Offset, games[0].Size).substr(games[0].Size - 3), "1-0");

    EXPECT_EQ(games[1].White, "next");
    EXPECT_TRUE(games[1].SetUp);
    EXPECT_EQ(games[1].Line, 8);
    EXPECT_EQ(games[1].Column, 1);
    EXPECT_EQ(text.substr(games[1].Offset, 1), "[");
    EXPECT_EQ(games[2].Line, 12);
    EXPECT_EQ(games[2].Column, 3);
    EXPECT_EQ(text.substr(games[2].Offset, games[2].Size), "1. d4 *");
    EXPECT_EQ(games[2].White, "");
}

TEST(Pgn, TagValuesAreUtf8) {
    struct Case {
        const char* name;
        std::string text;
        const char* white; // UTF-8
    };
    const Case cases[] = {
        {"UTF-8", "[White \"Таль\"]\n*", "Таль"},
        {"UTF-8 after a byte-order mark", "\xEF\xBB\xBF[White \"Таль\"]\n*", "Таль"},
        {"Windows-1251", Cp("[White \"Таль\"]\n*"), "Таль"},
        {"Latin-1 is read as Windows-1251", "[White \"R\xE9ti\"]\n*", "Rйti"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadAll(c.text);
        ASSERT_EQ(r.Index.size(), 1u);
        EXPECT_EQ(r.Index[0].White, c.white);
        ASSERT_EQ(r.Games[0].Tags.size(), 1u);
        EXPECT_EQ(r.Games[0].Tags[0].first, "White");
        EXPECT_EQ(r.Games[0].Tags[0].second, c.white);
    }
}

TEST(Pgn, MovesKnowWhereTheyStandAndWhatTheyDid) {
    // The same game with three line ends, with comments in two encodings before a move.
    const std::string comment[] = {"{Таль}", Cp("{Таль}")};
    for (const char* eol : {"\n", "\r\n", "\r"})
        for (const auto& c : comment) {
            const std::string text = std::string("[Event \"x\"]") + eol + eol + "1. e4 " + c +
                                     " d5 2. exd5 Qxd5 3. Nc3" + eol + "Qa5 4. d4 Nf6 5. Nf3 Bf5 " +
                                     eol + "6. Bb5+ c6 7. Bc4 e6 8. O-O Bb4 9. Bd2 O-O 1/2-1/2";
            SCOPED_TRACE(testing::PrintToString(text));
            const Read r = ReadAll(text);
            ASSERT_EQ(r.Index.size(), 1u);
            ASSERT_EQ(r.Errors[0].Reason, pgn::Ok) << r.Errors[0].Text;
            const auto& moves = r.Games[0].Moves;
            ASSERT_EQ(moves.size(), 18u);
            EXPECT_EQ(moves[1].San, "d5");
            EXPECT_EQ(moves[1].Line, 3);
            EXPECT_EQ(moves[1].Column, 14); // the comment's letters count once each
            EXPECT_EQ(moves[5].San, "Qa5");
            EXPECT_EQ(moves[5].Line, 4);
            EXPECT_EQ(moves[5].Column, 1);
            EXPECT_EQ(moves[12].Line, 5);
            EXPECT_EQ(moves[12].Column, 15);
            EXPECT_EQ(moves[2].M.From, (rules::Square{5, 4})); // exd5
            EXPECT_TRUE(moves[2].M.Capture);
            EXPECT_EQ(moves[10].San, "Bb5+");
            EXPECT_TRUE(moves[10].Check);
            EXPECT_FALSE(moves[10].Mate);
            EXPECT_FALSE(moves[11].Check);
            EXPECT_EQ(moves[14].M.Castling, rules::ShortCastling);
            EXPECT_EQ(moves[17].M.Castling, rules::ShortCastling);
            EXPECT_EQ(moves[17].M.From, (rules::Square{5, 8}));
            EXPECT_EQ(r.Games[0].Result, "1/2-1/2");
        }
}

TEST(Pgn, RefusalsSayWhere) {
    struct Case {
        const char* name;
        std::string text;
        int game, line, column, reason;
    };
    const Case cases[] = {
        {"the king left in check", "[Event \"x\"]\n\n1. e4 f5 2. Qh5+ Nf6 *", 1, 3, 18,
         pgn::IllegalMove},
        {"two knights fit", "1. Nf3 Nf6 2. Nd4 Nd5 3. Nc3 Nc6 4. Nb5 *", 1, 1, 37,
         pgn::AmbiguousMove},
        {"no such move", "1. e4 e5 2. Ke3 *", 1, 1, 13, pgn::NoSuchMove},
        {"not a move", "1. e4 Xy7 *", 1, 1, 7, pgn::NotAMove},
        {"Russian letters are not PGN", Cp("1. e4 e5 2. Кf3 *"), 1, 1, 13, pgn::NotAMove},
        {"a character PGN does not use", "1. e4 @ e5 *", 1, 1, 7, pgn::BadToken},
        {"a string in the moves", "1. e4 \"e5\" *", 1, 1, 7, pgn::BadToken},
        {"a string starting a game", "\"x;\" 1. e4 *", 1, 1, 1, pgn::BadToken},
        {"\")\" without \"(\"", "1. e4 ) e5 *", 1, 1, 7, pgn::StrayParenthesis},
        {"a variation not closed", "1. e4 (1. d4 d5 e5 *", 1, 1, 7, pgn::UnclosedVariation},
        {"a comment not closed", "1. e4 {no end\n\n1. d4 *", 1, 1, 7, pgn::UnclosedComment},
        {"a set-up position",
         "[Event \"x\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. Ke2 *", 1, 3,
         1, pgn::SetUpPosition},
        {"SetUp without FEN", "[SetUp \"1\"]\n\n1. e4 *", 1, 1, 1, pgn::SetUpPosition},
        {"a FEN game without moves", "[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n", 1, 1, 1,
         pgn::SetUpPosition},
        {"another variant", "[Event \"x\"]\n  [Variant \"Chess960\"]\n\n1. e4 *", 1, 2, 3,
         pgn::Variant},
        {"a tag value without quotes", "[White Kasparov]\n\n1. e4 *", 1, 1, 8, pgn::BadTag},
        {"a tag not closed", "[White \"Kasparov\"\n\n1. e4 *", 1, 1, 1, pgn::BadTag},
        {"a tag value not closed", "[White \"Kasparov]\n\n1. e4 *", 1, 1, 8, pgn::BadTag},
        {"a tag cut off by the end", "[White", 1, 1, 1, pgn::BadTag},
        {"the second game counts lines from the file's start",
         "[Event \"1\"]\n\n1. e4 *\n\n[Event \"2\"]\n\n1. d4 e5 2. e4 Nf6 3. Ke3 *", 2, 7, 23,
         pgn::NoSuchMove},
        {"UTF-8 letters count once", "{Таль} 1. e5 *", 1, 1, 11, pgn::NoSuchMove},
        {"Windows-1251 letters count once", Cp("{Таль} 1. e5 *"), 1, 1, 11, pgn::NoSuchMove},
        {"a lone CR ends a line", "[Event \"x\"]\r\r1. e4\re6 Ke3 *", 1, 4, 4, pgn::NoSuchMove},
        {"CR LF ends a line once", "[Event \"x\"]\r\n\r\n1. e4\r\ne6 Ke3 *", 1, 4, 4,
         pgn::NoSuchMove},
        {"a byte-order mark is no column",
         "\xEF\xBB\xBF"
         "1. e5 *",
         1, 1, 4, pgn::NoSuchMove},
        {"a game starting inside a line", "1. e4 1-0 1. d4 e5 2. Ke3 *", 2, 1, 23, pgn::NoSuchMove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadAll(c.text);
        ASSERT_GE(r.Errors.size(), static_cast<std::size_t>(c.game));
        const Error& e = r.Errors[static_cast<std::size_t>(c.game - 1)];
        EXPECT_EQ(e.Reason, c.reason) << e.Text;
        EXPECT_EQ(e.Game, c.game);
        EXPECT_EQ(e.Line, c.line);
        EXPECT_EQ(e.Column, c.column);
        EXPECT_FALSE(e.Text.empty());
        EXPECT_FALSE(pgn::ReasonTextRu(e.Reason).empty());
        for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(c.game); ++i)
            EXPECT_EQ(r.Errors[i].Reason, pgn::Ok);
    }
}

TEST(Pgn, RealGames) {
    // Typed from the published moves; the final positions are pgn-extract's.
    const std::string text = R"([Event "Paris"]
[Date "1858.??.??"]
[White "Paul Morphy"]
[Black "Duke Karl / Count Isouard"]
[Result "1-0"]

1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7
8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7
14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0

[Event "London"]
[Date "1851.06.21"]
[White "Adolf Anderssen"]
[Black "Lionel Kieseritzky"]
[Result "1-0"]

1. e4 e5 2. f4 exf4 3. Bc4 Qh4+ 4. Kf1 b5 5. Bxb5 Nf6 6. Nf3 Qh6 7. d3 Nh5
8. Nh4 Qg5 9. Nf5 c6 10. g4 Nf6 11. Rg1 cxb5 12. h4 Qg6 13. h5 Qg5 14. Qf3 Ng8
15. Bxf4 Qf6 16. Nc3 Bc5 17. Nd5 Qxb2 18. Bd6 Bxg1 19. e5 Qxa1+ 20. Ke2 Na6
21. Nxg7+ Kd8 22. Qf6+ Nxf6 23. Be7# 1-0

[Event "Amsterdam"]
[Date "1889.08.??"]
[White "Emanuel Lasker"]
[Black "Johann Bauer"]
[Result "1-0"]

1. f4 d5 2. e3 Nf6 3. b3 e6 4. Bb2 Be7 5. Bd3 b6 6. Nc3 Bb7 7. Nf3 Nbd7 8. O-O O-O
9. Ne2 c5 10. Ng3 Qc7 11. Ne5 Nxe5 12. Bxe5 Qc6 13. Qe2 a6 14. Nh5 Nxh5
15. Bxh7+ Kxh7 16. Qxh5+ Kg8 17. Bxg7 Kxg7 18. Qg4+ Kh7 19. Rf3 e5 20. Rh3+ Qh6
21. Rxh6+ Kxh6 22. Qd7 Bf6 23. Qxb7 Kg7 24. Rf1 Rab8 25. Qd7 Rfd8 26. Qg4+ Kf8
27. fxe5 Bg7 28. e6 Rb7 29. Qg6 f6 30. Rxf6+ Bxf6 31. Qxf6+ Ke8 32. Qh8+ Ke7
33. Qg7+ Kxe6 34. Qxb7 Rd6 35. Qxa6 d4 36. exd4 cxd4 37. h4 d3 38. Qxd3 1-0

[Event "Albin Counter-Gambit, the Lasker trap"]
[Result "0-1"]

1. d4 d5 2. c4 e5 3. dxe5 d4 4. e3 Bb4+ 5. Bd2 dxe3 6. Bxb4 exf2+ 7. Ke2 fxg1=N+
8. Rxg1 Bg4+ 0-1

[Event "Ann Arbor"]
[Date "1928.??.??"]
[White "Gunnar Gundersen"]
[Black "A H Faul"]
[Result "1-0"]

1. d4 e6 2. e4 d5 3. e5 c5 4. c3 cxd4 5. cxd4 Bb4+ 6. Nc3 Nc6 7. Nf3 Nge7 8. Bd3 O-O
9. Bxh7+ Kxh7 10. Ng5+ Kg6 11. h4 Nxd4 12. Qg4 f5 13. h5+ Kh6 14. Nxe6+ g5
15. hxg6# 1-0
)";
    struct Expected {
        std::size_t halfMoves;
        const char* fen;
    };
    const Expected expected[] = {
        {33, "1n1Rkb1r/p4ppp/4q3/4p1B1/4P3/8/PPP2PPP/2K5 b k - 1 17"},
        {45, "r1bk3r/p2pBpNp/n4n2/1p1NP2P/6P1/3P4/P1P1K3/q5b1 b - - 1 23"},
        {75, "8/8/1p1rk3/8/7P/1P1Q4/P1PP2P1/6K1 b - - 0 38"},
        {16, "rn1qk1nr/ppp2ppp/8/4P3/1BP3b1/8/PP2K1PP/RN1Q1BR1 w kq - 1 9"},
        {29, "r1bq1r2/pp2n3/4N1Pk/3pPp2/1b1n2Q1/2N5/PP3PP1/R1B1K2R b KQ - 0 15"},
    };
    const Read r = ReadAll(text);
    ASSERT_EQ(r.Index.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("game " + std::to_string(i + 1));
        ASSERT_EQ(r.Errors[i].Reason, pgn::Ok) << r.Errors[i].Text;
        const Game& g = r.Games[i];
        EXPECT_EQ(g.Moves.size(), expected[i].halfMoves);
        EXPECT_EQ(g.Final.Fen(), expected[i].fen);
        // Replaying the moves reaches the same position.
        rules::Position p = rules::Position::Initial();
        for (const auto& m : g.Moves) ASSERT_TRUE(p.Make(m.M)) << m.San;
        EXPECT_EQ(p, g.Final);
    }
    const auto& opera = r.Games[0].Moves;
    EXPECT_EQ(opera[22].M.Castling, rules::LongCastling);
    EXPECT_TRUE(opera.back().Mate);
    const auto& trap = r.Games[3].Moves;
    EXPECT_EQ(trap[13].M.Promotion, rules::Knight); // fxg1=N+
    EXPECT_TRUE(trap[13].M.Capture);
    EXPECT_TRUE(trap[13].Check);
    const auto& gundersen = r.Games[4].Moves;
    EXPECT_TRUE(gundersen.back().M.EnPassant); // mate by en passant
    EXPECT_TRUE(gundersen.back().Mate);
}

// Listing many games resolves none of their moves: every game here has an illegal one.
TEST(Pgn, IndexOfManyGamesResolvesNoMove) {
    const int games = 100000;
    const std::string text = Repeat("[White \"W\"]\n1. e5 *\n", games);
    const auto index = pgn::IndexGames(text);
    ASSERT_EQ(index.size(), static_cast<std::size_t>(games));
    for (const auto& e : index) ASSERT_EQ(e.Moves, 1);
    EXPECT_EQ(index.back().Line, 2 * games - 1);
    Game g;
    Error e;
    EXPECT_FALSE(pgn::ReadGame(text, index[49999], 50000, g, e));
    EXPECT_EQ(e.Reason, pgn::NoSuchMove);
    EXPECT_EQ(e.Game, 50000);
    EXPECT_EQ(e.Line, 100000);
    EXPECT_EQ(e.Column, 4);
}

TEST(Pgn, HostileInput) {
    Game g;
    Error e;
    {
        SCOPED_TRACE("over the size limit");
        const std::string big(pgn::kMaxPgnBytes + 1, ' ');
        Error ie;
        EXPECT_TRUE(pgn::IndexGames(big, &ie).empty());
        EXPECT_EQ(ie.Reason, pgn::TooLarge);
        EXPECT_FALSE(pgn::ReadGame(big, GameEntry{}, 1, g, e));
        EXPECT_EQ(e.Reason, pgn::TooLarge);
    }
    {
        SCOPED_TRACE("binary");
        std::string bytes;
        for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 167 + 13) % 256);
        Error ie;
        pgn::IndexGames(bytes, &ie);
        EXPECT_EQ(ie.Reason, pgn::Binary);
        // The index stops before the game the byte is in, and says where it is.
        const std::string text = "1. e4 *\n1. d4 \x01 d5 *\n1. c4 *";
        const auto index = pgn::IndexGames(text, &ie);
        EXPECT_EQ(index.size(), 1u);
        EXPECT_EQ(ie.Reason, pgn::Binary);
        EXPECT_EQ(ie.Game, 2);
        EXPECT_EQ(ie.Line, 2);
        EXPECT_EQ(ie.Column, 7);
        // A game handed to ReadGame by hand says the same.
        const std::string second = text.substr(8);
        GameEntry whole;
        whole.Size = second.size();
        EXPECT_FALSE(pgn::ReadGame(second, whole, 2, g, e));
        EXPECT_EQ(e.Reason, pgn::Binary);
        EXPECT_EQ(e.Column, 7);
    }
    {
        SCOPED_TRACE("100,000 half-moves on one line");
        const std::string text = "1. e4 e5" + Repeat(" Nf3 Nf6 Ng1 Ng8", 24999) + " Nf3 Nf6 *";
        const Read r = ReadAll(text);
        ASSERT_EQ(r.Index.size(), 1u);
        EXPECT_EQ(r.Index[0].Moves, 100000);
        ASSERT_EQ(r.Errors[0].Reason, pgn::Ok) << r.Errors[0].Text;
        ASSERT_EQ(r.Games[0].Moves.size(), 100000u);
        EXPECT_EQ(static_cast<std::size_t>(r.Games[0].Moves.back().Column), text.size() - 4);
    }
    {
        SCOPED_TRACE("variations nested 10,000 deep");
        const std::string open = Repeat("(1. d4 ", 10000);
        Read r = ReadAll("1. e4 " + open + Repeat(")", 10000) + " e5 *");
        ASSERT_EQ(r.Index.size(), 1u);
        EXPECT_EQ(r.Errors[0].Reason, pgn::Ok) << r.Errors[0].Text;
        EXPECT_EQ(Sans(r.Games[0]), "e4 e5");
        r = ReadAll("1. e4 " + open + " e5 *");
        ASSERT_EQ(r.Index.size(), 1u);
        EXPECT_EQ(r.Errors[0].Reason, pgn::UnclosedVariation);
        EXPECT_EQ(r.Errors[0].Column, 7);
    }
    {
        SCOPED_TRACE("a tag of 1 MB");
        const std::string value(1 << 20, 'a');
        const Read r = ReadAll("[Event \"" + value + "\"]\n\n1. e4 *");
        ASSERT_EQ(r.Index.size(), 1u);
        EXPECT_EQ(r.Index[0].Event, value);
        EXPECT_EQ(r.Errors[0].Reason, pgn::Ok);
        EXPECT_EQ(r.Games[0].Tags.at(0).second, value);
    }
    {
        SCOPED_TRACE("a word of 1 MB");
        const Read r = ReadAll("1. " + std::string(1 << 20, 'a') + " *");
        ASSERT_EQ(r.Index.size(), 1u);
        EXPECT_EQ(r.Errors[0].Reason, pgn::NotAMove);
        EXPECT_EQ(r.Errors[0].Token.size(), 40u);
    }
    {
        SCOPED_TRACE("an entry outside the file");
        GameEntry outside;
        outside.Offset = 5;
        outside.Size = 10;
        EXPECT_FALSE(pgn::ReadGame("1. e4 *", outside, 3, g, e));
        EXPECT_EQ(e.Reason, pgn::NoSuchGame);
        EXPECT_EQ(e.Game, 3);
    }
}
