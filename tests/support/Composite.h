#pragma once
// The board composed independently of the drawing code: Qt's own BMP reader
// and a plain per-pixel AND/OR over the picture files.
#include "Game.h"

#include <QImage>
#include <cstdlib>
#include <string>

inline QImage PictureFile(const std::string& dir, const char* name) {
    return QImage(QString::fromStdString(dir + "/" + name + ".bmp"))
        .convertToFormat(QImage::Format_RGB32);
}

// Puts the piece with this code at (left, top): the mask ANDed, then the sprite ORed.
inline void CompositePiece(QImage& board, int code, int left, int top,
                           const std::string& dir = APP_DATA_DIR) {
    const char* sprites[13] = {"BT", "BH", "BE", "BL", "BQ", "BK", "",
                               "WK", "WQ", "WL", "WE", "WH", "WT"};
    const char* masks[6] = {"KM", "QM", "LM", "EM", "HM", "TM"};
    const QImage s = PictureFile(dir, sprites[code + 6]);
    const QImage m = PictureFile(dir, masks[std::abs(code) - 1]);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            if (left + x < 0 || top + y < 0 || left + x >= board.width() ||
                top + y >= board.height())
                continue;
            QRgb d = board.pixel(left + x, top + y);
            board.setPixel(left + x, top + y, (d & m.pixel(x, y)) | s.pixel(x, y));
        }
}

inline QImage ExpectedBoard(const chess::TGameState& g, const std::string& dir = APP_DATA_DIR) {
    QImage board = PictureFile(dir, "EmptyDesk");
    for (int f = 1; f <= 8; ++f)
        for (int r = 1; r <= 8; ++r)
            if (int code = g.Field[f][r])
                CompositePiece(board, code, 401 - 48 * f, 48 * r - 32, dir);
    return board;
}

// Pixels whose colour differs (alpha ignored).
inline int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}
