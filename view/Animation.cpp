#include "Animation.h"

#include "Sys.h"

namespace view {

MovingPiece OrdinaryPiece(const chess::TTurn& t, int kind, int side) {
    TRect from = SquareRect(t.FromFile, t.FromRank);
    TRect to = SquareRect(t.ToFile, t.ToRank);
    return {kind * side, from.Left, from.Top, to.Left, to.Top};
}

std::array<MovingPiece, 2> Castling(bool isLong, int side, bool asInChess) {
    const chess::TCastlingSquares c = chess::CastlingSquares(isLong, side);
    const TRect king = SquareRect(c.KingFile, c.Rank), rook = SquareRect(c.RookFile, c.Rank);
    const TRect kingTo = asInChess ? SquareRect(c.KingChessFile, c.Rank) : rook;
    const TRect rookTo = asInChess ? SquareRect(c.RookChessFile, c.Rank) : king;
    return {MovingPiece{chess::King * side, king.Left, king.Top, kingTo.Left, kingTo.Top},
            MovingPiece{chess::Rook * side, rook.Left, rook.Top, rookTo.Left, rookTo.Top}};
}

void DrawFrame(TBitmap& board, TBitmap& saved, TPictureSet& set,
               std::span<const MovingPiece> pieces, int frame) {
    const TRect all{0, 0, saved.Width(), saved.Height()};
    board.Canvas().CopyMode = platform::SRCCOPY;
    board.Canvas().CopyRect(all, saved.Canvas(), all);
    for (const MovingPiece& p : pieces) {
        FramePos pos = PiecePos(p, frame);
        DrawPiece(board, set, TRect{pos.Left, pos.Top, pos.Left + 48, pos.Top + 48}, p.Code);
    }
}

void RunFrames(TBitmap& board, int width, int height, TPictureSet& set,
               std::span<const MovingPiece> pieces, int pauseMs,
               const std::function<void()>& show) {
    // Kept from slide to slide: a slide then allocates nothing, and copies in only the rows
    // of the board that changed since the last one.
    thread_local TBitmap saved;
    saved.SetSize(width, height);
    const TRect all{0, 0, width, height};
    saved.Canvas().CopyMode = platform::SRCCOPY;
    saved.Canvas().CopyRect(all, board.Canvas(), all);
    for (int frame = 1; frame <= kFrames; ++frame) {
        DrawFrame(board, saved, set, pieces, frame);
        show();
        platform::Sleep(static_cast<platform::DWORD>(pauseMs));
    }
}

} // namespace view
