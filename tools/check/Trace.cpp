#include "Trace.h"

namespace checkrecord {

using namespace chess;

namespace {

// Why a castling stayed the exchange: the reading as in chess was tried and failed.
constexpr const char* kExchange =
    "рокировка прочитана как обмен местами короля и ладьи: как в шахматах она не проводит "
    "воспроизведение дальше этого хода";

} // namespace

void ReplayTrace::Played(const TurnPlan& p, int32_t side) {
    const int64_t i = p.Index;
    if (IsCastling(p.Action)) {
        const bool isLong = p.Action == TurnAction::LongCastling;
        const TCastlingSquares c = CastlingSquares(isLong, side);
        if (p.AsInChess) {
            squares_[c.KingFile][c.Rank] = {i, Change::Emptied};
            squares_[c.RookFile][c.Rank] = {i, Change::Emptied};
            squares_[c.KingChessFile][c.Rank] = {i, Change::CastledKing, true};
            squares_[c.RookChessFile][c.Rank] = {i, Change::CastledRook, true};
            return;
        }
        squares_[c.KingFile][c.Rank] = {i, Change::CastledRook};
        squares_[c.RookFile][c.Rank] = {i, Change::CastledKing};
        castled_[side == 1 ? 0 : 1] = {i, isLong};
        return;
    }
    const TTurn& t = p.Turn;
    squares_[t.FromFile][t.FromRank] = {i, Change::Emptied};
    if (p.TakenFile != 0) squares_[p.TakenFile][p.TakenRank] = {i, Change::Emptied};
    const bool stayed = p.Kind == Pawn && p.Becomes == 0 && t.ToRank == BackRank(-side);
    squares_[t.ToFile][t.ToRank] = {i, stayed ? Change::Promoted : Change::Moved};
}

void ReplayTrace::ExplainSquare(int32_t file, int32_t rank, int32_t kind, int sideIdx,
                                Reporter& rep, const std::function<std::string_view(int64_t)>& text,
                                const std::function<std::size_t(int64_t)>& column) const {
    const SquareChange& c = squares_[file][rank];
    const std::string sq = SquareName(file, rank);
    auto note = [&](int64_t i) -> std::ostream& { return rep.Note(RowOf(i), column(i)); };
    auto named = [&](int64_t i) { return Named{i, text(i)}; };
    bool told = false;
    if (c.How == Change::CastledKing || c.How == Change::CastledRook) {
        std::ostream& o = note(c.Index) << (c.How == Change::CastledKing ? "король" : "ладья")
                                        << " попал" << (c.How == Change::CastledRook ? "а" : "")
                                        << " на " << sq << " рокировкой " << named(c.Index);
        if (c.AsInChess) o << ", прочитанной как в шахматах\n";
        else o << ": " << kExchange << '\n';
        told = true;
    } else if (c.How == Change::Promoted) {
        std::ostream& o = note(c.Index) << "пешка дошла до " << sq << " ходом " << named(c.Index)
                                        << " и осталась пешкой: ";
        if (kind >= Queen && kind <= Knight)
            o << "превращение в " << kKindAccusative[kind]
              << " не проводит воспроизведение дальше этого хода\n";
        else o << "в короля пешка не превращается\n";
        told = true;
    }
    // The square where a real castling would have put this king or rook.
    const Castled& cs = castled_[sideIdx];
    const int32_t back = BackRank(sideIdx == 0 ? 1 : -1);
    if (cs.Index >= 0 && rank == back && c.Index < cs.Index && (kind == King || kind == Rook)) {
        const TCastlingSquares home = CastlingSquares(cs.Long, sideIdx == 0 ? 1 : -1);
        const int32_t realFile =
            kind == King ? (cs.Long ? FileC : FileG) : (cs.Long ? FileD : FileF);
        if (file == realFile) {
            const int32_t nowFile = kind == King ? home.RookFile : home.KingFile;
            note(cs.Index) << "после рокировки " << named(cs.Index) << ' ' << kKindName[kind]
                           << " стоит на " << SquareName(nowFile, back) << ", а не на " << sq
                           << ": " << kExchange << '\n';
            told = true;
        }
    }
    if (!told && c.Index >= 0) {
        if (c.How == Change::Emptied)
            note(c.Index) << "поле " << sq << " освободил ход " << named(c.Index) << '\n';
        else note(c.Index) << "на " << sq << " фигуру поставил ход " << named(c.Index) << '\n';
    }
}

} // namespace checkrecord
