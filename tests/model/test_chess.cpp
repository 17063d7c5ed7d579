// The rules: perft against published counts, FEN, making moves, check and mate, SAN.
#include "Chess.h"
#include "Cp1251.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace chess::rules;

namespace {

Position FromFen(const std::string& fen) {
    Position p;
    EXPECT_TRUE(p.FromFen(fen)) << fen;
    return p;
}

Square At(std::string_view name) { return {name[0] - 'a' + 1, name[1] - '0'}; }

// A move in coordinates, "e7e8q", as UCI writes it.
std::string Uci(const Move& m) {
    std::string s = SquareName(m.From) + SquareName(m.To);
    if (m.Promotion) s += " kqrbnp"[m.Promotion];
    return s;
}

// Published node counts: the chess programming wiki's positions 1 to 6 and Martin
// Sedlak's set of special cases, at depths that take a second or two under AddressSanitizer.
struct PerftCase {
    const char* name;
    const char* fen;
    int depth;
    uint64_t nodes;
};
const PerftCase kPerft[] = {
    {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4,
     4085603},
    {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"position 4 mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4,
     422333},
    {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3,
     89890},
    {"en passant pinned along the rank", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
    {"en passant pinned on the diagonal", "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},
    {"en passant gives check", "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
    {"short castling gives check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
    {"long castling gives check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
    {"castling rights", "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
    {"castling prevented", "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
    {"promotion out of check", "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
    {"discovered check", "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
    {"promotion gives check", "4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
    {"under-promotion gives check", "8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
    {"self stalemate", "K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
    {"stalemate and checkmate", "8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
    {"stalemate and checkmate 2", "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
};

} // namespace

TEST(Perft, MatchesPublishedCounts) {
    for (const auto& c : kPerft) {
        SCOPED_TRACE(c.name);
        const Position p = FromFen(c.fen);
        EXPECT_EQ(Perft(p, c.depth), c.nodes);
        // Counting at the last ply without playing must agree with playing it.
        uint64_t played = 0;
        for (const Move& m : p.LegalMoves()) {
            Position next = p;
            ASSERT_TRUE(next.Make(m)) << Uci(m);
            played += Perft(next, 1);
        }
        EXPECT_EQ(played, Perft(p, 2));
    }
}

TEST(Fen, ReadsWritesAndRefuses) {
    EXPECT_EQ(Position::Initial().Fen(),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (const auto& c : kPerft) EXPECT_EQ(FromFen(c.fen).Fen(), c.fen);

    struct Case {
        const char* fen;
        const char* written; // nullptr: refused
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"}, // counters may be missing
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"}, // no rooks to castle
        {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1"},
        // No black pawn can take on e3.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 2",
         "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 2"},
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 2", // the wrong side's square
         "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
        {"", nullptr},
        {"8/8/8/8/8/8/8/8 w - - 0 1", nullptr},            // no kings
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", nullptr},       // two white kings
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},       // a pawn on the last rank
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", nullptr},      // black, not to move, in check
        {"QQQQQQQQ/QQ6/8/8/8/8/8/K6k w - - 0 1", nullptr}, // more queens than promotions give
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", nullptr}, // seven ranks
        {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0", nullptr},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 9", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Position p = Position::Initial();
        EXPECT_EQ(p.FromFen(c.fen), c.written != nullptr);
        if (c.written) EXPECT_EQ(p.Fen(), c.written);
        else EXPECT_EQ(p, Position::Initial()); // a refusal leaves the position as it was
    }
}

TEST(Position, MakeReportsWhatTheMoveDid) {
    struct Case {
        const char* name;
        const char* fen;
        const char* uci;
        Move expected; // From and To come from uci
        const char* after;
    };
    const Case cases[] = {
        {"pawn push",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "e2e4",
         {{}, {}, Pawn},
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"en passant",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "e5f6",
         {{}, {}, Pawn, None, true, true},
         "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
        {"short castling",
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         "e1g1",
         {{}, {}, King, None, false, false, ShortCastling},
         "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
        {"long castling, black",
         "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
         "e8c8",
         {{}, {}, King, None, false, false, LongCastling},
         "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2"},
        {"under-promotion with capture",
         "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1",
         "a7b8n",
         {{}, {}, Pawn, Knight, true},
         "1N2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"taking a rook takes its castling right",
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         "a1a8",
         {{}, {}, Rook, None, true},
         "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
        {"a king move loses both rights",
         "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 9",
         "e8d7",
         {{}, {}, King},
         "r6r/3k4/8/8/8/8/8/R3K2R w KQ - 4 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Position p = FromFen(c.fen);
        Move expected = c.expected;
        expected.From = At(std::string_view(c.uci).substr(0, 2));
        expected.To = At(std::string_view(c.uci).substr(2, 2));
        bool listed = false;
        for (const Move& m : p.LegalMoves()) listed |= m == expected;
        EXPECT_TRUE(listed) << c.uci;
        EXPECT_TRUE(p.Make(expected));
        EXPECT_EQ(p.Fen(), c.after);
    }

    // Not legal: nothing changes.
    const Position pinned = FromFen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
    for (const char* uci : {"e2c3", "e2e3", "e1e3", "a1a2", "e7e6"}) {
        Position p = pinned;
        Move m;
        m.From = At(std::string_view(uci).substr(0, 2));
        m.To = At(std::string_view(uci).substr(2, 2));
        EXPECT_FALSE(p.Make(m)) << uci;
        EXPECT_EQ(p, pinned) << uci;
    }
    Position p = FromFen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(p.Make({At("a7"), At("a8"), Pawn})); // a promotion needs its piece
    EXPECT_FALSE(p.Make({At("a7"), At("a8"), Pawn, King}));
    // Nonsense is refused, not read out of bounds.
    EXPECT_FALSE(p.Make({{0, 9}, {9, 0}, 42, -3}));
    EXPECT_EQ(ToSan(p, {At("a7"), At("a8"), 42}), "");
    EXPECT_EQ(ToSan(p, {At("a7"), At("a8"), Pawn, 99}), "");
    EXPECT_EQ(p.PieceAt({0, 9}), 0);
    // A position made without a FEN is the initial one, which has moves.
    EXPECT_EQ(Position(), Position::Initial());
    EXPECT_EQ(Position().LegalMoves().size(), 20u);
}

TEST(Position, CheckMateAndStalemate) {
    struct Case {
        const char* name;
        const char* fen;
        bool check, mate, stalemate;
    };
    const Case cases[] = {
        {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, false,
         false},
        {"check", "rnbqkbnr/ppppp1pp/5p2/7Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2", true, false,
         false},
        {"fool's mate", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, true,
         false},
        {"double check, only the king moves", "4k3/8/8/8/1b6/8/4r3/R3K2R w KQ - 0 1", true, false,
         false},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, false, true},
        // The pawn could go to b6 but for the bishop's pin.
        {"stalemate by a pin", "k1K5/1p6/8/1N6/8/8/8/7B b - - 0 1", false, false, true},
        // Taking en passant the pawn that gives check is black's one move.
        {"mate but for en passant", "1RB5/8/8/k7/1Pp5/8/8/3B3K b - b3 0 1", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Position p = FromFen(c.fen);
        EXPECT_EQ(p.InCheck(), c.check);
        EXPECT_EQ(p.Checkmate(), c.mate);
        EXPECT_EQ(p.Stalemate(), c.stalemate);
        EXPECT_EQ(p.LegalMoves().empty(), c.mate || c.stalemate);
    }
}

namespace {

// Positions of the SAN cases.
const char* const kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kAfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
const char* const kTwoKnights = "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1";      // b1 and f1 reach d2
const char* const kTwoRooks = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";         // a1 and a5 reach a3
const char* const kThreeQueens = "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1";    // a1, a3, c1 reach b2
const char* const kPinnedKnight = "4k3/4r3/8/8/8/8/4N3/1N2K3 w - - 0 1"; // e2 pinned, b1 free
const char* const kPromotion = "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
const char* const kCastling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const kThroughCheck = "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1"; // f1 attacked
const char* const kEnPassant = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
const char* const kEnPassantPinned = "8/8/8/KPp4r/8/8/8/7k w - c6 0 1"; // rank 5 opens
const char* const kRookNextToKing = "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1";
const char* const kBeforeFoolsMate =
    "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2";
const char* const kKnightTakes = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 2";
const char* const kLongPromotion = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
const char* const kBeforeScholarsMate =
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";

} // namespace

TEST(San, ResolvesTheOneLegalMove) {
    struct Case {
        const char* fen;
        std::string text;
        bool russian;
        const char* uci; // "" when refused
        int reason;
    };
    using cp1251::Lit;
    const Case cases[] = {
        {kInitial, "e4", false, "e2e4", SanOk},
        {kInitial, "Nf3", false, "g1f3", SanOk},
        {kInitial, "Ng1f3", false, "g1f3", SanOk},
        {kInitial, "e4!", false, "e2e4", SanOk},
        {kInitial, "e4!?", false, "e2e4", SanOk},
        {kInitial, "Nf3?!", false, "g1f3", SanOk},
        {kInitial, "e4+", false, "e2e4", SanOk}, // a wrong sign is not held against the move
        // Disambiguation by file, by rank, by both.
        {kTwoKnights, "Nbd2", false, "b1d2", SanOk},
        {kTwoKnights, "Nfd2", false, "f1d2", SanOk},
        {kTwoKnights, "Nd2", false, "", SanAmbiguous},
        {kTwoRooks, "R1a3", false, "a1a3", SanOk},
        {kTwoRooks, "R5a3", false, "a5a3", SanOk},
        {kTwoRooks, "Ra3", false, "", SanAmbiguous},
        {kThreeQueens, "Qa1b2", false, "a1b2", SanOk},
        {kThreeQueens, "Qcb2", false, "c1b2", SanOk},
        {kThreeQueens, "Q3b2", false, "a3b2", SanOk},
        {kThreeQueens, "Qab2", false, "", SanAmbiguous},
        {kThreeQueens, "Q1b2", false, "", SanAmbiguous},
        // A pin decides: the pinned knight does not count.
        {kPinnedKnight, "Nc3", false, "b1c3", SanOk},
        {kPinnedKnight, "Nec3", false, "", SanIllegal},
        // Promotion with and without "=", under-promotion, with capture.
        {kPromotion, "a8=Q+", false, "a7a8q", SanOk},
        {kPromotion, "a8Q", false, "a7a8q", SanOk},
        {kPromotion, "a8=q", false, "a7a8q", SanOk},
        {kPromotion, "a8=N", false, "a7a8n", SanOk},
        {kPromotion, "axb8=R+", false, "a7b8r", SanOk},
        {kPromotion, "axb8B", false, "a7b8b", SanOk},
        {kPromotion, "a8", false, "", SanPromotionMissing},
        {kPromotion, "a8=K", false, "", SanBadSyntax},
        {kInitial, "e4=Q", false, "", SanNoSuchMove},
        // Mate sign.
        {kBeforeFoolsMate, "Qh4#", false, "d8h4", SanOk},
        // Castling, both spellings.
        {kCastling, "O-O", false, "e1g1", SanOk},
        {kCastling, "0-0", false, "e1g1", SanOk},
        {kCastling, "O-O-O", false, "e1c1", SanOk},
        {kCastling, "0-0-0+", false, "e1c1", SanOk},
        {kCastling, "Kg1", false, "", SanNoSuchMove}, // SAN castles only as O-O
        {kThroughCheck, "O-O", false, "", SanIllegal},
        {kThroughCheck, "O-O-O", false, "e1c1", SanOk},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "O-O", false, "", SanNoSuchMove},
        // En passant, and the one a pin along the rank forbids.
        {kEnPassant, "exf6", false, "e5f6", SanOk},
        {kEnPassant, "exd6", false, "", SanNoSuchMove},
        {kEnPassantPinned, "bxc6", false, "", SanIllegal},
        {kEnPassantPinned, "b6", false, "b5b6", SanOk},
        // The king into check, and moves no piece can make.
        {kRookNextToKing, "Kd1", false, "", SanIllegal},
        {kRookNextToKing, "Kxd2", false, "e1d2", SanOk},
        {kInitial, "e5", false, "", SanNoSuchMove},
        {kInitial, "Nd4", false, "", SanNoSuchMove},
        {kInitial, "Ke2", false, "", SanNoSuchMove},
        // Not move texts.
        {kInitial, "", false, "", SanBadSyntax},
        {kInitial, "e9", false, "", SanBadSyntax},
        {kInitial, "i4", false, "", SanBadSyntax},
        {kInitial, "Zf3", false, "", SanBadSyntax},
        {kInitial, "xx", false, "", SanBadSyntax},
        {kInitial, "e2-e4", false, "", SanBadSyntax},          // long form only with the option
        {kInitial, Lit("Кf3").str(), false, "", SanBadSyntax}, // Russian letters too
        {kInitial, "Nf3x", false, "", SanBadSyntax},
        // Russian letters and long moves.
        {kInitial, Lit("Кf3").str(), true, "g1f3", SanOk},
        {kInitial, Lit("Кg1-f3").str(), true, "g1f3", SanOk},
        {kInitial, "e2-e4", true, "e2e4", SanOk},
        {kInitial, "e4", true, "e2e4", SanOk},
        {kInitial, "Ng1-f3", true, "g1f3", SanOk},
        {kInitial, "e2-e5", true, "", SanNoSuchMove},
        {kInitial, "-e4", true, "", SanBadSyntax},
        {kAfterE4E5, Lit("Крe2").str(), true, "e1e2", SanOk}, // "Кр" is the king, not a knight
        {kAfterE4E5, Lit("Крe1-e2").str(), true, "e1e2", SanOk},
        {kAfterE4E5, Lit("Фh5").str(), true, "d1h5", SanOk},
        {kAfterE4E5, Lit("Сf1-c4").str(), true, "f1c4", SanOk},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", Lit("Лa1-a7").str(), true, "a1a7", SanOk},
        {kKnightTakes, Lit("Кf3-e5").str(), true, "f3e5", SanOk}, // a capture with a hyphen
        {kKnightTakes, Lit("Кf3:e5").str(), true, "f3e5", SanOk},
        {kKnightTakes, Lit("Кxe5").str(), true, "f3e5", SanOk},
        {kLongPromotion, Lit("e7-e8Ф").str(), true, "e7e8q", SanOk},
        {kLongPromotion, Lit("e7-e8К").str(), true, "e7e8n", SanOk},
        {kLongPromotion, Lit("e8=Л").str(), true, "e7e8r", SanOk},
        {kLongPromotion, "e7-e8", true, "", SanPromotionMissing},
        {kCastling, "0-0", true, "e1g1", SanOk},
        {kCastling, Lit("Крe1-c1").str(), true, "e1c1", SanOk}, // castling as the king's move
        // The record's marks: x (Latin or Russian) for mate, * for stalemate.
        {kBeforeScholarsMate, Lit("Фh5-f7x").str(), true, "h5f7", SanOk},
        {kBeforeScholarsMate, Lit("Фh5:f7х").str(), true, "h5f7", SanOk},
        {kBeforeScholarsMate, Lit("Фxf7#").str(), true, "h5f7", SanOk},
        {kInitial, "e2-e4*", true, "e2e4", SanOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(cp1251::ToUtf8(c.text) + (c.russian ? " (Russian and long)" : "") + " in " +
                     c.fen);
        const Position p = FromFen(c.fen);
        const SanResult r = ResolveSan(p, c.text, c.russian);
        EXPECT_EQ(r.Ok, c.reason == SanOk);
        EXPECT_EQ(r.Reason, c.reason) << r.Text;
        if (r.Ok) EXPECT_EQ(Uci(r.M), c.uci);
        else EXPECT_FALSE(r.Text.empty());

        // PlaySan: the same, and the move played only when found.
        Position played = p;
        const SanResult again = PlaySan(played, c.text, c.russian);
        EXPECT_EQ(again.Ok, r.Ok);
        Position expected = p;
        if (r.Ok) {
            EXPECT_TRUE(expected.Make(r.M));
        }
        EXPECT_EQ(played, expected);
    }
}

TEST(San, AmbiguityNamesTheCandidates) {
    const SanResult r = ResolveSan(FromFen(kTwoKnights), "Nd2");
    EXPECT_EQ(r.Text, "Nd2: ambiguous move (Nbd2, Nfd2)");
}

TEST(San, WritesStandardSan) {
    struct Case {
        const char* fen;
        const char* uci;
        const char* san;
    };
    const Case cases[] = {
        {kInitial, "g1f3", "Nf3"},
        {kTwoKnights, "b1d2", "Nbd2"},
        {kTwoRooks, "a5a3", "R5a3"},
        {kThreeQueens, "a1b2", "Qa1b2"},
        {kThreeQueens, "c1b2", "Qcb2"},
        {kPinnedKnight, "b1c3", "Nc3"},
        {kEnPassant, "e5f6", "exf6"},
        {kCastling, "e1g1", "O-O"},
        {kCastling, "e1c1", "O-O-O"},
        {kPromotion, "a7b8n", "axb8=N"},
        {kPromotion, "a7a8q", "a8=Q"}, // the rook on b8 blocks the check
        {kPromotion, "a7b8q", "axb8=Q+"},
        {kBeforeFoolsMate, "d8h4", "Qh4#"},
        {kBeforeScholarsMate, "h5f7", "Qxf7#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.uci);
        const Position p = FromFen(c.fen);
        std::string san;
        for (const Move& m : p.LegalMoves())
            if (Uci(m) == c.uci) san = ToSan(p, m);
        EXPECT_EQ(san, c.san);
    }
}

// Every legal move, two plies deep from the perft positions, written as SAN reads back as
// itself: the writer's disambiguation and the reader's agree.
TEST(San, EveryLegalMoveReadsBackFromItsSan) {
    int moves = 0;
    for (const auto& c : kPerft) {
        const Position root = FromFen(c.fen);
        std::vector<Position> positions{root};
        for (const Move& m : root.LegalMoves()) {
            positions.push_back(root);
            positions.back().Make(m);
        }
        for (const Position& p : positions)
            for (const Move& m : p.LegalMoves()) {
                const std::string san = ToSan(p, m);
                const SanResult r = ResolveSan(p, san);
                ASSERT_TRUE(r.Ok) << p.Fen() << " " << san << ": " << r.Text;
                ASSERT_EQ(r.M, m) << p.Fen() << " " << san;
                ++moves;
            }
    }
    EXPECT_GT(moves, 10000);
}
