#include "Reading.h"

#include "Move.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace chess {

namespace {

uint64_t Bit(int32_t file, int32_t rank) {
    return uint64_t{1} << ((file - FileA) * 8 + (rank - Rank1));
}

int32_t SideOf(int64_t index) { return index % 2 == 0 ? 1 : -1; }

// Castlings come in four kinds by side and wing; each has its own list of candidates.
int CastlingKey(bool isLong, int32_t side) { return (side == 1 ? 0 : 2) + (isLong ? 1 : 0); }
bool KeyIsLong(int key) { return key % 2 == 1; }
int32_t KeySide(int key) { return key < 2 ? 1 : -1; }

// The four squares a castling reads or writes under either reading.
uint64_t CastlingMask(const TCastlingSquares& c) {
    return Bit(c.KingFile, c.Rank) | Bit(c.RookFile, c.Rank) | Bit(c.KingChessFile, c.Rank) |
           Bit(c.RookChessFile, c.Rank);
}

// A square where the board under the other reading differs, and what stands there then.
struct Diff {
    int32_t File = 0, Rank = 0, Code = 0;
};

// The squares where the other reading's board differs from the one replayed. Between the
// candidate and the failing half-move this set only shrinks: a half-move that reads one
// of its squares either fails under the other reading or writes the same as the replay
// does, and a half-move that writes one writes it alike under both.
class DiffSet {
public:
    void Add(int32_t file, int32_t rank, int32_t code) {
        diffs_[size_++] = {file, rank, code};
        mask_ |= Bit(file, rank);
    }
    uint64_t Mask() const { return mask_; }
    bool Has(int32_t file, int32_t rank) const { return (mask_ & Bit(file, rank)) != 0; }
    int32_t Code(int32_t file, int32_t rank) const {
        for (int k = 0; k < size_; ++k)
            if (diffs_[k].File == file && diffs_[k].Rank == rank) return diffs_[k].Code;
        return 0;
    }
    void Remove(int32_t file, int32_t rank) { mask_ &= ~Bit(file, rank); }
    template <class F> void ForEach(F&& f) const {
        for (int k = 0; k < size_; ++k)
            if (Has(diffs_[k].File, diffs_[k].Rank)) f(diffs_[k]);
    }

private:
    std::array<Diff, 4> diffs_{};
    int size_ = 0;
    uint64_t mask_ = 0;
};

} // namespace

class TReadingSettler::Impl {
public:
    Impl(TGameState& g, bool squaresInRange)
        : g_(g), squaresChecked_(squaresInRange ? INT64_MAX : 0) {
        if (g_.TurnReadings.size() < g_.Turns.size()) g_.TurnReadings.resize(g_.Turns.size(), 0);
        TGameState start;
        SetInitialPosition(start);
        std::copy(&start.Field[0][0], &start.Field[0][0] + 81, &f_[0][0]);
    }

    void Advance(int64_t available) {
        available = std::min(available, static_cast<int64_t>(g_.Turns.size()));
        while (!stopped_ && i_ < available) {
            i_ = PlainRun(i_, available);
            if (i_ >= available) break;
            const int32_t side = SideOf(i_);
            const TurnPlan p = PlanHalfMove(f_, side, i_, g_);
            if (p.Action == TurnAction::None) {
                stopped_ = true;
            } else if (p.Action == TurnAction::WrongPiece) {
                // On success the same half-move again, on the board of the new reading.
                stopped_ = !Rescue(p, side);
            } else {
                NoteCandidate(p, side);
                LiftPieces(f_, side, p);
                PlacePieces(f_, side, p);
                ++i_;
            }
        }
    }

    // Plays from i the run of plain half-moves, as most are: a piece found where the record
    // says, and no castling, promotion or capture en passant; the same as the full plan does
    // for them. Returns the first half-move that is not plain.
    int64_t PlainRun(int64_t i, int64_t end) {
        // Square numbers beyond 0..8 (a list not made by the reader) all take the full plan.
        for (; squaresChecked_ < end; ++squaresChecked_) {
            const TTurn& t = g_.Turns[static_cast<std::size_t>(squaresChecked_)];
            const auto beyond = [](int32_t v) { return static_cast<uint32_t>(v) > 8; };
            if (beyond(t.FromFile) || beyond(t.FromRank) || beyond(t.ToFile) || beyond(t.ToRank))
                squaresOk_ = false;
        }
        if (!squaresOk_) return i;
        if (i < end && i % 2 == 1) {
            if (!PlainStep<-1>(i)) return i;
            ++i;
        }
        for (; i + 1 < end; i += 2) {
            if (!PlainStep<1>(i)) return i;
            if (!PlainStep<-1>(i + 1)) return i + 1;
        }
        if (i < end && PlainStep<1>(i)) ++i;
        return i;
    }

    // One half-move of side Side if it is plain. It is played before it is judged and put
    // back when it is no plain one, so that no branch waits for the board. Castling and a
    // half-move with no text have kind 0, or squares off the board that never hold a piece.
    template <int32_t Side> bool PlainStep(int64_t i) {
        const TTurn& t = g_.Turns[static_cast<std::size_t>(i)];
        const int32_t kind = g_.TurnKinds[static_cast<std::size_t>(i)];
        int32_t* f = &f_[0][0];
        const auto from = static_cast<std::size_t>(t.FromFile * 9 + t.FromRank);
        const auto to = static_cast<std::size_t>(t.ToFile * 9 + t.ToRank);
        const int32_t fromCode = f[from], toCode = f[to];
        f[from] = 0;
        f[to] = kind * Side;
        constexpr int32_t kLast = Side == 1 ? Rank8 : Rank1;
        const int32_t df = t.ToFile - t.FromFile;
        const bool pawn = kind == Pawn;
        const bool arrival = pawn & (t.ToRank == kLast);
        const bool diagonal =
            pawn & ((df == 1) | (df == -1)) & (t.ToRank - t.FromRank == Side) & (toCode == 0);
        const bool wrong = (kind < King) | (std::abs(fromCode) != kind);
        if (!(wrong | arrival | diagonal)) return true;
        if (!wrong && arrival && g_.TurnReadings[static_cast<std::size_t>(i)] == 0) {
            arrivals_[Square(t.ToFile, t.ToRank)].push_back(i);
            return true;
        }
        // En passant only right after an opposing pawn's advance on the file it steps to.
        if (!wrong && !arrival) {
            const TTurn& prev = g_.Turns[static_cast<std::size_t>(i - (i > 0))];
            if (!(i > 0 && g_.TurnKinds[static_cast<std::size_t>(i - 1)] == Pawn &&
                  prev.FromFile == t.ToFile && prev.ToFile == t.ToFile))
                return true;
        }
        f[to] = toCode;
        f[from] = fromCode;
        return false;
    }

    std::vector<TReadingNote> Finish() {
        Advance(static_cast<int64_t>(g_.Turns.size()));
        return std::move(notes_);
    }

private:
    struct Castled {
        int64_t Index;
        int32_t Pre[2]; // the codes on the king's and the rook's chess squares before it
    };
    struct Correction {
        int64_t Index;
        int Which;
        int32_t Code;
    };

    void NoteCandidate(const TurnPlan& p, int32_t side) {
        if (IsCastling(p.Action)) {
            if (p.AsInChess) return;
            const bool isLong = p.Action == TurnAction::LongCastling;
            const TCastlingSquares c = CastlingSquares(isLong, side);
            castlings_[CastlingKey(isLong, side)].push_back(
                {p.Index, {f_[c.KingChessFile][c.Rank], f_[c.RookChessFile][c.Rank]}});
        } else if (p.Kind == Pawn && p.Becomes == 0 && p.Turn.ToRank == BackRank(-side)) {
            arrivals_[Square(p.Turn.ToFile, p.Turn.ToRank)].push_back(p.Index);
        }
    }

    static int Square(int32_t file, int32_t rank) { return (file - FileA) * 8 + (rank - Rank1); }

    // Whether the failing half-move passes on the board with the other reading's codes
    // for the squares of d.
    bool Passes(const TurnPlan& p, int32_t side, const DiffSet& d) const {
        auto at = [&](int32_t file, int32_t rank) {
            return d.Has(file, rank) ? d.Code(file, rank) : f_[file][rank];
        };
        if (p.Turn == kLongCastling || p.Turn == kShortCastling) {
            const TCastlingSquares c = CastlingSquares(p.Turn == kLongCastling, side);
            return at(c.KingFile, c.Rank) == King * side && at(c.RookFile, c.Rank) == Rook * side;
        }
        return std::abs(at(p.Turn.FromFile, p.Turn.FromRank)) == p.Kind;
    }

    // Some part of d that outlives the half-moves between could let it pass.
    bool CouldPass(const TurnPlan& p, int32_t side, const DiffSet& d, uint64_t reads) const {
        std::array<Diff, 2> relevant{};
        int count = 0;
        d.ForEach([&](const Diff& x) {
            if ((Bit(x.File, x.Rank) & reads) != 0 && count < 2) relevant[count++] = x;
        });
        for (int subset = 1; subset < (1 << count); ++subset) {
            DiffSet s;
            for (int k = 0; k < count; ++k)
                if (subset & (1 << k)) s.Add(relevant[k].File, relevant[k].Rank, relevant[k].Code);
            if (Passes(p, side, s)) return true;
        }
        return false;
    }

    // Replays from the candidate to the failing half-move under the other reading, by the
    // squares where it differs alone: true when every half-move up to the failing one
    // passes. Corrections collect what later castlings then find on their chess squares.
    bool Trial(int64_t from, const TurnPlan& failing, int32_t side, uint64_t reads, DiffSet& d,
               std::vector<Correction>& corrections) const {
        corrections.clear();
        for (int64_t t = from + 1; t < failing.Index; ++t) {
            const TTurn& m = g_.Turns[static_cast<std::size_t>(t)];
            const int32_t st = SideOf(t);
            if (m == kLongCastling || m == kShortCastling) {
                const TCastlingSquares c = CastlingSquares(m == kLongCastling, st);
                if ((CastlingMask(c) & d.Mask()) == 0) continue;
                if ((d.Has(c.KingFile, c.Rank) && d.Code(c.KingFile, c.Rank) != King * st) ||
                    (d.Has(c.RookFile, c.Rank) && d.Code(c.RookFile, c.Rank) != Rook * st))
                    return false;
                d.Remove(c.KingFile, c.Rank);
                d.Remove(c.RookFile, c.Rank);
                if ((ReadingOf(g_, t) & kAsInChess) != 0) {
                    d.Remove(c.KingChessFile, c.Rank);
                    d.Remove(c.RookChessFile, c.Rank);
                } else {
                    if (d.Has(c.KingChessFile, c.Rank))
                        corrections.push_back({t, 0, d.Code(c.KingChessFile, c.Rank)});
                    if (d.Has(c.RookChessFile, c.Rank))
                        corrections.push_back({t, 1, d.Code(c.RookChessFile, c.Rank)});
                }
            } else {
                if (((Bit(m.FromFile, m.FromRank) | Bit(m.ToFile, m.ToRank)) & d.Mask()) == 0)
                    continue;
                if (d.Has(m.FromFile, m.FromRank)) {
                    if (std::abs(d.Code(m.FromFile, m.FromRank)) !=
                        g_.TurnKinds[static_cast<std::size_t>(t)])
                        return false;
                    d.Remove(m.FromFile, m.FromRank);
                }
                d.Remove(m.ToFile, m.ToRank);
            }
            // The failing half-move reads only squares the other reading no longer changes.
            if ((d.Mask() & reads) == 0) return false;
        }
        return Passes(failing, side, d);
    }

    bool Rescue(const TurnPlan& p, int32_t side) {
        const TTurn& m = p.Turn;
        uint64_t reads = 0;
        if (m == kLongCastling || m == kShortCastling) {
            const TCastlingSquares c = CastlingSquares(m == kLongCastling, side);
            reads = Bit(c.KingFile, c.Rank) | Bit(c.RookFile, c.Rank);
        } else if (OnBoard(m.FromFile, m.FromRank) && OnBoard(m.ToFile, m.ToRank) &&
                   p.Kind >= King && p.Kind <= Pawn) {
            reads = Bit(m.FromFile, m.FromRank);
        } else {
            return false;
        }
        // The candidate lists whose squares the failing half-move reads, the latest first.
        struct Source {
            const std::vector<Castled>* Castlings = nullptr;
            int Key = -1;
            const std::vector<int64_t>* Arrivals = nullptr;
            std::size_t Left = 0; // candidates not yet tried, from the front
            int64_t Next() const {
                return Castlings ? (*Castlings)[Left - 1].Index : (*Arrivals)[Left - 1];
            }
        };
        std::array<Source, 5> sources{};
        int count = 0;
        for (int key = 0; key < 4; ++key) {
            const TCastlingSquares c = CastlingSquares(KeyIsLong(key), KeySide(key));
            if ((CastlingMask(c) & reads) != 0 && !castlings_[key].empty())
                sources[count++] = {&castlings_[key], key, nullptr, castlings_[key].size()};
        }
        // A pawn that arrived on the square of a piece its side moves later became that piece.
        const bool promotable = p.Kind >= Queen && p.Kind <= Knight && !IsCastlingTurn(m) &&
                                m.FromRank == BackRank(-side);
        const std::vector<int64_t>* arrived =
            promotable ? &arrivals_[Square(m.FromFile, m.FromRank)] : nullptr;
        if (arrived && !arrived->empty())
            sources[count++] = {nullptr, -1, arrived, arrived->size()};

        std::vector<Correction> corrections;
        for (;;) {
            int best = -1;
            for (int k = 0; k < count; ++k)
                if (sources[k].Left > 0 && (best < 0 || sources[k].Next() > sources[best].Next()))
                    best = k;
            if (best < 0) return false;
            Source& s = sources[best];
            const std::size_t at = --s.Left;
            DiffSet d;
            if (s.Castlings) {
                const Castled& cand = (*s.Castlings)[at];
                const int32_t cs = KeySide(s.Key);
                const TCastlingSquares c = CastlingSquares(KeyIsLong(s.Key), cs);
                d.Add(c.KingFile, c.Rank, 0);
                d.Add(c.RookFile, c.Rank, 0);
                if (cand.Pre[0] != King * cs) d.Add(c.KingChessFile, c.Rank, King * cs);
                if (cand.Pre[1] != Rook * cs) d.Add(c.RookChessFile, c.Rank, Rook * cs);
            } else {
                d.Add(m.FromFile, m.FromRank, p.Kind * side);
            }
            if (!CouldPass(p, side, d, reads)) continue;
            const int64_t index = s.Castlings ? (*s.Castlings)[at].Index : (*s.Arrivals)[at];
            if (!Trial(index, p, side, reads, d, corrections)) continue;
            // Kept: the reading, the board at the failing half-move, the later castlings.
            auto& reading = g_.TurnReadings[static_cast<std::size_t>(index)];
            if (s.Castlings) {
                reading = static_cast<uint8_t>(reading | kAsInChess);
                castlings_[s.Key].erase(castlings_[s.Key].begin() +
                                        static_cast<std::ptrdiff_t>(at));
            } else {
                reading = static_cast<uint8_t>((reading & ~kBecomesMask) | p.Kind);
                auto& list = arrivals_[Square(m.FromFile, m.FromRank)];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            }
            d.ForEach([&](const Diff& x) { f_[x.File][x.Rank] = x.Code; });
            for (const Correction& c : corrections) Correct(c);
            notes_.push_back({index, p.Index});
            return true;
        }
    }

    static bool IsCastlingTurn(const TTurn& m) { return m == kLongCastling || m == kShortCastling; }

    void Correct(const Correction& c) {
        const TTurn& m = g_.Turns[static_cast<std::size_t>(c.Index)];
        auto& list = castlings_[CastlingKey(m == kLongCastling, SideOf(c.Index))];
        auto it = std::lower_bound(list.begin(), list.end(), c.Index,
                                   [](const Castled& x, int64_t i) { return x.Index < i; });
        if (it != list.end() && it->Index == c.Index) it->Pre[c.Which] = c.Code;
    }

    TGameState& g_;
    TField f_{};
    int64_t squaresChecked_; // entries whose square numbers are known to be within 0..8
    bool squaresOk_ = true;  // all within 0..8, as the reader writes them
    int64_t i_ = 0;          // the next half-move to replay
    bool stopped_ = false;   // at an empty text or a wrong piece that stands
    std::vector<Castled> castlings_[4];
    std::vector<int64_t> arrivals_[64];
    std::vector<TReadingNote> notes_;
};

TReadingSettler::TReadingSettler(TGameState& g, bool squaresInRange)
    : impl_(std::make_unique<Impl>(g, squaresInRange)) {}
TReadingSettler::~TReadingSettler() = default;
void TReadingSettler::Advance(int64_t available) { impl_->Advance(available); }
std::vector<TReadingNote> TReadingSettler::Finish() { return impl_->Finish(); }

std::vector<TReadingNote> SettleReadings(TGameState& g) { return TReadingSettler(g).Finish(); }

} // namespace chess
