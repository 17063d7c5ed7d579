#pragma once
// A game record replayed without a window, drawn as the window draws it: an
// animated GIF of the replay, or the board after some half-moves.
#include "Board.h"
#include "Game.h"
#include "GifWriter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace render {

inline constexpr int kBoardSide = 417;    // the window's board picture
inline constexpr int kDefaultSpeed = 50;  // the window's speed field at start-up
inline constexpr int kPositionMs = 1000;  // automatic replay plays a half-move a second
inline constexpr int kFinalHoldMs = 3000; // the last position, before the animation restarts

// The window's time of a half-move at speed: its slide (25 frames of PauseMs), then
// the rest of the second; a longer slide is followed at once by the next one.
int64_t HalfMoveMs(int speed);
// Of a slide's frames 1..25, every step-th up to frame 25 is shown: frames shorter
// than a GIF shows (kMinDelayCs) are left out, so the slide keeps its window time.
int SlideStep(int speed);

// Decodes a record's bytes as the window and the checker do; false when it does not decode.
bool DecodeRecord(std::string_view bytes, chess::TGameState& g);

// The 19 pictures from folder (the working folder when empty), as the window
// loads them; throws the loader's errors (platform::Exception).
void LoadPictures(view::TPictureSet& pictures, const std::string& folder);

enum class Stop {
    End,        // the list ended
    NoHalfMove, // an empty half-move: the window's replay stops there too
    WrongPiece, // the next half-move names a piece that is not on its square
};
struct ReplayEnd {
    Stop How = Stop::End; // why fewer half-moves than asked for were played
    int64_t Played = 0;
};

// Called with the board whenever the window would show a new picture, and the time
// it appears, in ms from the start.
using FrameFn = std::function<void(const platform::TBitmap& board, int64_t atMs)>;

// Replays the game from the start position, at most limit half-moves, stopping
// where automatic replay stops or before a wrong piece. Draws nothing.
ReplayEnd Replay(chess::TGameState& g, int64_t limit);
// The same to the end, drawn, timed as automatic replay: the start position, each
// half-move's frames at speed as DoTurn draws them (but those SlideStep leaves out),
// the last of which is the position after it.
ReplayEnd Replay(chess::TGameState& g, view::TPictureSet& pictures, int speed,
                 const FrameFn& frame);

// The board of the game's position, as DrawField draws it.
std::unique_ptr<platform::TBitmap> DrawPosition(const chess::TGameState& g,
                                                view::TPictureSet& pictures);
// A picture as a PNG file's bytes; empty when it cannot be encoded.
std::string EncodePng(const platform::TBitmap& picture);

struct Animation {
    std::string Gif;
    ReplayEnd End;
    int Frames = 0;
    int QuantizedFrames = 0;
};
// The replay as an animated GIF, the last position held kFinalHoldMs. Throws
// TooLarge when its frames pass maxStoredPixels (see GifWriter).
Animation RenderGif(chess::TGameState& g, view::TPictureSet& pictures, int speed,
                    std::size_t maxStoredPixels = kMaxStoredPixels);

// Where the pictures come from: the chosen folder, else the installed data
// folder when it exists, else the working folder ("").
std::string PictureFolder(const std::string& chosen, const std::string& installed);

} // namespace render
