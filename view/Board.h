#pragma once
// The picture set, the square mapping and the drawing of the board.
#include "Game.h"
#include "Graphics.h"

#include <memory>
#include <string>
#include <string_view>

namespace view {

using platform::TBitmap;
using platform::TRect;

// Sprites are indexed by the signed piece code -6..6, Masks by 0..6:
// entry kind - 1 holds the mask of a kind, entry 6 the empty board.
struct TPictureSet {
    std::unique_ptr<TBitmap> SpriteSlots[13];
    std::unique_ptr<TBitmap> Masks[7];
    std::unique_ptr<TBitmap>& Sprites(int code) { return SpriteSlots[code + 6]; }
    // A picture that exists and has been loaded, or nullptr.
    TBitmap* Loaded(const std::unique_ptr<TBitmap>& slot) const {
        return slot && !slot->Empty() ? slot.get() : nullptr;
    }
};

// Creates the 13 sprite slots and the six masks and loads the piece files
// from the working folder; a failing file throws and leaves later slots absent.
void LoadSprites(TPictureSet& set);
// Creates Masks[6] and loads "EmptyDesk.bmp".
void LoadEmptyBoard(TPictureSet& set);

// Seen from black's side: file a at the right, rank 1 at the top.
inline TRect SquareRect(int file, int rank) {
    int left = 401 - 48 * file;
    int top = 48 * rank - 32;
    return {left, top, left + 48, top + 48};
}

// Mask with AND, then the piece with OR. Pictures missing after a failed
// start-up are skipped, so nothing is drawn from a picture that does not exist.
void DrawPiece(TBitmap& board, TPictureSet& set, const TRect& rect, int code);
// The empty board, then every piece of Field. Allocates nothing.
void DrawBoard(TBitmap& board, TPictureSet& set, const chess::TGameState& g);

// The position in words, Windows-1251, in the record's notation: "Белые: Крe1, Фd1, ...,
// h2. Черные: Крe8, ...". Pieces by kind (king to pawn), each kind by file a to h, then
// rank 1 to 8; a side without pieces reads "нет".
std::string PositionWords(const chess::TGameState& g);

// The status line, Windows-1251, written into buf: "Ход №<n> : белые." and the
// mark of the half-move just played. Allocates nothing.
std::string_view StatusLine(const chess::TGameState& g, char (&buf)[64]);

} // namespace view
