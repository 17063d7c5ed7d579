#include "Cp1251.h"
#include "ModelTestUtil.h"
#include "Move.h"
#include "Reading.h"
#include "Record.h"
#include "Squares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace chess;

namespace {

struct Loaded {
    TGameState g;
    std::vector<TReadingNote> notes;
    bool ok = false;
};

class NoteCatcher final : public RecordObserver {
public:
    void OnLine(int, const LineParts&) override {}
    void OnText(std::size_t, std::string_view, const DecodeResult&) override {}
    void OnReadings(const std::vector<TReadingNote>& n) override { notes = n; }
    std::vector<TReadingNote> notes;
};

// A record's bytes through the reader, as the window loads it.
Loaded LoadBytes(const std::string& bytes) {
    Loaded l;
    RecordReader reader;
    MemoryRows rows;
    StringSource src(bytes);
    NoteCatcher catcher;
    reader.ReadLines(src, rows);
    l.ok = reader.Decode(rows, l.g, &catcher);
    l.notes = catcher.notes;
    return l;
}

Loaded Load(std::string_view utf8) { return LoadBytes(cp1251::FromUtf8(utf8)); }

int64_t Texts(const TGameState& g) {
    int64_t n = 0;
    for (std::size_t i = 0; i < g.Turns.size(); ++i)
        n += !(g.Turns[i] == TTurn{} && g.TurnKinds[i] == 0);
    return n;
}

// The placement part of FEN, for boards compared with published games.
std::string Placement(const TField& f) {
    std::string s;
    for (int rank = 8; rank >= 1; --rank) {
        int empty = 0;
        for (int file = 1; file <= 8; ++file) {
            const int32_t code = f[file][rank];
            if (code == 0) {
                ++empty;
                continue;
            }
            if (empty) s += static_cast<char>('0' + empty);
            empty = 0;
            const char letter = " KQRBNP"[std::abs(code)];
            s += code > 0 ? letter : static_cast<char>(letter - 'A' + 'a');
        }
        if (empty) s += static_cast<char>('0' + empty);
        if (rank > 1) s += '/';
    }
    return s;
}

struct Sqc {
    Sq At;
    int32_t Code;
};

const char* const kItalian = "e2-e4; e7-e5\nКg1-f3; Кb8-c6\nСf1-c4; Сf8-c5\n";

} // namespace

TEST(DecodeText, PromotionLetters) {
    struct Case {
        const char* text;
        int32_t side;
        int32_t becomes;
        const char* mark; // the mark kept, "" for none
    };
    const std::vector<Case> cases = {
        {"e7-e8Ф", 1, Queen, ""},
        {"e7-e8=Ф", 1, Queen, ""},
        {"e7-e8Ф+", 1, Queen, "+"},
        {"e7-e8=Лx", 1, Rook, "x"},
        {"d7-c8С", 1, Bishop, ""},
        {"e7-e8К", 1, Knight, ""},
        {"e2-e1К*", -1, Knight, "*"},
        {"e7-e8Ф++", 1, Queen, ""},
        // Not a promotion: the text reads as it always has.
        {"e7-e8Кр", 1, 0, ""},  // a king is no piece a pawn becomes
        {"e2-e1Ф", 1, 0, "Ф"},  // rank 1 is not white's last rank
        {"e7-e8Ф", -1, 0, "Ф"}, // nor rank 8 black's
        {"e7-e8Ф", 0, 0, "Ф"},  // no side given
        {"Лe7-e8Ф", 1, 0, "Ф"}, // not a pawn
        {"e6-e7Ф", 1, 0, "Ф"},  // not the last rank
        {"e7-e8=", 1, 0, "="},  // no letter
        {"e7-e8Q", 1, 0, "Q"},  // a Latin letter
    };
    for (const Case& c : cases) {
        TTurn turn;
        int32_t kind = 0;
        char mark = 0;
        const std::string text = cp1251::FromUtf8(c.text);
        const DecodeResult r = DecodeText(text, turn, kind, mark, c.side);
        EXPECT_TRUE(r.Ok()) << c.text;
        EXPECT_EQ(r.Becomes, c.becomes) << c.text;
        EXPECT_EQ(mark == 0 ? std::string() : std::string(1, mark), cp1251::FromUtf8(c.mark))
            << c.text;
    }
}

TEST(Reading, CastlingPromotionAndEnPassant) {
    struct Case {
        const char* name;
        std::string record;
        int64_t stop;           // half-moves played; -1: every text
        std::vector<Sqc> after; // squares after the replay
        std::vector<TReadingNote> notes;
    };
    const std::string italian = kItalian;
    const std::string queensGambit =
        "d2-d4; d7-d5\nКb1-c3; Кb8-c6\nСc1-f4; Сc8-f5\nФd1-d2; Фd8-d7\n";
    const std::string pawnRace = "a2-a4; h7-h5\na4-a5; h5-h4\na5-a6; h4-h3\na6-b7; h3-g2\n";
    // clang-format off
    const std::vector<Case> cases = {
        {"white 0-0 stays the exchange when nothing later contradicts it",
         italian + "0-0; Кg8-f6\nЛe1-e2; d7-d6", -1,
         {{"e1", 0}, {"e2", Rook}, {"h1", King}, {"f1", 0}, {"g1", 0}}, {}},
        {"white 0-0 as in chess: the king later moves from g1",
         italian + "0-0; Кg8-f6\nКрg1-h1; d7-d6", -1,
         {{"e1", 0}, {"f1", Rook}, {"g1", 0}, {"h1", King}}, {{6, 8}}},
        {"white 0-0 as in chess: the rook later moves from f1",
         italian + "0-0; Кg8-f6\nЛf1-e1; d7-d6", -1,
         {{"e1", Rook}, {"f1", 0}, {"g1", King}, {"h1", 0}}, {{6, 8}}},
        {"white 0-0-0 as in chess",
         queensGambit + "0-0-0; e7-e6\nКрc1-b1; f7-f6", -1,
         {{"a1", 0}, {"b1", King}, {"c1", 0}, {"d1", Rook}, {"e1", 0}}, {{8, 10}}},
        {"black 0-0 as in chess",
         "e2-e4; e7-e5\nКg1-f3; Кg8-f6\nСf1-c4; Сf8-c5\nd2-d3; 0-0\nh2-h3; Лf8-e8", -1,
         {{"e8", -Rook}, {"f8", 0}, {"g8", -King}, {"h8", 0}}, {{7, 9}}},
        {"black 0-0-0 as in chess",
         "d2-d4; d7-d5\nКb1-c3; Кb8-c6\nСc1-f4; Сc8-f5\ne2-e3; Фd8-d7\nСf1-d3; 0-0-0\nКg1-f3; Крc8-b8", -1,
         {{"a8", 0}, {"b8", -King}, {"c8", 0}, {"d8", -Rook}, {"e8", 0}}, {{9, 11}}},
        {"no reading gets past a king that left e1: the failure stands",
         italian + "0-0; Кg8-f6\nКрe1-e2;", 8,
         {{"e1", Rook}, {"h1", King}}, {}},
        {"of two castlings the latest that gets past is read as in chess",
         italian + "0-0; Кg8-f6\nЛe1-e2; d7-d6\nКрh1-e1; a7-a6\nЛe2-h1; b7-b6\n0-0; a6-a5\nКрg1-h1; b6-b5", -1,
         {{"e1", 0}, {"f1", Rook}, {"h1", King}}, {{14, 16}}},
        {"two castlings and a promotion in one record",
         "e2-e4; d7-d5\nКg1-f3; Кb8-c6\nСf1-c4; Сc8-f5\n0-0; Фd8-d7\nЛf1-e1; 0-0-0\n"
         "h2-h4; Крc8-b8\nh4-h5; a7-a6\nh5-h6; a6-a5\nh6-g7; a5-a4\ng7-h8; a4-a3\nФd1-e2; a3-b2\nФh8-g8;", -1,
         {{"g1", King}, {"f1", 0}, {"e1", Rook}, {"b8", -King}, {"d8", -Rook}, {"h8", 0}, {"g8", Queen}, {"b2", -Pawn}},
         {{6, 8}, {9, 11}, {18, 22}}},
        {"promotion by evidence, both sides",
         pawnRace + "b7-a8; g2-h1\nФa8-b8; Фh1-g1", -1,
         {{"b8", Queen}, {"a8", 0}, {"g1", -Queen}, {"h1", 0}}, {{8, 10}, {9, 11}}},
        {"under-promotion by evidence",
         pawnRace + "b7-a8; g2-h1\nКa8-b6; Лh1-h2", -1,
         {{"b6", Knight}, {"h2", -Rook}}, {{8, 10}, {9, 11}}},
        {"promotion by letter, with and without =, and under-promotion",
         pawnRace + "b7-a8=Л; g2-h1К+\nЛa8-b8; Кh1-f2", -1,
         {{"b8", Rook}, {"f2", -Knight}}, {}},
        {"a pawn that stays a pawn where nothing later names another piece",
         pawnRace + "b7-a8; g2-h1\na8-a7; h1-h2", -1,
         {{"a7", Pawn}, {"h2", -Pawn}}, {}},
        {"a king from the promotion square is no evidence",
         pawnRace + "b7-a8; g2-h1\nКрa8-b8;", 10, {{"a8", Pawn}}, {}},
        {"white takes en passant",
         "e2-e4; a7-a6\ne4-e5; d7-d5\ne5-d6; c7-d6", -1,
         {{"d5", 0}, {"e5", 0}, {"d6", -Pawn}}, {}},
        {"black takes en passant",
         "a2-a3; e7-e5\na3-a4; e5-e4\nd2-d4; e4-d3", -1,
         {{"d4", 0}, {"e4", 0}, {"d3", -Pawn}}, {}},
        {"a diagonal step onto an empty square that is no en passant",
         "e2-e4; d7-d5\ne4-e5; a7-a6\ne5-d6; c7-c6", -1,
         {{"d5", -Pawn}, {"d6", Pawn}}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Loaded l = Load(c.record);
        ASSERT_TRUE(l.ok) << c.name;
        const int64_t played = ReplayTo(l.g, INT64_MAX);
        EXPECT_EQ(played, c.stop < 0 ? Texts(l.g) : c.stop) << c.name;
        for (const Sqc& s : c.after)
            EXPECT_EQ(At(l.g, s.At), s.Code)
                << c.name << ": " << char('a' + s.At.File - 1) << s.At.Rank;
        ASSERT_EQ(l.notes.size(), c.notes.size()) << c.name;
        for (std::size_t k = 0; k < c.notes.size(); ++k) {
            EXPECT_EQ(l.notes[k].Turn, c.notes[k].Turn) << c.name;
            EXPECT_EQ(l.notes[k].ShownBy, c.notes[k].ShownBy) << c.name;
        }
    }
}

// A list not made by the reader may hold any square numbers: settling reads nothing outside
// the board for them, and stops where the replay stops.
TEST(Reading, SquaresOffTheBoardInAListMadeByHand) {
    TGameState g;
    g.Turns = {{5, 2, 5, 4}, {5, 7, 5, 5}, {9, 2, 5, 4}, {-3, 7, 4, 5}, {7, 1, 6, 3}};
    g.TurnKinds = {Pawn, Pawn, Pawn, Pawn, Knight};
    g.TurnMarks.assign(5, 0);
    EXPECT_TRUE(SettleReadings(g).empty());
    EXPECT_EQ(ReplayTo(g, INT64_MAX), 2);
}

TEST(Reading, EnPassantEmptiesTheTakenSquareBeforeTheSlide) {
    Loaded l = Load("e2-e4; a7-a6\ne4-e5; d7-d5\ne5-d6;");
    ASSERT_TRUE(l.ok);
    ReplayTo(l.g, 4);
    const TurnPlan p = PlanTurn(l.g);
    ASSERT_EQ(p.Action, TurnAction::Ordinary);
    EXPECT_EQ(p.TakenFile, FileD);
    EXPECT_EQ(p.TakenRank, Rank5);
    LiftPieces(l.g, p);
    EXPECT_EQ(At(l.g, "d5"), 0);
    EXPECT_EQ(At(l.g, "e5"), 0);
    PlacePieces(l.g, p);
    EXPECT_EQ(At(l.g, "d6"), Pawn);
}

// A long record is settled along its decoding, stretch by stretch: the same readings and
// notes as settling the whole decoded list at once.
TEST(Reading, SettledAlongTheDecodingAsAfterIt) {
    std::string record = "0-0; 0-0\n";
    auto shuffle = [&](int lines) {
        for (int k = 0; k < lines; ++k)
            record += k % 2 == 0 ? "Кb1-c3; Кb8-c6\n" : "Кc3-b1; Кc6-b8\n";
    };
    shuffle(4094); // the castlings' evidence comes after the first stretch of rows
    record += "Крg1-e1; Лf8-h8\n";
    shuffle(4090);
    record += "a2-a8; h7-h1\n";
    shuffle(10);
    record += "Фa8-a5; Кh1-g3\n";
    Loaded l = Load(record);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.notes.size(), 4u);
    TGameState whole = l.g;
    for (uint8_t& r : whole.TurnReadings)
        if ((r & kByLetter) == 0) r = 0; // what the texts alone say
    const std::vector<TReadingNote> notes = SettleReadings(whole);
    EXPECT_EQ(whole.TurnReadings, l.g.TurnReadings);
    ASSERT_EQ(notes.size(), l.notes.size());
    for (std::size_t k = 0; k < notes.size(); ++k) {
        EXPECT_EQ(notes[k].Turn, l.notes[k].Turn);
        EXPECT_EQ(notes[k].ShownBy, l.notes[k].ShownBy);
    }
    EXPECT_EQ(ReplayTo(l.g, INT64_MAX), Texts(l.g));
}

// Real games typed from their published moves, castling and promotion as in chess; the
// boards after the last half-move are those of the published games.
TEST(Reading, RealGamesReplayToTheEndWithTheBoardsOfChess) {
    struct Game {
        const char* file;
        int64_t halfMoves;
        const char* placement;
    };
    const std::vector<Game> games = {
        {"steinitz-zukertort-1886.txt", 97, "4Q3/5p1k/5P1p/4p1pP/p5P1/q4P2/5B2/5K2"},
        {"alekhine-wolf-1922.txt", 79, "5Q2/7p/1p4p1/6R1/1P4kP/r7/3q1PP1/6K1"},
        {"alekhine-kondr-1925.txt", 107, "8/2k5/2p5/5P2/8/5K2/4RN2/6q1"},
        {"euwe-alekhine-1935.txt", 145, "8/4R3/8/5k2/4p3/6K1/1r6/8"},
    };
    for (const Game& game : games) {
        std::ifstream in(std::string(TEST_DATA_DIR) + "/games/" + game.file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        Loaded l = LoadBytes(bytes.str());
        ASSERT_TRUE(l.ok) << game.file;
        EXPECT_EQ(ReplayTo(l.g, INT64_MAX), game.halfMoves) << game.file;
        EXPECT_EQ(Texts(l.g), game.halfMoves) << game.file;
        EXPECT_EQ(Placement(l.g.Field), game.placement) << game.file;
    }
}

namespace {

// The replay as it was before castling and promotion could be read as in chess: castling
// exchanges king and rook, a pawn stays a pawn, en passant takes nothing. False at a
// wrong piece or an empty text.
bool StepAsBefore(TField& f, int32_t s, const TGameState& g, std::size_t i) {
    const TTurn t = g.Turns[i];
    const int32_t k = g.TurnKinds[i];
    if (t == kLongCastling || t == kShortCastling) {
        const int32_t rook = t == kLongCastling ? FileA : FileH, r = s == 1 ? 1 : 8;
        if (f[FileE][r] != King * s || f[rook][r] != Rook * s) return false;
        f[FileE][r] = Rook * s;
        f[rook][r] = King * s;
        return true;
    }
    if (t == TTurn{} && k == 0) return false;
    if (std::abs(f[t.FromFile][t.FromRank]) != k) return false;
    f[t.FromFile][t.FromRank] = 0;
    f[t.ToFile][t.ToRank] = k * s;
    return true;
}

} // namespace

// Records written for the program as it was replay as they did: a record that replayed to
// its end gives the same board after every half-move, and none replays less far than it did.
TEST(Reading, RecordsReplayAsBefore) {
    namespace fs = std::filesystem;
    int compared = 0;
    for (const char* dir : {APP_DATA_DIR, TEST_DATA_DIR "/check", TEST_DATA_DIR "/render"}) {
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            if (e.path().extension() != ".txt") continue;
            const std::string name = e.path().filename().string();
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            Loaded l = LoadBytes(bytes.str());
            if (!l.ok) continue;
            std::vector<std::string> boards; // as before, after each half-move
            TGameState before;
            ResetGame(before);
            while (boards.size() < l.g.Turns.size() &&
                   StepAsBefore(before.Field, boards.size() % 2 == 0 ? 1 : -1, l.g, boards.size()))
                boards.push_back(Placement(before.Field));
            const bool reachedEnd = static_cast<int64_t>(boards.size()) >= Texts(l.g);
            ResetGame(l.g);
            for (std::size_t i = 0; i < boards.size(); ++i) {
                const TurnAction a = PlayTurn(l.g);
                ASSERT_TRUE(a != TurnAction::None && a != TurnAction::WrongPiece)
                    << name << " " << i;
                if (reachedEnd) {
                    ASSERT_EQ(Placement(l.g.Field), boards[i]) << name << " " << i;
                }
            }
            compared += reachedEnd;
        }
    }
    EXPECT_GE(compared, 5);
}
