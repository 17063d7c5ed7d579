#pragma once
// The board composed independently of the drawing code: the system's own BMP reader
// and a plain per-pixel AND/OR over the picture files.
#include "Game.h"
#include "Pixels.h"

#include <cstdlib>
#include <string>

inline Pixels PictureFile(const std::string& dir, const char* name) {
    return SystemBmp(dir + "/" + name + ".bmp");
}

// Puts the piece with this code at (left, top): the mask ANDed, then the sprite ORed.
inline void CompositePiece(Pixels& board, int code, int left, int top,
                           const std::string& dir = APP_DATA_DIR) {
    const char* sprites[13] = {"BT", "BH", "BE", "BL", "BQ", "BK", "",
                               "WK", "WQ", "WL", "WE", "WH", "WT"};
    const char* masks[6] = {"KM", "QM", "LM", "EM", "HM", "TM"};
    const Pixels s = PictureFile(dir, sprites[code + 6]);
    const Pixels m = PictureFile(dir, masks[std::abs(code) - 1]);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            if (left + x < 0 || top + y < 0 || left + x >= board.Width || top + y >= board.Height)
                continue;
            const uint32_t d = board.At(left + x, top + y);
            board.Set(left + x, top + y, (d & m.At(x, y)) | s.At(x, y));
        }
}

inline Pixels ExpectedBoard(const chess::TGameState& g, const std::string& dir = APP_DATA_DIR) {
    Pixels board = PictureFile(dir, "EmptyDesk");
    for (int f = 1; f <= 8; ++f)
        for (int r = 1; r <= 8; ++r)
            if (int code = g.Field[f][r])
                CompositePiece(board, code, 401 - 48 * f, 48 * r - 32, dir);
    return board;
}
