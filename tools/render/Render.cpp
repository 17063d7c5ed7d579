#include "Render.h"

#include "Animation.h"
#include "MemoryBytes.h"
#include "Move.h"
#include "Record.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace render {

namespace {

ReplayEnd Play(chess::TGameState& g, int64_t limit, view::TPictureSet* pictures, int speed,
               const FrameFn* frame) {
    chess::ResetGame(g);
    platform::TBitmap board;
    if (frame) {
        board.SetSize(kBoardSide, kBoardSide);
        view::DrawBoard(board, *pictures, g);
        (*frame)(board, 0);
    }
    const int pause = view::PauseMs(speed);
    const int step = SlideStep(speed);
    int64_t start = kPositionMs; // of the half-move: the timer's first tick comes after a second
    int shown = 0;
    const auto show = [&] {
        ++shown;
        if ((view::kFrames - shown) % step == 0)
            (*frame)(board, start + int64_t(shown - 1) * pause);
    };
    ReplayEnd end;
    for (; end.Played < limit; ++end.Played) {
        if (!chess::HalfMoveRemains(g)) return end;
        const chess::TurnPlan plan = chess::PlanTurn(g);
        if (plan.Action == chess::TurnAction::None) {
            end.How = Stop::NoHalfMove;
            return end;
        }
        if (plan.Action == chess::TurnAction::WrongPiece) {
            end.How = Stop::WrongPiece;
            return end;
        }
        chess::LiftPieces(g, plan);
        if (frame) {
            // As DoTurn: the board without the moving pieces, then the frames over it,
            // without sleeping; frame 25 shows the position after the half-move.
            view::DrawBoard(board, *pictures, g);
            shown = 0;
            if (chess::IsCastling(plan.Action)) {
                const auto pieces = view::Castling(plan.Action == chess::TurnAction::LongCastling,
                                                   g.Side, plan.AsInChess);
                view::RunFrames(board, kBoardSide, kBoardSide, *pictures, pieces, 0, show);
            } else {
                const view::MovingPiece piece = view::OrdinaryPiece(plan.Turn, plan.Kind, g.Side);
                view::RunFrames(board, kBoardSide, kBoardSide, *pictures, {&piece, 1}, 0, show);
            }
            start += HalfMoveMs(speed);
        }
        chess::PlacePieces(g, plan);
        chess::AdvanceTurn(g);
    }
    return end;
}

} // namespace

int64_t HalfMoveMs(int speed) {
    return std::max<int64_t>(kPositionMs, int64_t(view::kFrames) * view::PauseMs(speed));
}

int SlideStep(int speed) {
    const int shortest = kMinDelayCs * 10, pause = view::PauseMs(speed);
    return (shortest + pause - 1) / pause;
}

bool DecodeRecord(std::string_view bytes, chess::TGameState& g) {
    chess::MemoryBytes source(bytes);
    chess::MemoryRows rows(1);
    chess::RecordReader reader;
    reader.ReadLines(source, rows);
    return reader.Decode(rows, g);
}

void LoadPictures(view::TPictureSet& pictures, const std::string& folder) {
    view::LoadSprites(pictures, folder);
    view::LoadEmptyBoard(pictures, folder);
}

ReplayEnd Replay(chess::TGameState& g, int64_t limit) {
    return Play(g, limit, nullptr, kDefaultSpeed, nullptr);
}

ReplayEnd Replay(chess::TGameState& g, view::TPictureSet& pictures, int speed,
                 const FrameFn& frame) {
    return Play(g, std::numeric_limits<int64_t>::max(), &pictures, speed, &frame);
}

std::unique_ptr<platform::TBitmap> DrawPosition(const chess::TGameState& g,
                                                view::TPictureSet& pictures) {
    auto board = std::make_unique<platform::TBitmap>();
    board->SetSize(kBoardSide, kBoardSide);
    view::DrawBoard(*board, pictures, g);
    return board;
}

Animation RenderGif(chess::TGameState& g, view::TPictureSet& pictures, int speed,
                    std::size_t maxStoredPixels) {
    GifWriter gif(kBoardSide, kBoardSide, maxStoredPixels);
    Animation a;
    // Each picture lasts until the next appears; the last one kFinalHoldMs.
    int64_t last = 0;
    a.End = Replay(g, pictures, speed, [&](const platform::TBitmap& board, int64_t at) {
        gif.Hold(at - last);
        gif.Add(board, 0);
        last = at;
    });
    gif.Hold(kFinalHoldMs);
    a.Gif = gif.Finish();
    a.Frames = gif.Frames();
    a.QuantizedFrames = gif.QuantizedFrames();
    return a;
}

std::string PictureFolder(const std::string& chosen, const std::string& installed) {
    if (!chosen.empty()) return chosen;
    std::error_code ec;
    if (!installed.empty() && std::filesystem::is_directory(installed, ec)) return installed;
    return {};
}

} // namespace render
