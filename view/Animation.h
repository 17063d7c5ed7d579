#pragma once
// Sliding animations of a half-move: 25 frames over a copy of the board.
#include "Board.h"

#include <array>
#include <cmath>
#include <functional>
#include <span>

namespace view {

inline constexpr int kFrames = 25;

// Round(1000 / speed) ms, ties to even. A speed of 0 or below, typed and not
// yet corrected by the field, counts as 1 so the pause stays finite.
inline int PauseMs(int speed) {
    if (speed < 1) speed = 1;
    return static_cast<int>(std::lrint(1000.0 / speed));
}

struct MovingPiece {
    int Code = 0;
    int StartLeft = 0, StartTop = 0, EndLeft = 0, EndTop = 0;
};

struct FramePos {
    int Left, Top;
};
// The piece's top-left corner in frame 1..25: Round(start + i * (end - start) / 25).
inline FramePos PiecePos(const MovingPiece& p, int frame) {
    auto at = [frame](int start, int end) {
        return static_cast<int>(std::lrint(start + frame * (end - start) / double(kFrames)));
    };
    return {at(p.StartLeft, p.EndLeft), at(p.StartTop, p.EndTop)};
}

// One piece from source to destination of an ordinary half-move.
MovingPiece OrdinaryPiece(const chess::TTurn& t, int kind, int side);
// King first, then rook, so that the rook is in front where they cross. Read as the
// exchange, they swap squares; as in chess, they slide to the chess squares.
std::array<MovingPiece, 2> Castling(bool isLong, int side, bool asInChess = false);

// Draws frame i: the saved board copied back, then each piece in order.
void DrawFrame(TBitmap& board, TBitmap& saved, TPictureSet& set,
               std::span<const MovingPiece> pieces, int frame);

// The frame scheme after the board has been drawn: copies the board once,
// then for each frame draws it, calls show (repaint) and sleeps pauseMs.
void RunFrames(TBitmap& board, int width, int height, TPictureSet& set,
               std::span<const MovingPiece> pieces, int pauseMs, const std::function<void()>& show);

} // namespace view
