#pragma once
// The board composed independently of the drawing code: Qt's own BMP reader
// and a plain per-pixel AND/OR over the picture files.
#include "Game.h"

#include <QImage>
#include <cstdlib>
#include <string>

inline QImage ExpectedBoard(const chess::TGameState& g, const std::string& dir = APP_DATA_DIR) {
    auto load = [&](const std::string& name) {
        return QImage(QString::fromStdString(dir + "/" + name + ".bmp")).convertToFormat(QImage::Format_RGB32);
    };
    QImage board = load("EmptyDesk");
    const char* sprites[13] = {"BT", "BH", "BE", "BL", "BQ", "BK", "", "WK", "WQ", "WL", "WE", "WH", "WT"};
    const char* masks[6] = {"KM", "QM", "LM", "EM", "HM", "TM"};
    for (int f = 1; f <= 8; ++f)
        for (int r = 1; r <= 8; ++r) {
            int code = g.Field[f][r];
            if (!code) continue;
            QImage s = load(sprites[code + 6]);
            QImage m = load(masks[std::abs(code) - 1]);
            int left = 401 - 48 * f, top = 48 * r - 32;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x) {
                    QRgb d = board.pixel(left + x, top + y);
                    board.setPixel(left + x, top + y, (d & m.pixel(x, y)) | s.pixel(x, y));
                }
        }
    return board;
}

// Pixels whose colour differs (alpha ignored).
inline int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return n;
}
