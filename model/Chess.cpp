#include "Chess.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>

namespace chess::rules {

namespace {

using Bitboard = uint64_t;

constexpr int kNoSquare = 64;
constexpr int White = 0, Black = 1;

constexpr Bitboard Bit(int sq) { return Bitboard{1} << sq; }
constexpr int FileOf(int sq) { return sq & 7; }
constexpr int RankOf(int sq) { return sq >> 3; }
constexpr int SquareAt(int file, int rank) { return rank * 8 + file; }
int Lsb(Bitboard b) { return std::countr_zero(b); }
int Msb(Bitboard b) { return 63 - std::countl_zero(b); }
int PopLsb(Bitboard& b) {
    const int s = Lsb(b);
    b &= b - 1;
    return s;
}

constexpr Bitboard kRank1 = 0xFFull, kRank8 = kRank1 << 56;

// Rays in eight directions; the first four run towards higher squares, so their nearest
// blocker is the lowest set bit.
enum Dir { N, E, NE, NW, S, W, SE, SW };
constexpr int kDf[8] = {0, 1, 1, -1, 0, -1, 1, -1};
constexpr int kDr[8] = {1, 0, 1, 1, -1, 0, -1, -1};
constexpr int kOpposite[8] = {S, W, SW, SE, N, E, NW, NE};

struct Tables {
    Bitboard Ray[8][64]{};
    Bitboard Knight[64]{}, KingAtt[64]{};
    Bitboard PawnAtt[2][64]{}; // squares a pawn of that colour attacks
    int8_t DirTo[64][64]{};    // the direction from one square to another, -1 off any line
};

constexpr Bitboard Steps(int sq, const int (*d)[2], int n) {
    Bitboard b = 0;
    for (int i = 0; i < n; ++i) {
        const int f = FileOf(sq) + d[i][0], r = RankOf(sq) + d[i][1];
        if (f >= 0 && f < 8 && r >= 0 && r < 8) b |= Bit(SquareAt(f, r));
    }
    return b;
}

constexpr Tables MakeTables() {
    Tables t;
    constexpr int knight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                  {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    constexpr int king[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    constexpr int whitePawn[2][2] = {{-1, 1}, {1, 1}};
    constexpr int blackPawn[2][2] = {{-1, -1}, {1, -1}};
    for (int sq = 0; sq < 64; ++sq) {
        t.Knight[sq] = Steps(sq, knight, 8);
        t.KingAtt[sq] = Steps(sq, king, 8);
        t.PawnAtt[White][sq] = Steps(sq, whitePawn, 2);
        t.PawnAtt[Black][sq] = Steps(sq, blackPawn, 2);
        for (int d = 0; d < 8; ++d) {
            int f = FileOf(sq) + kDf[d], r = RankOf(sq) + kDr[d];
            for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += kDf[d], r += kDr[d])
                t.Ray[d][sq] |= Bit(SquareAt(f, r));
        }
        for (int to = 0; to < 64; ++to) {
            const int df = FileOf(to) - FileOf(sq), dr = RankOf(to) - RankOf(sq);
            int dir = -1;
            if (to == sq) dir = -1;
            else if (df == 0) dir = dr > 0 ? N : S;
            else if (dr == 0) dir = df > 0 ? E : W;
            else if (df == dr) dir = df > 0 ? NE : SW;
            else if (df == -dr) dir = df > 0 ? SE : NW;
            t.DirTo[sq][to] = static_cast<int8_t>(dir);
        }
    }
    return t;
}

constexpr Tables kT = MakeTables();

template <int D> Bitboard RayAttacks(int sq, Bitboard occ) {
    Bitboard ray = kT.Ray[D][sq];
    const Bitboard blockers = ray & occ;
    if (blockers) ray ^= kT.Ray[D][D < S ? Lsb(blockers) : Msb(blockers)];
    return ray;
}
Bitboard RookAttacks(int sq, Bitboard occ) {
    return RayAttacks<N>(sq, occ) | RayAttacks<E>(sq, occ) | RayAttacks<S>(sq, occ) |
           RayAttacks<W>(sq, occ);
}
Bitboard BishopAttacks(int sq, Bitboard occ) {
    return RayAttacks<NE>(sq, occ) | RayAttacks<NW>(sq, occ) | RayAttacks<SE>(sq, occ) |
           RayAttacks<SW>(sq, occ);
}
// The squares strictly between two squares on a line; none off a line.
Bitboard Between(int a, int b) {
    const int d = kT.DirTo[a][b];
    return d < 0 ? 0 : kT.Ray[d][a] & ~kT.Ray[d][b] & ~Bit(b);
}
// The whole line through two squares; none off a line.
Bitboard Line(int a, int b) {
    const int d = kT.DirTo[a][b];
    return d < 0 ? 0 : kT.Ray[d][a] | kT.Ray[kOpposite[d]][a] | Bit(a);
}

// A move as the generator keeps it: from, to and what kind of move.
enum Flag : uint16_t { Quiet = 0, DoublePush, EnPassantFlag, CastleFlag, PromoBase };
constexpr uint16_t Encode(int from, int to, int flag = Quiet) {
    return static_cast<uint16_t>(from | (to << 6) | (flag << 12));
}
constexpr int FromOf(uint16_t m) { return m & 63; }
constexpr int ToOf(uint16_t m) { return (m >> 6) & 63; }
constexpr int FlagOf(uint16_t m) { return m >> 12; }
// Promotion flags PromoBase + kind - Queen: queen, rook, bishop, knight.
constexpr int PromoOf(uint16_t m) {
    return FlagOf(m) >= PromoBase ? FlagOf(m) - PromoBase + Queen : None;
}

// Room for every move of a position within the material limits FromFen enforces (nine
// queens of 27 moves each, and the rest, before any blocking).
struct MoveList {
    uint16_t Moves[336];
    int Size = 0;
    void Add(uint16_t m) { Moves[Size++] = m; }
};

// Castling rights lost when a move leaves or enters a square.
constexpr std::array<uint8_t, 64> MakeCastleMask() {
    std::array<uint8_t, 64> m{};
    for (auto& x : m) x = 15;
    m[SquareAt(4, 0)] = 15 & ~(WhiteShort | WhiteLong);
    m[SquareAt(7, 0)] = 15 & ~WhiteShort;
    m[SquareAt(0, 0)] = 15 & ~WhiteLong;
    m[SquareAt(4, 7)] = 15 & ~(BlackShort | BlackLong);
    m[SquareAt(7, 7)] = 15 & ~BlackShort;
    m[SquareAt(0, 7)] = 15 & ~BlackLong;
    return m;
}
constexpr auto kCastleMask = MakeCastleMask();

int SquareIndex(Square s) {
    return s.File >= 1 && s.File <= 8 && s.Rank >= 1 && s.Rank <= 8
               ? SquareAt(s.File - 1, s.Rank - 1)
               : -1;
}
Square ToSquare(int sq) { return {FileOf(sq) + 1, RankOf(sq) + 1}; }

} // namespace

// Which moves a generation looks for.
struct Filter {
    Bitboard To = ~Bitboard{0};
    unsigned Kinds = 0x7E; // bit k: kind k
    bool Has(int kind) const { return Kinds >> kind & 1; }
};

// Everything that reads or writes a position's inside.
struct Board {
    static Bitboard Pieces(const Position& p, int kind, int colour) {
        return p.byKind_[kind] & p.byColour_[colour];
    }
    static Bitboard Occupied(const Position& p) { return p.byColour_[0] | p.byColour_[1]; }

    // Whether colour `by` attacks the square with the given occupancy.
    static bool Attacked(const Position& p, int sq, int by, Bitboard occ) {
        const Bitboard them = p.byColour_[by];
        if (kT.PawnAtt[by ^ 1][sq] & p.byKind_[Pawn] & them) return true;
        if (kT.Knight[sq] & p.byKind_[Knight] & them) return true;
        if (kT.KingAtt[sq] & p.byKind_[King] & them) return true;
        const Bitboard diag = (p.byKind_[Bishop] | p.byKind_[Queen]) & them;
        if (diag && (BishopAttacks(sq, occ) & diag)) return true;
        const Bitboard orth = (p.byKind_[Rook] | p.byKind_[Queen]) & them;
        return orth && (RookAttacks(sq, occ) & orth);
    }

    static Bitboard Checkers(const Position& p) {
        const int us = p.side_, them = us ^ 1;
        const int ksq = Lsb(Pieces(p, King, us));
        const Bitboard occ = Occupied(p);
        const Bitboard theirs = p.byColour_[them];
        return ((kT.PawnAtt[us][ksq] & p.byKind_[Pawn]) | (kT.Knight[ksq] & p.byKind_[Knight]) |
                (BishopAttacks(ksq, occ) & (p.byKind_[Bishop] | p.byKind_[Queen])) |
                (RookAttacks(ksq, occ) & (p.byKind_[Rook] | p.byKind_[Queen]))) &
               theirs;
    }

    static void AddPawnMoves(MoveList& list, int from, Bitboard targets, bool promotes) {
        while (targets) {
            const int to = PopLsb(targets);
            if (promotes)
                for (int k = Queen; k <= Knight; ++k)
                    list.Add(Encode(from, to, PromoBase + k - Queen));
            else list.Add(Encode(from, to));
        }
    }

    // Legal moves only: the king never steps into check, a pinned piece keeps to its line,
    // and in check only moves that answer it are made.
    // AnyOnly stops at the first piece kind that has a legal move (for mate and stalemate);
    // a filter keeps to some kinds and destinations (for reading a move text).
    template <bool AnyOnly = false>
    static void Generate(const Position& p, MoveList& list, Filter f = {}) {
        const int us = p.side_, them = us ^ 1;
        const Bitboard ours = p.byColour_[us], theirs = p.byColour_[them];
        const Bitboard occ = ours | theirs;
        const int ksq = Lsb(p.byKind_[King] & ours);
        const Bitboard checkers = Checkers(p);
        auto of = [&](int kind) { return f.Has(kind) ? p.byKind_[kind] : 0; };

        // The king: the squares it goes to are tested without it, so a slider's ray
        // through its square counts.
        const Bitboard occNoKing = occ ^ Bit(ksq);
        for (Bitboard b = f.Has(King) ? kT.KingAtt[ksq] & ~ours & f.To : 0; b;) {
            const int to = PopLsb(b);
            if (!Attacked(p, to, them, occNoKing)) list.Add(Encode(ksq, to));
        }
        if (checkers & (checkers - 1)) return; // double check: only the king moves
        if (AnyOnly && list.Size) return;

        const Bitboard target = (checkers ? Between(ksq, Lsb(checkers)) | checkers : ~ours) & f.To;
        const Bitboard theirDiag = (p.byKind_[Bishop] | p.byKind_[Queen]) & theirs;
        const Bitboard theirOrth = (p.byKind_[Rook] | p.byKind_[Queen]) & theirs;
        Bitboard pinned = 0;
        const Bitboard orthRays = kT.Ray[N][ksq] | kT.Ray[S][ksq] | kT.Ray[E][ksq] | kT.Ray[W][ksq];
        const Bitboard diagRays =
            kT.Ray[NE][ksq] | kT.Ray[NW][ksq] | kT.Ray[SE][ksq] | kT.Ray[SW][ksq];
        for (Bitboard snipers = (orthRays & theirOrth) | (diagRays & theirDiag); snipers;) {
            const Bitboard between = Between(ksq, PopLsb(snipers)) & occ;
            if (between && !(between & (between - 1)) && (between & ours)) pinned |= between;
        }
        auto allowed = [&](int from) {
            return pinned & Bit(from) ? Line(ksq, from) : ~Bitboard{0};
        };

        for (Bitboard b = of(Knight) & ours & ~pinned; b;) {
            const int from = PopLsb(b);
            for (Bitboard t = kT.Knight[from] & target; t;) list.Add(Encode(from, PopLsb(t)));
        }
        if (AnyOnly && list.Size) return;
        for (Bitboard b = (of(Bishop) | of(Queen)) & ours; b;) {
            const int from = PopLsb(b);
            for (Bitboard t = BishopAttacks(from, occ) & target & allowed(from); t;)
                list.Add(Encode(from, PopLsb(t)));
        }
        if (AnyOnly && list.Size) return;
        for (Bitboard b = (of(Rook) | of(Queen)) & ours; b;) {
            const int from = PopLsb(b);
            for (Bitboard t = RookAttacks(from, occ) & target & allowed(from); t;)
                list.Add(Encode(from, PopLsb(t)));
        }

        if (AnyOnly && list.Size) return;
        const int up = us == White ? 8 : -8;
        const Bitboard lastRank = us == White ? kRank8 : kRank1;
        const Bitboard thirdRank = us == White ? kRank1 << 16 : kRank1 << 40;
        for (Bitboard b = of(Pawn) & ours; b;) {
            const int from = PopLsb(b);
            const Bitboard ok = target & allowed(from);
            const int to = from + up;
            if (!(occ & Bit(to))) {
                if (ok & Bit(to)) AddPawnMoves(list, from, Bit(to), Bit(to) & lastRank);
                const int to2 = to + up;
                if ((Bit(to) & thirdRank) && !(occ & Bit(to2)) && (ok & Bit(to2)))
                    list.Add(Encode(from, to2, DoublePush));
            }
            const Bitboard caps = kT.PawnAtt[us][from] & theirs & ok;
            AddPawnMoves(list, from, caps, caps & lastRank);
            if (p.enPassant_ != kNoSquare && (kT.PawnAtt[us][from] & Bit(p.enPassant_) & f.To) &&
                EnPassantLegal(p, from, ksq))
                list.Add(Encode(from, p.enPassant_, EnPassantFlag));
        }

        if (!checkers && f.Has(King)) AddCastling(p, list, ksq, occ, f.To);
    }

    // Played out on the occupancy: catches the pawn pinned along the rank with the one it
    // takes, which no single-piece pin test sees.
    static bool EnPassantLegal(const Position& p, int from, int ksq) {
        const int us = p.side_, them = us ^ 1;
        const int ep = p.enPassant_;
        const int captured = ep + (us == White ? -8 : 8);
        const Bitboard occ = (Occupied(p) ^ Bit(from) ^ Bit(captured)) | Bit(ep);
        const Bitboard theirs = p.byColour_[them] ^ Bit(captured);
        return !((RookAttacks(ksq, occ) & (p.byKind_[Rook] | p.byKind_[Queen]) & theirs) ||
                 (BishopAttacks(ksq, occ) & (p.byKind_[Bishop] | p.byKind_[Queen]) & theirs) ||
                 (kT.Knight[ksq] & p.byKind_[Knight] & theirs) ||
                 (kT.PawnAtt[us][ksq] & p.byKind_[Pawn] & theirs));
    }

    static void AddCastling(const Position& p, MoveList& list, int ksq, Bitboard occ, Bitboard to) {
        const int us = p.side_, them = us ^ 1;
        const int rank = us == White ? 0 : 7;
        const int shortRight = us == White ? WhiteShort : BlackShort;
        const int longRight = us == White ? WhiteLong : BlackLong;
        if ((p.castling_ & shortRight) && (to & Bit(SquareAt(6, rank))) &&
            !(occ & (Bit(SquareAt(5, rank)) | Bit(SquareAt(6, rank)))) &&
            !Attacked(p, SquareAt(5, rank), them, occ) &&
            !Attacked(p, SquareAt(6, rank), them, occ))
            list.Add(Encode(ksq, SquareAt(6, rank), CastleFlag));
        if ((p.castling_ & longRight) && (to & Bit(SquareAt(2, rank))) &&
            !(occ & (Bit(SquareAt(1, rank)) | Bit(SquareAt(2, rank)) | Bit(SquareAt(3, rank)))) &&
            !Attacked(p, SquareAt(3, rank), them, occ) &&
            !Attacked(p, SquareAt(2, rank), them, occ))
            list.Add(Encode(ksq, SquareAt(2, rank), CastleFlag));
    }

    static void Put(Position& p, int sq, int code) {
        const int kind = code < 0 ? -code : code;
        const int colour = code < 0 ? Black : White;
        p.byKind_[kind] |= Bit(sq);
        p.byColour_[colour] |= Bit(sq);
        p.board_[sq] = static_cast<int8_t>(code);
    }
    static void Remove(Position& p, int sq) {
        const int code = p.board_[sq];
        if (!code) return;
        p.byKind_[code < 0 ? -code : code] &= ~Bit(sq);
        p.byColour_[code < 0 ? Black : White] &= ~Bit(sq);
        p.board_[sq] = 0;
    }

    static void Play(Position& p, uint16_t m) {
        const int from = FromOf(m), to = ToOf(m), flag = FlagOf(m);
        const int us = p.side_;
        const int code = p.board_[from];
        const int sign = us == White ? 1 : -1;
        const bool pawn = code * sign == Pawn;
        const bool capture = p.board_[to] != 0 || flag == EnPassantFlag;
        if (flag == EnPassantFlag) Remove(p, to + (us == White ? -8 : 8));
        Remove(p, to);
        Remove(p, from);
        Put(p, to, flag >= PromoBase ? PromoOf(m) * sign : code);
        if (flag == CastleFlag) {
            const int rank = us == White ? 0 : 7;
            const bool isShort = FileOf(to) == 6;
            const int rookFrom = SquareAt(isShort ? 7 : 0, rank),
                      rookTo = SquareAt(isShort ? 5 : 3, rank);
            Remove(p, rookFrom);
            Put(p, rookTo, Rook * sign);
        }
        p.castling_ &= kCastleMask[from] & kCastleMask[to];
        p.enPassant_ = kNoSquare;
        if (flag == DoublePush) {
            // Kept only where a pawn could take, so that equal positions have equal FEN.
            const int ep = from + (us == White ? 8 : -8);
            if (kT.PawnAtt[us][ep] & p.byKind_[Pawn] & p.byColour_[us ^ 1])
                p.enPassant_ = static_cast<uint8_t>(ep);
        }
        p.halfMoves_ = pawn || capture ? 0 : p.halfMoves_ + 1;
        if (us == Black) ++p.moveNumber_;
        p.side_ = static_cast<uint8_t>(us ^ 1);
    }

    static Move ToMove(const Position& p, uint16_t m) {
        Move r;
        const int from = FromOf(m), to = ToOf(m), flag = FlagOf(m);
        r.From = ToSquare(from);
        r.To = ToSquare(to);
        r.Piece = std::abs(p.board_[from]);
        r.Promotion = PromoOf(m);
        r.EnPassant = flag == EnPassantFlag;
        r.Capture = p.board_[to] != 0 || r.EnPassant;
        if (flag == CastleFlag) r.Castling = FileOf(to) == 6 ? ShortCastling : LongCastling;
        return r;
    }

    static uint64_t Perft(const Position& p, int depth) {
        MoveList list;
        Generate(p, list);
        if (depth <= 1) return depth == 1 ? static_cast<uint64_t>(list.Size) : 1;
        uint64_t nodes = 0;
        for (int i = 0; i < list.Size; ++i) {
            Position next = p;
            Play(next, list.Moves[i]);
            nodes += Perft(next, depth - 1);
        }
        return nodes;
    }

    // Drops what the board contradicts, so that the generator can rely on it.
    static void Sanitize(Position& p) {
        const int need[4][3] = {{WhiteShort, SquareAt(4, 0), SquareAt(7, 0)},
                                {WhiteLong, SquareAt(4, 0), SquareAt(0, 0)},
                                {BlackShort, SquareAt(4, 7), SquareAt(7, 7)},
                                {BlackLong, SquareAt(4, 7), SquareAt(0, 7)}};
        for (const auto& n : need) {
            const int sign = n[1] < 8 ? 1 : -1;
            if (p.board_[n[1]] != King * sign || p.board_[n[2]] != Rook * sign)
                p.castling_ &= ~n[0];
        }
        if (p.enPassant_ != kNoSquare) {
            const int us = p.side_;
            const int ep = p.enPassant_;
            const int sign = us == White ? 1 : -1;
            const int passed = ep + (us == White ? -8 : 8), origin = ep + (us == White ? 8 : -8);
            const bool rankOk = RankOf(ep) == (us == White ? 5 : 2);
            if (!rankOk || p.board_[ep] != 0 || p.board_[origin] != 0 ||
                p.board_[passed] != -Pawn * sign || !(kT.PawnAtt[us ^ 1][ep] & Pieces(p, Pawn, us)))
                p.enPassant_ = kNoSquare;
        }
    }

    static bool Playable(const Position& p) {
        for (int c = 0; c < 2; ++c) {
            if (std::popcount(Pieces(p, King, c)) != 1) return false;
            // No more pieces than promotions can give: keeps MoveList's room enough.
            auto count = [&](int kind) { return std::popcount(Pieces(p, kind, c)); };
            const int promoted = std::max(0, count(Queen) - 1) + std::max(0, count(Rook) - 2) +
                                 std::max(0, count(Bishop) - 2) + std::max(0, count(Knight) - 2);
            if (count(Pawn) + promoted > 8) return false;
        }
        if (p.byKind_[Pawn] & (kRank1 | kRank8)) return false;
        const int them = p.side_ ^ 1;
        return !Attacked(p, Lsb(Pieces(p, King, them)), p.side_, Occupied(p));
    }

    static std::string Fen(const Position& p);
    static bool FromFen(Position& p, std::string_view fen);
    // played: where the move found is played (may be p's own position), or null.
    static SanResult Resolve(const Position& p, std::string_view text, bool russianAndLong,
                             Position* played = nullptr);
    static std::string San(const Position& p, const Move& m);
};

// ---- Position ----

Position::Position() : Position(Initial()) {}

Position Position::Initial() {
    static const Position initial = [] {
        Position p{Empty{}};
        Board::FromFen(p, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        return p;
    }();
    return initial;
}

int Position::PieceAt(Square s) const {
    const int sq = SquareIndex(s);
    return sq < 0 ? 0 : board_[sq];
}

Square Position::EnPassant() const {
    return enPassant_ == kNoSquare ? Square{} : ToSquare(enPassant_);
}

std::vector<Move> Position::LegalMoves() const {
    MoveList list;
    Board::Generate(*this, list);
    std::vector<Move> out;
    out.reserve(static_cast<std::size_t>(list.Size));
    for (int i = 0; i < list.Size; ++i) out.push_back(Board::ToMove(*this, list.Moves[i]));
    return out;
}

bool Position::Make(const Move& m) {
    const int from = SquareIndex(m.From), to = SquareIndex(m.To);
    if (from < 0 || to < 0) return false;
    MoveList list;
    Board::Generate(*this, list);
    for (int i = 0; i < list.Size; ++i) {
        const uint16_t c = list.Moves[i];
        if (FromOf(c) == from && ToOf(c) == to && PromoOf(c) == m.Promotion) {
            Board::Play(*this, c);
            return true;
        }
    }
    return false;
}

bool Position::InCheck() const { return Board::Checkers(*this) != 0; }

bool Position::Checkmate() const {
    if (!InCheck()) return false;
    MoveList list;
    Board::Generate<true>(*this, list);
    return list.Size == 0;
}

bool Position::Stalemate() const {
    if (InCheck()) return false;
    MoveList list;
    Board::Generate<true>(*this, list);
    return list.Size == 0;
}

uint64_t Perft(const Position& p, int depth) { return Board::Perft(p, depth); }

std::string SquareName(Square s) {
    if (SquareIndex(s) < 0) return "-";
    return {static_cast<char>('a' + s.File - 1), static_cast<char>('0' + s.Rank)};
}

// ---- FEN ----

namespace {
constexpr std::string_view kLetters = " kqrbnp"; // by kind; upper case for white
}

std::string Board::Fen(const Position& p) {
    std::string s;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = p.board_[SquareAt(file, rank)];
            if (!code) {
                ++empty;
                continue;
            }
            if (empty) s += static_cast<char>('0' + empty);
            empty = 0;
            const char c = kLetters[static_cast<std::size_t>(std::abs(code))];
            s += code > 0 ? static_cast<char>(c - 'a' + 'A') : c;
        }
        if (empty) s += static_cast<char>('0' + empty);
        if (rank) s += '/';
    }
    s += p.side_ == White ? " w " : " b ";
    const std::size_t before = s.size();
    if (p.castling_ & WhiteShort) s += 'K';
    if (p.castling_ & WhiteLong) s += 'Q';
    if (p.castling_ & BlackShort) s += 'k';
    if (p.castling_ & BlackLong) s += 'q';
    if (s.size() == before) s += '-';
    s += ' ';
    s += p.enPassant_ == kNoSquare ? "-" : SquareName(ToSquare(p.enPassant_));
    s += ' ' + std::to_string(p.halfMoves_) + ' ' + std::to_string(p.moveNumber_);
    return s;
}

bool Board::FromFen(Position& out, std::string_view fen) {
    std::string_view fields[6];
    int count = 0;
    for (std::size_t i = 0; i < fen.size();) {
        while (i < fen.size() && (fen[i] == ' ' || fen[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < fen.size() && fen[i] != ' ' && fen[i] != '\t') ++i;
        if (i == start) break;
        if (count == 6) return false;
        fields[count++] = fen.substr(start, i - start);
    }
    if (count < 4 || count == 5) return false;

    Position p{Position::Empty{}};
    int rank = 7, file = 0;
    for (const char c : fields[0]) {
        if (c == '/') {
            if (file != 8 || rank == 0) return false;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
        } else {
            const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            const std::size_t kind = kLetters.find(lower);
            if (kind == std::string_view::npos || kind == 0 || file >= 8) return false;
            Put(p, SquareAt(file++, rank),
                c == lower ? -static_cast<int>(kind) : static_cast<int>(kind));
        }
    }
    if (rank != 0 || file != 8) return false;

    if (fields[1] == "w") p.side_ = White;
    else if (fields[1] == "b") p.side_ = Black;
    else return false;

    if (fields[2] != "-") {
        for (const char c : fields[2]) {
            const std::size_t i = std::string_view("KQkq").find(c);
            if (i == std::string_view::npos) return false;
            p.castling_ |= static_cast<uint8_t>(1 << i);
        }
    }
    if (fields[3] != "-") {
        const std::string_view e = fields[3];
        if (e.size() != 2 || e[0] < 'a' || e[0] > 'h' || e[1] < '1' || e[1] > '8') return false;
        p.enPassant_ = static_cast<uint8_t>(SquareAt(e[0] - 'a', e[1] - '1'));
    }
    if (count == 6) {
        auto number = [](std::string_view s, int& v, int least) {
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            // Bounded so that the counters cannot overflow in any game a file can hold.
            return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= least &&
                   v <= 1000000000;
        };
        if (!number(fields[4], p.halfMoves_, 0) || !number(fields[5], p.moveNumber_, 1))
            return false;
    }
    if (!Playable(p)) return false;
    Sanitize(p);
    out = p;
    return true;
}

bool Position::FromFen(std::string_view fen) { return Board::FromFen(*this, fen); }
std::string Position::Fen() const { return Board::Fen(*this); }

// ---- SAN ----

namespace {

// Windows-1251 bytes of the record's piece letters.
constexpr unsigned char kRuK = 0xCA, kRuR = 0xF0, kRuRUpper = 0xD0, kRuQ = 0xD4, kRuL = 0xCB,
                        kRuS = 0xD1, kRuX = 0xF5, kRuXUpper = 0xD5;

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

int LatinPiece(char c) {
    switch (c) {
    case 'K': return King;
    case 'Q': return Queen;
    case 'R': return Rook;
    case 'B': return Bishop;
    case 'N': return Knight;
    default: return None;
    }
}
int RussianPiece(unsigned char c) {
    switch (c) {
    case kRuQ: return Queen;
    case kRuL: return Rook;
    case kRuS: return Bishop;
    case kRuK: return Knight;
    default: return None;
    }
}

SanResult Fail(int reason, std::string text) {
    SanResult r;
    r.Reason = reason;
    r.Text = std::move(text);
    return r;
}

// What a move text asks for.
struct SanQuery {
    int Piece = Pawn;
    int FromFile = -1, FromRank = -1; // 0..7, -1 not given
    int To = -1;
    int Promotion = None;
    int Castling = NoCastling;
    bool Long = false; // a long form: castling may be written as the king's move
};

bool ParseSan(std::string_view s, bool russian, SanQuery& q) {
    std::size_t end = s.size();
    auto mark = [&](unsigned char c) {
        if (c == '+' || c == '#' || c == '!' || c == '?') return true;
        return russian && (c == 'x' || c == 'X' || c == kRuX || c == kRuXUpper || c == '*');
    };
    while (end > 0 && mark(static_cast<unsigned char>(s[end - 1]))) --end;
    s = s.substr(0, end);
    // "O-O", "0-0", "o-o" and the same with three.
    if ((s.size() == 3 || s.size() == 5) && (s[0] == 'O' || s[0] == '0' || s[0] == 'o')) {
        bool same = true;
        for (std::size_t k = 0; k < s.size(); ++k) same &= s[k] == (k % 2 ? '-' : s[0]);
        if (same) {
            q.Castling = s.size() == 3 ? ShortCastling : LongCastling;
            return true;
        }
    }

    std::size_t i = 0;
    if (!s.empty()) {
        const auto c0 = static_cast<unsigned char>(s[0]);
        if (const int k = LatinPiece(s[0])) {
            q.Piece = k;
            i = 1;
        } else if (russian && c0 == kRuK && s.size() > 1 &&
                   (static_cast<unsigned char>(s[1]) == kRuR ||
                    static_cast<unsigned char>(s[1]) == kRuRUpper)) {
            q.Piece = King; // "Кр": not a knight followed by something
            i = 2;
        } else if (const int r = russian ? RussianPiece(c0) : None) {
            q.Piece = r;
            i = 1;
        }
    }
    // The promotion piece at the end, with or without "=".
    if (end >= 1) {
        const char c = s[end - 1];
        const bool eq = end >= 2 && s[end - 2] == '=';
        int k = LatinPiece(c);
        if (!k && russian) k = RussianPiece(static_cast<unsigned char>(c));
        if (!k && eq && (c == 'q' || c == 'r' || c == 'b' || c == 'n'))
            k = LatinPiece(static_cast<char>(c - 'a' + 'A'));
        if (k && k != King && end - (eq ? 2 : 1) >= i + 2) {
            q.Promotion = k;
            end -= eq ? 2 : 1;
        }
    }
    if (end < i + 2 || !IsFile(s[end - 2]) || !IsRank(s[end - 1])) return false;
    q.To = SquareAt(s[end - 2] - 'a', s[end - 1] - '1');
    end -= 2;
    if (i < end && IsFile(s[i])) q.FromFile = s[i++] - 'a';
    if (i < end && IsRank(s[i])) q.FromRank = s[i++] - '1';
    if (i < end) {
        const auto c = static_cast<unsigned char>(s[i]);
        const bool sep =
            c == 'x' ||
            (russian && (c == '-' || c == ':' || c == 'X' || c == kRuX || c == kRuXUpper));
        if (!sep) return false;
        if (c == '-' && (q.FromFile < 0 || q.FromRank < 0)) return false;
        ++i;
    }
    q.Long = russian && q.FromFile >= 0 && q.FromRank >= 0;
    return i == end;
}

std::string Shown(std::string_view text) {
    return std::string(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
}

} // namespace

std::string_view SanReasonText(int reason) {
    switch (reason) {
    case SanOk: return "";
    case SanBadSyntax: return "not a move";
    case SanNoSuchMove: return "no such move";
    case SanAmbiguous: return "ambiguous move";
    case SanIllegal: return "illegal move: the king would be in check";
    case SanPromotionMissing: return "promotion piece missing";
    default: return "unknown reason";
    }
}

std::string_view SanReasonTextRu(int reason) {
    switch (reason) {
    case SanOk: return "";
    case SanBadSyntax: return "это не ход";
    case SanNoSuchMove: return "такого хода нет";
    case SanAmbiguous: return "ход неоднозначен";
    case SanIllegal: return "невозможный ход: король остался бы под шахом";
    case SanPromotionMissing: return "не указана фигура, в которую превращается пешка";
    default: return "неизвестная причина";
    }
}

SanResult Board::Resolve(const Position& p, std::string_view text, bool russianAndLong,
                         Position* played) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    SanQuery q;
    if (!ParseSan(text, russianAndLong, q))
        return Fail(SanBadSyntax, Shown(text) + ": " + std::string(SanReasonText(SanBadSyntax)));

    const int us = p.side_;
    const int backRank = us == White ? 0 : 7;
    Filter f;
    f.Kinds = 1u << (q.Castling ? King : q.Piece);
    f.To = q.Castling ? Bit(SquareAt(q.Castling == ShortCastling ? 6 : 2, backRank)) : Bit(q.To);
    MoveList list;
    Generate(p, list, f);
    int matched[8], matches = 0, withoutPromotion = 0;
    for (int i = 0; i < list.Size; ++i) {
        const uint16_t m = list.Moves[i];
        const int from = FromOf(m), to = ToOf(m);
        const bool castle = FlagOf(m) == CastleFlag;
        if (q.Castling) {
            if (!castle || (FileOf(to) == 6) != (q.Castling == ShortCastling)) continue;
        } else {
            if (to != q.To || std::abs(p.board_[from]) != q.Piece) continue;
            if (castle && !q.Long) continue; // "Kg1" is no castling in SAN
            if ((q.FromFile >= 0 && FileOf(from) != q.FromFile) ||
                (q.FromRank >= 0 && RankOf(from) != q.FromRank))
                continue;
            if (PromoOf(m) != q.Promotion) {
                if (q.Promotion == None && PromoOf(m) == Queen) ++withoutPromotion;
                continue;
            }
        }
        if (matches < 8) matched[matches] = i;
        ++matches;
    }
    if (matches == 1) {
        SanResult r;
        r.Ok = true;
        r.M = ToMove(p, list.Moves[matched[0]]);
        if (played) Play(*played, list.Moves[matched[0]]);
        return r;
    }
    const std::string shown = Shown(text);
    if (matches > 1) {
        std::string candidates;
        for (int i = 0; i < std::min(matches, 8); ++i)
            candidates += (i ? ", " : "") + San(p, ToMove(p, list.Moves[matched[i]]));
        return Fail(SanAmbiguous, shown + ": " + std::string(SanReasonText(SanAmbiguous)) + " (" +
                                      candidates + ")");
    }
    if (withoutPromotion)
        return Fail(SanPromotionMissing,
                    shown + ": " + std::string(SanReasonText(SanPromotionMissing)));

    const int lastRank = us == White ? 7 : 0;
    if (q.Promotion && (q.Piece != Pawn || RankOf(q.To) != lastRank))
        return Fail(SanNoSuchMove, shown + ": " + std::string(SanReasonText(SanNoSuchMove)));
    // No legal move fits: is there one that breaks only the rule on check?
    const int them = us ^ 1;
    const Bitboard occ = Board::Occupied(p), ours = p.byColour_[us];
    bool pseudo = false;
    if (q.Castling) {
        const int rank = us == White ? 0 : 7;
        const bool isShort = q.Castling == ShortCastling;
        const int right = (isShort ? WhiteShort : WhiteLong) << (us == White ? 0 : 2);
        const Bitboard path =
            isShort ? Bit(SquareAt(5, rank)) | Bit(SquareAt(6, rank))
                    : Bit(SquareAt(1, rank)) | Bit(SquareAt(2, rank)) | Bit(SquareAt(3, rank));
        pseudo = (p.castling_ & right) && !(occ & path);
    } else if (!(ours & Bit(q.To))) {
        for (Bitboard b = p.byKind_[q.Piece] & ours; b && !pseudo;) {
            const int from = PopLsb(b);
            if ((q.FromFile >= 0 && FileOf(from) != q.FromFile) ||
                (q.FromRank >= 0 && RankOf(from) != q.FromRank))
                continue;
            Bitboard reach = 0;
            switch (q.Piece) {
            case King: reach = kT.KingAtt[from]; break;
            case Knight: reach = kT.Knight[from]; break;
            case Bishop: reach = BishopAttacks(from, occ); break;
            case Rook: reach = RookAttacks(from, occ); break;
            case Queen: reach = BishopAttacks(from, occ) | RookAttacks(from, occ); break;
            default: {
                const int up = us == White ? 8 : -8;
                const Bitboard theirs =
                    p.byColour_[them] | (p.enPassant_ != kNoSquare ? Bit(p.enPassant_) : 0);
                reach = kT.PawnAtt[us][from] & theirs;
                if (!(occ & Bit(from + up))) {
                    reach |= Bit(from + up);
                    const int start = us == White ? 1 : 6;
                    if (RankOf(from) == start && !(occ & Bit(from + 2 * up)))
                        reach |= Bit(from + 2 * up);
                }
            }
            }
            pseudo = reach & Bit(q.To);
        }
    }
    return pseudo ? Fail(SanIllegal, shown + ": " + std::string(SanReasonText(SanIllegal)))
                  : Fail(SanNoSuchMove, shown + ": " + std::string(SanReasonText(SanNoSuchMove)));
}

std::string Board::San(const Position& p, const Move& m) {
    if (m.Piece < King || m.Piece > Pawn || m.Promotion < None || m.Promotion > Knight ||
        m.Promotion == King)
        return {};
    std::string s;
    if (m.Castling) {
        s = m.Castling == ShortCastling ? "O-O" : "O-O-O";
    } else {
        const int from = SquareIndex(m.From), to = SquareIndex(m.To);
        if (from < 0 || to < 0) return {};
        if (m.Piece == Pawn) {
            if (m.Capture) {
                s += static_cast<char>('a' + FileOf(from));
                s += 'x';
            }
            s += SquareName(m.To);
            if (m.Promotion) {
                s += '=';
                s += "?KQRBNP"[m.Promotion];
            }
        } else {
            s += "?KQRBNP"[m.Piece];
            // Other pieces of the kind that could go there too.
            MoveList list;
            Filter f;
            f.Kinds = 1u << m.Piece;
            f.To = Bit(to);
            Generate(p, list, f);
            bool other = false, sameFile = false, sameRank = false;
            for (int i = 0; i < list.Size; ++i) {
                const int f = FromOf(list.Moves[i]);
                if (ToOf(list.Moves[i]) != to || f == from || p.board_[f] != p.board_[from])
                    continue;
                other = true;
                sameFile |= FileOf(f) == FileOf(from);
                sameRank |= RankOf(f) == RankOf(from);
            }
            if (other && (!sameFile || sameRank)) s += static_cast<char>('a' + FileOf(from));
            if (other && sameFile) s += static_cast<char>('1' + RankOf(from));
            if (m.Capture) s += 'x';
            s += SquareName(m.To);
        }
    }
    Position next = p;
    if (next.Make(m)) {
        if (next.Checkmate()) s += '#';
        else if (next.InCheck()) s += '+';
    }
    return s;
}

SanResult ResolveSan(const Position& p, std::string_view text, bool russianAndLong) {
    return Board::Resolve(p, text, russianAndLong);
}
SanResult PlaySan(Position& p, std::string_view text, bool russianAndLong) {
    return Board::Resolve(p, text, russianAndLong, &p);
}
std::string ToSan(const Position& p, const Move& m) { return Board::San(p, m); }

} // namespace chess::rules
