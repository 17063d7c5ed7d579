#include "Board.h"

#include "Cp1251.h"
#include "Record.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace view {

void LoadSprites(TPictureSet& set) {
    for (int code = -6; code <= 6; ++code) set.Sprites(code) = std::make_unique<TBitmap>();
    static constexpr const char* kPieceFiles[12] = {"BT.bmp", "BH.bmp", "BE.bmp", "BL.bmp",
                                                    "BQ.bmp", "BK.bmp", "WT.bmp", "WH.bmp",
                                                    "WE.bmp", "WL.bmp", "WQ.bmp", "WK.bmp"};
    static constexpr int kPieceCodes[12] = {-6, -5, -4, -3, -2, -1, 6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 12; ++i) set.Sprites(kPieceCodes[i])->LoadFromFile(kPieceFiles[i]);
    for (int m = 0; m < 6; ++m) set.Masks[m] = std::make_unique<TBitmap>();
    static constexpr const char* kMaskFiles[6] = {"TM.bmp", "HM.bmp", "EM.bmp",
                                                  "LM.bmp", "QM.bmp", "KM.bmp"};
    // Pawn's mask first: after a failing file, exactly the masks before it are loaded.
    for (int i = 0; i < 6; ++i) set.Masks[5 - i]->LoadFromFile(kMaskFiles[i]);
}

void LoadEmptyBoard(TPictureSet& set) {
    set.Masks[6] = std::make_unique<TBitmap>();
    set.Masks[6]->LoadFromFile("EmptyDesk.bmp");
}

void DrawPiece(TBitmap& board, TPictureSet& set, const TRect& rect, int code) {
    int kind = std::abs(code);
    if (kind < 1 || kind > 6) return;
    TBitmap* mask = set.Loaded(set.Masks[kind - 1]);
    TBitmap* sprite = set.Loaded(set.Sprites(code));
    if (!mask || !sprite) return;
    const TRect piece{0, 0, 48, 48};
    board.Canvas().CopyMasked(rect, mask->Canvas(), sprite->Canvas(), piece);
}

void DrawBoard(TBitmap& board, TPictureSet& set, const chess::TGameState& g) {
    if (TBitmap* empty = set.Loaded(set.Masks[6])) {
        const TRect all{0, 0, empty->Width(), empty->Height()};
        board.Canvas().CopyMode = platform::SRCCOPY;
        board.Canvas().CopyRect(all, empty->Canvas(), all);
    }
    for (int f = 1; f <= 8; ++f)
        for (int r = 1; r <= 8; ++r)
            if (g.Field[f][r] != 0) DrawPiece(board, set, SquareRect(f, r), g.Field[f][r]);
}

std::string PositionWords(const chess::TGameState& g) {
    static constexpr auto kWhiteSide = cp1251::Lit("Белые: ");
    static constexpr auto kBlackSide = cp1251::Lit("Черные: ");
    static constexpr auto kNone = cp1251::Lit("нет");
    std::string text;
    for (int side : {1, -1}) {
        if (side == -1) text += ' ';
        text += side == 1 ? kWhiteSide.view() : kBlackSide.view();
        const std::size_t start = text.size();
        for (int kind = chess::King; kind <= chess::Pawn; ++kind)
            for (int f = chess::FileA; f <= chess::FileH; ++f)
                for (int r = chess::Rank1; r <= chess::Rank8; ++r) {
                    if (g.Field[f][r] != kind * side) continue;
                    if (text.size() > start) text += ", ";
                    text += chess::PieceLetters(kind);
                    text += chess::SquareName(f, r);
                }
        if (text.size() == start) text += kNone.view();
        text += '.';
    }
    return text;
}

std::string_view StatusLine(const chess::TGameState& g, char (&buf)[64]) {
    static constexpr auto kMove = cp1251::Lit("Ход №");
    static constexpr auto kWhite = cp1251::Lit("белые.");
    static constexpr auto kBlack = cp1251::Lit("черные.");
    static constexpr auto kCheck = cp1251::Lit(" ШАХ.");
    static constexpr auto kMate = cp1251::Lit(" МАТ.");
    static constexpr auto kStalemate = cp1251::Lit(" ПАТ.");
    char* p = buf;
    auto put = [&](std::string_view s) {
        std::memcpy(p, s.data(), s.size());
        p += s.size();
    };
    put(kMove);
    p = std::to_chars(p, buf + sizeof buf, g.MoveNo).ptr;
    put(" : ");
    put(g.Side == 1 ? kWhite.view() : kBlack.view());
    const int64_t last = chess::HalfMoveIndex(g) - 1;
    // The entry read must exist: after a failed load the turn of a longer
    // game can stand beside a shorter list, and then no mark is shown.
    if (g.TurnMarks.size() > 1 && last >= 1 && last < static_cast<int64_t>(g.TurnMarks.size())) {
        switch (g.TurnMarks[static_cast<std::size_t>(last)]) {
        case '+': put(kCheck); break;
        case 'x': put(kMate); break;
        case '*': put(kStalemate); break;
        default: break;
        }
    }
    return {buf, static_cast<std::size_t>(p - buf)};
}

} // namespace view
