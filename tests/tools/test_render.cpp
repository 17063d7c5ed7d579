#include "GifFrames.h"
#include "QtPlatform.h"

#include "Animation.h"
#include "Check.h"
#include "Cli.h"
#include "Composite.h"
#include "Move.h"
#include "Render.h"
#include "Shell.h"
#include "TestFolder.h"
#include "Version.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kData = APP_DATA_DIR;
const std::string kRecords = TEST_DATA_DIR "/render";

class Scratch : public TestFolder {
public:
    Scratch() : TestFolder("render_tests") {}
};

struct Outcome {
    int Code;
    std::string Out, Err;
};

Outcome Command(const std::vector<std::string>& args, const render::Surroundings& around = {}) {
    std::ostringstream out, err;
    const int code = render::Run(args, out, err, around);
    return {code, out.str(), err.str()};
}

chess::TGameState Decoded(const std::string& path) {
    chess::TGameState g;
    EXPECT_TRUE(render::DecodeRecord(ReadFile(path), g)) << path;
    return g;
}

// The position after n half-moves, by the program's rules.
chess::TGameState After(chess::TGameState g, int n) {
    chess::ResetGame(g);
    for (int i = 0; i < n; ++i) EXPECT_NE(chess::PlayTurn(g), chess::TurnAction::WrongPiece);
    return g;
}

// What the checker writes about a record, without its summary line.
std::string CheckerLines(const std::string& path) {
    std::ostringstream out;
    checkrecord::CheckBytes(path, ReadFile(path), out);
    std::string s = out.str();
    s.pop_back();
    return s.substr(0, s.rfind('\n') + 1);
}

// How far the colours of two pictures lie apart: per pixel the largest
// difference of a channel, its mean and its maximum.
struct ColourError {
    double Mean = 0;
    int Max = 0;
};
ColourError Compare(const Pixels& a, const Pixels& b) {
    ColourError e;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) {
            const QRgb p = a.At(x, y), q = b.At(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            e.Mean += d;
            e.Max = std::max(e.Max, d);
        }
    e.Mean /= double(a.Width) * a.Height;
    return e;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { render::LoadPictures(pictures, kData); }
    view::TPictureSet pictures;
};

} // namespace

// Every half-move's frames as the window draws them: the start, the position
// after each half-move, and a middle frame of each kind of half-move.
TEST_F(RenderTest, FramesAreTheWindowsBoards) {
    const std::string record = kRecords + "/three-kinds.txt";
    chess::TGameState g = Decoded(record);
    const render::Animation a = render::RenderGif(g, pictures, 50);
    EXPECT_EQ(a.End.How, render::Stop::NoHalfMove); // black's last half-move is empty
    EXPECT_EQ(a.End.Played, 11);
    EXPECT_EQ(a.QuantizedFrames, 0);
    const DecodedGif gif = DecodeGif(a.Gif);
    ASSERT_EQ(gif.Error, "");
    EXPECT_EQ(gif.Width, 417);
    EXPECT_EQ(gif.Height, 417);
    EXPECT_TRUE(gif.Loops);
    ASSERT_EQ(gif.Frames.size(), 1u + 25 * 11);
    EXPECT_EQ(a.Frames, 1 + 25 * 11);
    for (int n = 0; n <= 11; ++n)
        EXPECT_EQ(DifferingPixels(gif.Frames[25 * n].Picture, ExpectedBoard(After(g, n))), 0)
            << "after " << n << " half-moves";
    for (const GifFrame& f : gif.Frames) {
        EXPECT_EQ(f.Disposal, DISPOSE_DO_NOT);
        EXPECT_FALSE(f.OwnTable);
    }

    struct Kind {
        int halfMove;
        chess::TurnAction action;
    };
    const Kind kinds[] = {{10, chess::TurnAction::Ordinary},
                          {6, chess::TurnAction::ShortCastling},
                          {9, chess::TurnAction::LongCastling}};
    for (const Kind& k : kinds) {
        chess::TGameState s = After(g, k.halfMove);
        const chess::TurnPlan plan = chess::PlanTurn(s);
        ASSERT_EQ(plan.Action, k.action) << k.halfMove;
        chess::LiftPieces(s, plan);
        platform::TBitmap saved, board;
        saved.SetSize(417, 417);
        board.SetSize(417, 417);
        view::DrawBoard(saved, pictures, s);
        std::vector<view::MovingPiece> pieces;
        if (chess::IsCastling(plan.Action)) {
            const auto c = view::Castling(plan.Action == chess::TurnAction::LongCastling, s.Side,
                                          plan.AsInChess);
            pieces.assign(c.begin(), c.end());
        } else {
            pieces.push_back(view::OrdinaryPiece(plan.Turn, plan.Kind, s.Side));
        }
        for (int frame : {1, 12}) {
            view::DrawFrame(board, saved, pictures, pieces, frame);
            const GifFrame& got = gif.Frames[25 * k.halfMove + frame];
            EXPECT_EQ(DifferingPixels(got.Picture, platform::ImageOf(board)), 0)
                << "half-move " << k.halfMove << ", frame " << frame;
        }
        // A frame stores only where the pieces were and are.
        const GifFrame& mid = gif.Frames[25 * k.halfMove + 12];
        QRect moved;
        for (const view::MovingPiece& p : pieces)
            for (int frame : {11, 12}) {
                const view::FramePos at = view::PiecePos(p, frame);
                moved |= QRect(at.Left, at.Top, 48, 48);
            }
        EXPECT_TRUE(moved.contains(mid.Rect)) << k.halfMove;
    }
}

// Frame delays in hundredths, paced as automatic replay: the start held a second,
// then a half-move a second (its slide, then the rest of the second), the last
// position three seconds. Frames shorter than 2 hundredths are left out.
TEST_F(RenderTest, DelaysFollowTheSpeed) {
    struct Case {
        int speed;
        std::vector<int> half; // one half-move's delays but the last position's
        int rest;              // the position after the first half-move
    };
    const std::vector<int> every2(24, 2), every100(24, 100);
    const Case cases[] = {
        {1, every100, 100}, // frames of a second: the slide takes 25, the next follows at once
        {50, every2, 52},   // 20 ms: the slide's frame 25 at 480 ms, the next half-move at 1000
        {1000, {2}, 98},    // 1 ms: of 25 frames only 5 (at 4 ms) and 25 (at 24 ms) are shown
    };
    for (const Case& c : cases) {
        chess::TGameState g = Decoded(kRecords + "/two-pawns.txt");
        const DecodedGif gif = DecodeGif(render::RenderGif(g, pictures, c.speed).Gif);
        std::vector<int> want{100};
        want.insert(want.end(), c.half.begin(), c.half.end());
        want.push_back(c.rest);
        want.insert(want.end(), c.half.begin(), c.half.end());
        want.push_back(300);
        std::vector<int> got;
        for (const GifFrame& f : gif.Frames) got.push_back(f.DelayCs);
        EXPECT_EQ(got, want) << "speed " << c.speed;
        // The board ends each half-move on its position; at 1000 the piece jumps.
        EXPECT_EQ(DifferingPixels(gif.Frames.back().Picture, ExpectedBoard(After(g, 2))), 0);
    }
    // Frames of PauseMs: 20 ms at 51, 19 at 52, 10 at 101, 7 at 134, 1 at 1000.
    const std::pair<int, int> steps[] = {{1, 1},   {50, 1},  {51, 1},   {52, 2},
                                         {101, 2}, {134, 3}, {1000, 20}};
    for (const auto& [speed, step] : steps) EXPECT_EQ(render::SlideStep(speed), step) << speed;
}

// The whole animation of a 33-half-move game lasts as long as the window's replay:
// 1 s of start, 32 half-moves of max(1 s, slide), the last one's slide to frame 25, 3 s.
TEST_F(RenderTest, TotalDurationIsTheWindows) {
    struct Case {
        int speed;
        int totalCs;
        std::size_t frames;
    };
    const Case cases[] = {
        {1, 100 + 32 * 2500 + 2400 + 300, 1 + 33 * 25}, // a slide of 25 s
        {50, 100 + 32 * 100 + 48 + 300, 1 + 33 * 25},   // a slide of 0.5 s
        {1000, 100 + 32 * 100 + 2 + 300, 1 + 33 * 2},   // a slide of 25 ms
    };
    for (const Case& c : cases) {
        chess::TGameState g = Decoded(kData + "/morphy-opera-1858.txt");
        const render::Animation a = render::RenderGif(g, pictures, c.speed);
        EXPECT_EQ(a.End.Played, 33);
        const DecodedGif gif = DecodeGif(a.Gif);
        int total = 0, shortest = 1 << 30;
        for (const GifFrame& f : gif.Frames) {
            total += f.DelayCs;
            shortest = std::min(shortest, f.DelayCs);
        }
        EXPECT_EQ(total, c.totalCs) << "speed " << c.speed;
        EXPECT_EQ(gif.Frames.size(), c.frames) << "speed " << c.speed;
        EXPECT_GE(shortest, render::kMinDelayCs) << "speed " << c.speed;
    }
}

TEST_F(RenderTest, StopsBeforeAWrongPiece) {
    Scratch dir;
    const std::string record = kData + "/wrong-piece.txt";
    const Outcome r = Command({record, "-o", dir / "out.gif", "--pictures", kData});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, CheckerLines(record));
    EXPECT_NE(r.Err.find("неверно указана фигура"), std::string::npos);
    const DecodedGif gif = DecodeGif(ReadFile(dir / "out.gif"));
    ASSERT_EQ(gif.Frames.size(), 1u + 25 * 4);
    EXPECT_EQ(DifferingPixels(gif.Frames.back().Picture, ExpectedBoard(After(Decoded(record), 4))),
              0);
}

TEST_F(RenderTest, ExitCodesAndMessages) {
    Scratch dir;
    const std::string gif = dir / "out.gif";
    const std::string good = kRecords + "/two-pawns.txt";
    const std::string bad = kData + "/undecodable.txt";
    const std::string missing = dir / "missing.txt";
    const std::string emptyStop = TEST_DATA_DIR "/check/empty-stop.txt";
    fs::create_directories(dir / "no-pictures");
    fs::create_directories(dir / "broken");
    for (const auto& e : fs::directory_iterator(kData))
        if (e.path().extension() == ".bmp") fs::copy(e.path(), dir / "broken");
    std::ofstream(dir / "broken/EmptyDesk.bmp", std::ios::trunc) << "BM";

    std::ostringstream checkerOut, checkerErr;
    checkrecord::Run({missing}, checkerOut, checkerErr);

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errStart; // how standard error starts
    };
    const std::vector<Case> cases = {
        {{good, "-o", gif, "--pictures", kData}, 0, ""},
        {{good, "-o", gif, "--pictures", kData, "--speed", "1000"}, 0, ""},
        {{good, "-o", gif, "--pictures=" + kData, "--speed=1"}, 0, ""},
        {{kData + "/wrong-piece.txt", "-o", gif, "--pictures", kData}, 1, kData},
        // The window's replay ends at an empty half-move too; the checker says why.
        {{emptyStop, "-o", gif, "--pictures", kData}, 0, CheckerLines(emptyStop)},
        {{kRecords + "/three-kinds.txt", "-o", gif, "--pictures", kData},
         0,
         ""}, // ends with white's
        {{missing, "-o", gif, "--pictures", kData}, 2, checkerErr.str()},
        {{bad, "-o", gif, "--pictures", kData}, 2, CheckerLines(bad)},
        {{good, "-o", gif, "--pictures", dir / "no-pictures"},
         2,
         "chessreplay-render: Cannot open file \"" + dir / "no-pictures/BT.bmp\". No such file or "
                                                           "directory\n"},
        {{good, "-o", gif, "--pictures", dir / "broken"},
         2,
         "chessreplay-render: Bitmap image is not valid\nchessreplay-render: примечание: картинки "
         "читаются из папки, указанной в --pictures: " +
             dir / "broken"},
        {{good, "-o", dir / "no-folder/out.gif", "--pictures", kData},
         2,
         "chessreplay-render: не удается записать файл " + dir / "no-folder/out.gif" +
             ": No such file or directory"},
        {{good, "-o", gif, "--speed", "0"}, 2, "chessreplay-render: скорость --speed"},
        {{good, "-o", gif, "--speed", "1001"}, 2, "chessreplay-render: скорость --speed"},
        {{good, "-o", gif, "--speed", "fast"}, 2, "chessreplay-render: скорость --speed"},
        {{good, "-o", gif, "--at", "-1"}, 2, "chessreplay-render: --at"},
        {{good, "-o", gif, "--at", "1", "--speed", "5"}, 2, "chessreplay-render: --speed"},
        {{good, "-o"}, 2, "chessreplay-render: после -o нужно значение"},
        {{good}, 2, "chessreplay-render: не указан выходной файл"},
        {{"-o", gif}, 2, "chessreplay-render: не указан файл записи"},
        {{good, good, "-o", gif}, 2, "chessreplay-render: лишний аргумент"},
        {{good, "-o", gif, "--colour"}, 2, "chessreplay-render: неизвестный параметр --colour"},
        {{good, "--", "-o", gif}, 2, "chessreplay-render: лишний аргумент -o"},
        // The format follows the name.
        {{good, "-o", dir / "out.jpg"}, 2, "chessreplay-render: формат задается окончанием"},
        {{good, "-o", dir / "out"}, 2, "chessreplay-render: формат задается окончанием"},
        {{good, "-o", dir / "out.png"}, 2, "chessreplay-render: PNG — картинка одной позиции"},
        {{good, "--at", "1", "-o", gif}, 2, "chessreplay-render: с --at получается картинка PNG"},
        {{good, "-o", gif, "-x", "--colour"}, 2, "chessreplay-render: неизвестный параметр -x"},
        // Values that are empty, start with a dash, or pass 32 bits; an option given twice.
        {{good, "-o", gif, "--speed", "-5"}, 2, "chessreplay-render: скорость --speed"},
        {{good, "-o", gif, "--speed", ""}, 2, "chessreplay-render: скорость --speed"},
        {{good, "-o", gif, "--speed", "4294967297"}, 2, "chessreplay-render: скорость --speed"},
        {{good, "-o", gif, "--speed", "5", "--speed", "1001"},
         2,
         "chessreplay-render: скорость --speed"},
        {{good, "-o", gif, "--at", ""}, 2, "chessreplay-render: --at"},
        {{good, "-o", gif, "--speed"}, 2, "chessreplay-render: после --speed нужно значение"},
        // After "--" every argument is a record.
        {{good, "-o", gif, "--", "-x.txt"}, 2, "chessreplay-render: лишний аргумент -x.txt"},
        {{"--", good, "-o", gif}, 2, "chessreplay-render: лишний аргумент -o"},
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
    };
    for (const Case& c : cases) {
        fs::remove(gif);
        const Outcome r = Command(c.args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.Code, c.code) << what;
        EXPECT_EQ(r.Err.substr(0, c.errStart.size()), c.errStart) << what;
        if (c.errStart.empty()) {
            EXPECT_EQ(r.Err, "") << what;
        }
        // A GIF is written whenever the record was replayed.
        EXPECT_EQ(fs::exists(gif), c.code < 2 && c.args.size() > 1) << what;
    }
    // An animation whose frames pass the budget is refused before anything is written;
    // the position still renders.
    const std::size_t budget = std::size_t{1} << 18; // 1 MB: the start position and a little
    const std::vector<std::string> tooLong = {kRecords + "/three-kinds.txt", "-o", gif,
                                              "--pictures", kData};
    fs::remove(gif);
    const Outcome big = Command(tooLong, {.InstalledPictures = "", .MaxStoredPixels = budget});
    EXPECT_EQ(big.Code, 2);
    EXPECT_EQ(big.Err, "chessreplay-render: анимация слишком велика: ее кадры заняли бы больше 1 "
                       "МБ памяти (у партии из 40 ходов — около 12 МБ); файл " +
                           gif +
                           " не записан. Позицию после любого полухода можно сохранить в "
                           "PNG: --at K\n");
    EXPECT_FALSE(fs::exists(gif));
    EXPECT_EQ(Command({good, "--at", "2", "-o", dir / "at.png", "--pictures", kData},
                      {.InstalledPictures = "", .MaxStoredPixels = budget})
                  .Code,
              0);

    const Outcome help = Command({"--help"});
    for (const char* option : {"-o ФАЙЛ", "--speed N", "--at K", "--game N", "--pictures ПАПКА",
                               "--version", "КОДЫ ВЫХОДА"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    EXPECT_EQ(Command({"--version"}).Out, "chessreplay-render " CHESSREPLAY_VERSION "\n");
    // A mistake ends in a short usage hint.
    EXPECT_EQ(
        Command({good, "-o", gif, "--colour"}).Err,
        "chessreplay-render: неизвестный параметр --colour\n"
        "Использование: chessreplay-render ЗАПИСЬ -o ФАЙЛ.gif [--speed N] [--pictures ПАПКА]\n"
        "               chessreplay-render ЗАПИСЬ --at K -o ФАЙЛ.png [--pictures ПАПКА]\n"
        "               chessreplay-render ФАЙЛ.pgn [--game N] -o ФАЙЛ.gif|ФАЙЛ.png [...]\n"
        "Подробнее: chessreplay-render --help\n");
}

// "-o -": the GIF, or the PNG with --at, on standard output, the same bytes as in a
// file; never onto a terminal. An ending in capitals counts.
TEST_F(RenderTest, StandardOutput) {
    Scratch dir;
    const std::string good = kRecords + "/two-pawns.txt";
    struct Case {
        std::vector<std::string> options;
        std::string file;
    };
    const Case cases[] = {{{}, "a.gif"}, {{"--speed", "1000"}, "b.GIF"}, {{"--at", "1"}, "c.Png"}};
    for (const Case& c : cases) {
        std::vector<std::string> args{good, "--pictures", kData};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::vector<std::string> toFile = args, toOut = args;
        toFile.insert(toFile.end(), {"-o", dir / c.file});
        toOut.insert(toOut.end(), {"-o", "-"});
        const Outcome file = Command(toFile), out = Command(toOut);
        EXPECT_EQ(file.Code, 0) << c.file << file.Err;
        EXPECT_EQ(out.Code, 0) << c.file << out.Err;
        EXPECT_EQ(file.Out, "");
        EXPECT_EQ(out.Out, ReadFile(dir / c.file)) << c.file;
        EXPECT_EQ(out.Err, "");
        const Outcome terminal = Command(toOut, {.InstalledPictures = "", .OutIsTerminal = true});
        EXPECT_EQ(terminal.Code, 2);
        EXPECT_EQ(terminal.Out, "");
        EXPECT_EQ(terminal.Err.substr(0, terminal.Err.find('\n')),
                  std::string("chessreplay-render: стандартный вывод — терминал, а картинка — не "
                              "текст: перенаправьте его в файл (-o - > ФАЙЛ) или укажите -o "
                              "ФАЙЛ.") +
                      (c.options.empty() || c.options[0] != "--at" ? "gif" : "png"));
    }
    EXPECT_EQ(ReadFile(dir / "a.gif").substr(0, 6), "GIF89a");
    EXPECT_EQ(ReadFile(dir / "c.Png").substr(1, 3), "PNG");
}

TEST_F(RenderTest, PositionAfterKHalfMoves) {
    Scratch dir;
    const std::string record = kData + "/morphy-opera-1858.txt";
    const chess::TGameState g = Decoded(record);
    for (int k : {0, 7, 33}) {
        const std::string png = dir / ("at" + std::to_string(k) + ".png");
        const Outcome r =
            Command({record, "--at", std::to_string(k), "-o", png, "--pictures", kData});
        EXPECT_EQ(r.Code, 0) << k;
        EXPECT_EQ(r.Err, "") << k;
        const QImage got(QString::fromStdString(png), "PNG");
        ASSERT_FALSE(got.isNull()) << k;
        EXPECT_EQ(DifferingPixels(got, ExpectedBoard(After(g, k))), 0) << k;
    }
    const Outcome past = Command({record, "--at", "34", "-o", dir / "x.png", "--pictures", kData});
    EXPECT_EQ(past.Code, 2);
    EXPECT_EQ(past.Err, "chessreplay-render: --at 34: такой позиции нет, воспроизведение доходит "
                        "до --at 33\n");
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    // Past a wrong piece: the last reachable position and the checker's words.
    const std::string wrong = kData + "/wrong-piece.txt";
    const Outcome stopped = Command({wrong, "--at", "5", "-o", dir / "x.png", "--pictures", kData});
    EXPECT_EQ(stopped.Code, 2);
    EXPECT_EQ(stopped.Err, "chessreplay-render: --at 5: такой позиции нет, воспроизведение "
                           "доходит до --at 4\n" +
                               CheckerLines(wrong));
}

// A position given by the placement part of FEN.
chess::TGameState FromPlacement(const std::string& fen) {
    chess::TGameState g;
    chess::ResetGame(g);
    for (auto& file : g.Field) std::fill(std::begin(file), std::end(file), 0);
    int file = 1, rank = 8;
    for (char c : fen) {
        if (c == '/') {
            --rank;
            file = 1;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const int kind = static_cast<int>(std::string(" KQRBNP").find(std::toupper(c)));
            g.Field[file++][rank] = std::isupper(c) ? kind : -kind;
        }
    }
    return g;
}

// Real games with castling, promotion and en passant as in chess: the command's last
// position, in the GIF and by --at, is the published game's.
TEST_F(RenderTest, RealGamesEndOnTheBoardsOfChess) {
    Scratch dir;
    struct Game {
        const char* file;
        int halfMoves;
        const char* placement;
        bool gif;
    };
    const Game games[] = {
        {"steinitz-zukertort-1886.txt", 97, "4Q3/5p1k/5P1p/4p1pP/p5P1/q4P2/5B2/5K2", true},
        {"euwe-alekhine-1935.txt", 145, "8/4R3/8/5k2/4p3/6K1/1r6/8", false},
    };
    for (const Game& game : games) {
        const std::string record = std::string(TEST_DATA_DIR) + "/games/" + game.file;
        const Pixels expected = ExpectedBoard(FromPlacement(game.placement));
        const std::string png = dir / "end.png";
        const Outcome r = Command(
            {record, "--at", std::to_string(game.halfMoves), "-o", png, "--pictures", kData});
        EXPECT_EQ(r.Code, 0) << game.file;
        EXPECT_EQ(DifferingPixels(QImage(QString::fromStdString(png), "PNG"), expected), 0)
            << game.file;
        if (!game.gif) continue;
        chess::TGameState g = Decoded(record);
        const render::Animation a = render::RenderGif(g, pictures, 1000);
        EXPECT_NE(a.End.How, render::Stop::WrongPiece) << game.file;
        EXPECT_EQ(a.End.Played, game.halfMoves) << game.file;
        const DecodedGif gif = DecodeGif(a.Gif);
        ASSERT_FALSE(gif.Frames.empty()) << game.file;
        EXPECT_EQ(DifferingPixels(gif.Frames.back().Picture, expected), 0) << game.file;
    }
}

// A game of a PGN file: the board by --at and the GIF's last frame are chess's; a bad game
// or one that is not there is refused with its place.
TEST_F(RenderTest, PgnGames) {
    Scratch dir;
    const std::string pgn = std::string(TEST_DATA_DIR) + "/pgn/games.pgn";
    const std::string png = dir / "game.png";
    const Outcome second =
        Command({pgn, "--game", "2", "--at", "20", "-o", png, "--pictures", kData});
    EXPECT_EQ(second.Code, 0) << second.Err;
    EXPECT_EQ(DifferingPixels(QImage(QString::fromStdString(png), "PNG"),
                              ExpectedBoard(FromPlacement("1rb2r1k/ppq3pp/3bpn2/5p2/8/3P1N2/"
                                                          "PPP1BPPP/RNBQR1K1"))),
              0);
    const std::string gif = dir / "opera.gif";
    const Outcome first = Command({pgn, "-o", gif, "--speed", "1000", "--pictures", kData});
    EXPECT_EQ(first.Code, 0) << first.Err;
    const DecodedGif frames = DecodeGif(ReadFile(gif));
    ASSERT_FALSE(frames.Frames.empty());
    EXPECT_EQ(DifferingPixels(frames.Frames.back().Picture,
                              ExpectedBoard(FromPlacement("1n1Rkb1r/p4ppp/4q3/4p1B1/4P3/8/PPP2PPP/"
                                                          "2K5"))),
              0);
    const Outcome bad = Command({pgn, "--game", "3", "-o", gif, "--pictures", kData});
    EXPECT_EQ(bad.Code, 2);
    EXPECT_EQ(bad.Err, pgn + ":24:13: ошибка: партия 3: ход \"Ke3\": такого хода нет\n");
    const Outcome missing = Command({pgn, "--game", "9", "-o", gif, "--pictures", kData});
    EXPECT_EQ(missing.Code, 2);
    EXPECT_EQ(missing.Err, pgn + ": ошибка: партии 9 в файле нет (партий в нем: 4)\n");
    const Outcome record =
        Command({kData + "/morphy-opera-1858.txt", "--game", "1", "-o", gif, "--pictures", kData});
    EXPECT_EQ(record.Code, 2);
    EXPECT_NE(record.Err.find("--game выбирает партию файла PGN"), std::string::npos);
}

TEST(RenderPictures, ChosenThenInstalledThenWorkingFolder) {
    Scratch dir;
    const std::string installed = dir / "share";
    EXPECT_EQ(render::PictureFolder("mine", installed), "mine");
    EXPECT_EQ(render::PictureFolder("", installed), ""); // not there: the working folder
    fs::create_directories(installed);
    EXPECT_EQ(render::PictureFolder("", installed), installed);
    EXPECT_EQ(render::PictureFolder("", ""), "");

    const std::string record = kRecords + "/two-pawns.txt";
    EXPECT_EQ(Command({record, "-o", dir / "a.gif"}, {.InstalledPictures = kData}).Code, 0);
    const fs::path start = fs::current_path();
    fs::current_path(kData);
    // Empty: not used.
    const Outcome here = Command({record, "-o", dir / "b.gif"}, {.InstalledPictures = installed});
    fs::current_path(start);
    EXPECT_EQ(here.Code, 2); // the installed folder exists but holds no pictures
    fs::remove(installed);
    fs::current_path(kData);
    const Outcome working =
        Command({record, "-o", dir / "b.gif"}, {.InstalledPictures = installed});
    fs::current_path(start);
    EXPECT_EQ(working.Code, 0) << working.Err;
    EXPECT_EQ(ReadFile(dir / "a.gif"), ReadFile(dir / "b.gif"));
}

// Pictures with more colours than a GIF table holds: one quantized table for
// the whole animation, said on standard error, with stable colours.
TEST(RenderColours, MoreThan256ColoursAreQuantized) {
    Scratch dir;
    const std::string pics = dir / "pictures";
    fs::create_directories(pics);
    for (const auto& e : fs::directory_iterator(kData))
        if (e.path().extension() == ".bmp") fs::copy(e.path(), pics);
    QImage board(417, 417, QImage::Format_RGB32);
    for (int y = 0; y < 417; ++y)
        for (int x = 0; x < 417; ++x) board.setPixel(x, y, qRgb(x * 255 / 416, y * 255 / 416, 96));
    ASSERT_TRUE(board.save(QString::fromStdString(pics + "/EmptyDesk.bmp"), "BMP"));

    const std::string record = kRecords + "/two-pawns.txt";
    const Outcome r = Command({record, "-o", dir / "out.gif", "--pictures", pics});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err, "chessreplay-render: в кадрах больше 256 цветов; приблизительные цвета "
                     "(таблица из 255 цветов, GifQuantizeBuffer из giflib) в кадрах: 51 из 51\n");
    const DecodedGif gif = DecodeGif(ReadFile(dir / "out.gif"));
    ASSERT_EQ(gif.Frames.size(), 51u);
    const chess::TGameState g = Decoded(record);
    // giflib's median cut alone, mapping by its boxes, gives a mean of 14 and a maximum of 62.
    for (int n = 0; n <= 2; ++n) {
        const ColourError e =
            Compare(PixelsOf(gif.Frames[25 * n].Picture), ExpectedBoard(After(g, n), pics));
        EXPECT_LE(e.Mean, 8) << n;
        EXPECT_LE(e.Max, 40) << n;
    }
    // One table for all frames: a frame changes only where the pawn moves.
    for (std::size_t i = 1; i < gif.Frames.size(); ++i)
        EXPECT_LE(DifferingPixels(gif.Frames[i - 1].Picture, gif.Frames[i].Picture), 2 * 48 * 48)
            << i;
}

// Run as a command with no display and no Qt platform: the exit status.
TEST(RenderCommand, RunsWithoutADisplay) {
    Scratch dir;
    struct Case {
        std::string args;
        int code;
    };
    const std::vector<Case> cases = {
        {kRecords + "/two-pawns.txt -o " + dir / "a.gif", 0},
        {kData + "/wrong-piece.txt -o " + dir / "b.gif", 1},
        {kRecords + "/two-pawns.txt --at 1 -o " + dir / "c.png", 0},
        {kData + "/undecodable.txt -o " + dir / "d.gif", 2},
    };
    for (const Case& c : cases) {
        const std::string cmd = "cd '" + kData + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u " +
                                "QT_QPA_PLATFORM '" + RENDER_EXE + "' " + c.args +
                                " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << cmd;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << cmd;
    }
    EXPECT_EQ(ReadFile(dir / "a.gif").substr(0, 6), "GIF89a");
    EXPECT_FALSE(QImage(QString::fromStdString(dir / "c.png"), "PNG").isNull());
    // Help that cannot be written is no success; a GIF writes nothing there.
    for (const auto& [args, code] : {std::pair<std::string, int>{"--help", 2},
                                     {kRecords + "/two-pawns.txt -o " + dir / "e.gif", 0}}) {
        const std::string cmd =
            "cd '" + kData + "' && '" + RENDER_EXE + "' " + args + " >/dev/full 2>/dev/null";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code) << cmd;
    }
    // "-o -" into a pipe; onto a terminal (script(1) gives the command one) it is refused.
    const std::string command = ShellWord(RENDER_EXE) + " " +
                                ShellWord(kRecords + "/two-pawns.txt") + " --pictures " +
                                ShellWord(kData) + " -o -";
    const ShellResult piped = Shell(command + " | cat");
    EXPECT_EQ(piped.Out.substr(0, 6), "GIF89a");
    const ShellResult terminal = Shell("script -qec " + ShellWord(command) + " /dev/null");
    EXPECT_EQ(terminal.Code, 2);
    EXPECT_NE(terminal.Out.find("стандартный вывод — терминал"), std::string::npos) << terminal.Out;
    EXPECT_EQ(terminal.Out.find("GIF89a"), std::string::npos);
}
