#include "ChessGame.h"
#include "Cp1251.h"
#include "MemoryBytes.h"
#include "Move.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace chess;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<pgn::PlayedMove> GameOf(const std::string& file, int number) {
    const std::vector<pgn::GameEntry> games = pgn::IndexGames(file);
    pgn::Game game;
    pgn::Error error;
    EXPECT_TRUE(
        pgn::ReadGame(file, games.at(static_cast<std::size_t>(number) - 1), number, game, error))
        << error.Text;
    return game.Moves;
}

// The position after each move by the rules of chess, square by square as the program's Field.
std::vector<std::vector<int32_t>> ChessBoards(const std::vector<pgn::PlayedMove>& moves) {
    std::vector<std::vector<int32_t>> boards;
    rules::Position p = rules::Position::Initial();
    for (const pgn::PlayedMove& m : moves) {
        EXPECT_TRUE(p.Make(m.M));
        std::vector<int32_t> b;
        for (int f = 1; f <= 8; ++f)
            for (int r = 1; r <= 8; ++r) b.push_back(p.PieceAt({f, r}));
        boards.push_back(b);
    }
    return boards;
}

std::vector<std::vector<int32_t>> ProgramBoards(TGameState g, std::size_t halfMoves) {
    std::vector<std::vector<int32_t>> boards;
    ResetGame(g);
    for (std::size_t i = 0; i < halfMoves; ++i) {
        const TurnAction a = PlayTurn(g);
        if (a == TurnAction::None || a == TurnAction::WrongPiece) break;
        std::vector<int32_t> b;
        for (int f = 1; f <= 8; ++f)
            for (int r = 1; r <= 8; ++r) b.push_back(g.Field[f][r]);
        boards.push_back(b);
    }
    return boards;
}

} // namespace

TEST(ChessGame, RecordTexts) {
    struct Case {
        const char* fen;
        const char* san;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3", "Кg1-f3"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4", "e2-e4"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "0-0"},
        {"r3k2r/8/8/8/8/8/8/3K4 b kq - 0 1", "O-O-O+", "0-0-0+"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=Q+", "b7-b8Ф+"},
        {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", "b1=N", "b2-b1К"},
        {"rnbqkbnr/ppppp2p/8/5pp1/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "Qh5#", "Фd1-h5x"},
        {"7k/8/6Q1/8/8/8/8/K7 w - - 0 1", "Qf7", "Фg6-f7*"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5-d6"},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "Ke2", "Крe1-e2"},
    };
    for (const Case& c : cases) {
        rules::Position p;
        ASSERT_TRUE(p.FromFen(c.fen)) << c.fen;
        pgn::PlayedMove m;
        const rules::SanResult r = rules::PlaySan(p, c.san);
        ASSERT_TRUE(r.Ok) << c.san;
        m.M = r.M;
        m.Check = p.InCheck();
        m.Mate = p.Checkmate();
        m.Stalemate = p.Stalemate();
        EXPECT_EQ(RecordText(m), cp1251::FromUtf8(c.text)) << c.san;
    }
}

// A PGN game in the window, and its record written by --convert and opened as a record:
// the same boards as chess gives, after every half-move, where the game shows how castling
// went (both games here castle and then move the castled rook or king).
TEST(ChessGame, PgnGameAndItsRecordReplayToTheBoardsOfChess) {
    const std::string file = ReadFile(TEST_DATA_DIR "/pgn/games.pgn");
    for (int number : {1, 2}) {
        const std::vector<pgn::PlayedMove> moves = GameOf(file, number);
        const auto chessBoards = ChessBoards(moves);
        ASSERT_FALSE(chessBoards.empty());

        TGameState asGame;
        MemoryRows rows(1);
        RecordReader reader;
        ASSERT_TRUE(LoadChessGame(moves, reader, rows, asGame)) << number;
        EXPECT_EQ(rows.RowCount(), static_cast<int>(moves.size() + 1) / 2 + 1);
        EXPECT_EQ(ProgramBoards(asGame, moves.size()), chessBoards) << number;

        const std::string record = RecordBytes(moves);
        MemoryBytes source(record);
        MemoryRows recordRows(1);
        RecordReader recordReader;
        recordReader.ReadLines(source, recordRows);
        TGameState asRecord;
        ASSERT_TRUE(recordReader.Decode(recordRows, asRecord)) << number;
        EXPECT_EQ(ProgramBoards(asRecord, moves.size()), chessBoards) << number;
    }
}

// Nothing after a castling shows how it went: the PGN game puts king and rook on their chess
// squares, the record made from it reads the exchange.
TEST(ChessGame, ACastlingNothingLaterShowsStaysTheExchangeInTheRecord) {
    const std::string file = "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 *";
    const std::vector<pgn::PlayedMove> moves = GameOf(file, 1);
    TGameState asGame;
    MemoryRows rows(1);
    RecordReader reader;
    ASSERT_TRUE(LoadChessGame(moves, reader, rows, asGame));
    ReplayTo(asGame, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(asGame.Field[FileG][Rank1], King);
    EXPECT_EQ(asGame.Field[FileF][Rank1], Rook);

    const std::string record = RecordBytes(moves);
    MemoryBytes source(record);
    RecordReader recordReader;
    recordReader.ReadLines(source, rows);
    TGameState asRecord;
    ASSERT_TRUE(recordReader.Decode(rows, asRecord));
    ReplayTo(asRecord, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(asRecord.Field[FileH][Rank1], King);
    EXPECT_EQ(asRecord.Field[FileE][Rank1], Rook);
}

TEST(ChessGame, ShortNotation) {
    struct Case {
        const char* record;
        bool ok;
        std::size_t moves;
        int row, col; // of the first text that does not resolve
        const char* long1;
    };
    const std::vector<Case> cases = {
        {"e4; e5\nКf3; Кc6\nСb5; a6\n", true, 6, 0, 0, "e2-e4; e7-e5\r\nКg1-f3; Кb8-c6\r\n"},
        {"e4; e5\nNf3; Nc6\nBb5; a6\n", true, 6, 0, 0, "e2-e4; e7-e5\r\nКg1-f3; Кb8-c6\r\n"},
        {"e2-e4; e5\nКg1-f3; Кc6\nСc4; Сc5\n0-0; Кf6\n", true, 8, 0, 0,
         "e2-e4; e7-e5\r\nКg1-f3; Кb8-c6\r\n"},
        {"e4; e5\nКрe2; Крe7\nd4;\n", true, 5, 0, 0, "e2-e4; e7-e5\r\nКрe1-e2; Крe8-e7\r\n"},
        {"e4; e5\nКf3; Кf6\nКe5; Кe4\nКf7; Крf7x\n", true, 8, 0, 0,
         "e2-e4; e7-e5\r\nКg1-f3; Кg8-f6\r\n"},
        {"e4; e5\nКe3; Кc6\n", false, 2, 2, 1, ""},          // no knight goes to e3
        {"e4; e5\nКf3; Кc6\nКd4; e4\n", false, 5, 3, 2, ""}, // the e4 pawn blocks e5-e4
        {"e4;\nd4; d5\n", false, 1, 2, 1, ""},               // a move after the game ended
    };
    for (const Case& c : cases) {
        const std::string bytes = cp1251::FromUtf8(c.record);
        MemoryBytes source(bytes);
        MemoryRows rows(1);
        RecordReader reader;
        reader.ReadLines(source, rows);
        const ShortNotation s = ReadShortNotation(rows);
        EXPECT_EQ(s.Ok, c.ok) << c.record;
        EXPECT_EQ(s.Moves.size(), c.moves) << c.record;
        if (!c.ok) {
            EXPECT_EQ(s.Row, c.row) << c.record;
            EXPECT_EQ(s.Col, c.col) << c.record;
            EXPECT_FALSE(s.Reason.empty()) << c.record;
        } else {
            const std::string start = cp1251::FromUtf8(c.long1);
            EXPECT_EQ(RecordBytes(s.Moves).substr(0, start.size()), start) << c.record;
        }
    }
}

TEST(ChessGame, PgnFilesAreToldFromRecords) {
    struct Case {
        const char* path;
        const char* bytes;
        bool pgn;
    };
    const std::vector<Case> cases = {
        {"a.pgn", "e2-e4; e7-e5", true},
        {"dir.pgn/A.PGN", "", true},
        {"game.txt", "\xEF\xBB\xBF\r\n  [Event \"x\"]", true},
        {"game.txt", "e2-e4; e7-e5", false},
        {"dir.pgn/game", "e2-e4;", false},
        {"game", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPgnFile(c.path, c.bytes), c.pgn) << c.path;
}
