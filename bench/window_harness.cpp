// Drives the real main window for window_timing.sh. Run in data/ (the pictures).
//   window-harness render-start OUT.png   the start position as DrawField draws it
//   window-harness make-record LINES OUT  a record of that many lines
//   window-harness animate RUNS           one half-move's animation at speed 1000 vs 25 x Sleep(1)
//   window-harness idle                   shows the window and quits (memory floor)
//   window-harness open RECORD            the same, after Parce of the record
//   window-harness make-pgn GAMES OUT     a PGN file of that many games (real games' moves)
//   window-harness list PGN               the Open of a PGN file of several games up to its
//                                         list's first picture; then reading and indexing it
#include "QtPlatform.h"
#include "RecordGen.h"
#include "Unit1.h"

#include "Move.h"
#include "Sys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Lets the event loop run for a while (window mapping, first paints).
void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        platform::Sleep(1);
    }
}

void Report(const char* name, const std::vector<double>& v) {
    std::printf("%-28s median %8.3f ms  min %8.3f  max %8.3f  (n=%zu)\n", name, Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                v.size());
}

struct Variant {
    const char* Name;
    std::function<void()> Body;
    bool Fresh; // starts from the start position, freshly drawn and painted
    std::vector<double> Ms;
};

// Runs the variants in turn, run after run, so that a slow spell of the shared
// machine falls on all of them alike.
void Interleave(int runs, std::vector<Variant>& variants, const std::function<void()>& fresh) {
    for (int i = 0; i < runs; ++i)
        for (Variant& v : variants) {
            if (v.Fresh) fresh();
            const auto t0 = Clock::now();
            v.Body();
            v.Ms.push_back(Ms(Clock::now() - t0));
        }
}

int Animate(int runs) {
    Form1->Show();
    Settle(500);
    if (!Form1->Parce("morphy-opera-1858.txt")) {
        std::fprintf(stderr, "the sample record did not decode\n");
        return 1;
    }
    Form1->SpinEdit1->SetValue(1000);
    auto fresh = [] {
        chess::ResetGame(Game);
        Form1->DrawField();
        Settle(30);
    };
    fresh();

    std::vector<Variant> v = {
        // 25 plain 1 ms sleeps: the floor of an animation at speed 1000.
        {"25 x Sleep(1)",
         [] {
             for (int i = 0; i < view::kFrames; ++i) platform::Sleep(1);
         },
         false,
         {}},
        // The real DrawTurn of e2-e4 on the shown window: 25 frames, each repainted and slept.
        {"DrawTurn (speed 1000)", [] { Form1->DrawTurn(0); }, true, {}},
        // The Step button's handler, then the event loop until the final board is painted.
        {"Step click to final paint",
         [] {
             Form1->SpeedButton5->Click();
             QCoreApplication::processEvents();
         },
         true,
         {}},
        // Parts of a frame, for the diagnosis.
        {"25 x form repaint",
         [] {
             for (int i = 0; i < view::kFrames; ++i) Form1->Repaint();
         },
         true,
         {}},
        {"25 x board repaint",
         [] {
             for (int i = 0; i < view::kFrames; ++i) WidgetOf(*Form1->Image1)->repaint();
         },
         true,
         {}},
        // DrawTurn's frames with only the form's own surface and its windowless
        // controls (board picture, label) repainted each frame (a candidate fix).
        {"frames, surface repaint only",
         [] {
             const view::MovingPiece piece =
                 view::OrdinaryPiece(Game.Turns[0], Game.TurnKinds[0], Game.Side);
             Form1->DrawField();
             view::RunFrames(
                 Form1->Image1->Picture(), Form1->Image1->Width(), Form1->Image1->Height(),
                 Pictures, {&piece, 1}, view::PauseMs(Form1->SpinEdit1->Value()), [] {
                     WidgetOf(*Form1)->repaint(QRegion(WidgetOf(*Form1->Image1)->geometry()) +
                                               WidgetOf(*Form1->Label1)->geometry());
                 });
         },
         true,
         {}},
    };
    Interleave(runs, v, fresh);
    for (const Variant& x : v) Report(x.Name, x.Ms);
    const double sleeps = Median(v[0].Ms);
    std::printf("RESULT animation_ms=%.3f step_ms=%.3f sleeps_ms=%.3f ratio=%.3f step_ratio=%.3f "
                "surface_only_ratio=%.3f\n",
                Median(v[1].Ms), Median(v[2].Ms), sleeps, Median(v[1].Ms) / sleeps,
                Median(v[2].Ms) / sleeps, Median(v[5].Ms) / sleeps);
    return 0;
}

// Games of tags and moves as databases hold them: three real games in turn (the Opera game,
// the Immortal game, a short draw), players and events numbered.
void WritePgn(const char* path, int games) {
    static const char* const kMoves[] = {
        "1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7\n"
        "8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7\n"
        "14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0\n",
        "1. e4 e5 2. f4 exf4 3. Bc4 Qh4+ 4. Kf1 b5 5. Bxb5 Nf6 6. Nf3 Qh6 7. d3 Nh5\n"
        "8. Nh4 Qg5 9. Nf5 c6 10. g4 Nf6 11. Rg1 cxb5 12. h4 Qg6 13. h5 Qg5 14. Qf3 Ng8\n"
        "15. Bxf4 Qf6 16. Nc3 Bc5 17. Nd5 Qxb2 18. Bd6 Bxg1 19. e5 Qxa1+ 20. Ke2 Na6\n"
        "21. Nxg7+ Kd8 22. Qf6+ Nxf6 23. Be7# 1-0\n",
        "1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 4. e3 O-O 5. Bd3 d5 6. Nf3 c5 7. O-O Nc6 1/2-1/2\n"};
    static const char* const kResults[] = {"1-0", "1-0", "1/2-1/2"};
    std::FILE* f = std::fopen(path, "wb");
    if (!f) throw std::runtime_error(std::string("cannot write ") + path);
    for (int i = 0; i < games; ++i)
        std::fprintf(f,
                     "[Event \"Tournament %d\"]\n[Site \"City %d\"]\n[Date \"19%02d.%02d.%02d\"]\n"
                     "[Round \"%d\"]\n[White \"Player%d, Name\"]\n[Black \"Player%d, Name\"]\n"
                     "[Result \"%s\"]\n\n%s\n",
                     i / 100, i % 500, i % 100, i % 12 + 1, i % 28 + 1, i % 9 + 1, i % 997,
                     (i * 7) % 991, kResults[i % 3], kMoves[i % 3]);
    std::fclose(f);
}

// The Open of a PGN file up to the first picture of its list: the time when the event loop
// runs again after the list's rows were first painted (the picture then is on the screen).
int ListFirstPicture(const char* pgn) {
    Form1->Show();
    Settle(300);
    struct Watch : QObject {
        Clock::time_point painted{};
        bool eventFilter(QObject* target, QEvent* event) override {
            auto* w = qobject_cast<QWidget*>(target);
            if (event->type() != QEvent::Paint || !w ||
                w->window()->objectName() != QLatin1String("TListDialog") ||
                painted != Clock::time_point{})
                return false;
            QTimer::singleShot(0, w->window(), [this, w] {
                painted = Clock::now();
                static_cast<QDialog*>(w->window())->reject();
            });
            return false;
        }
    } watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    const auto t0 = Clock::now();
    Form1->OpenRecord(pgn);
    QCoreApplication::instance()->removeEventFilter(&watch);
    if (watch.painted == Clock::time_point{}) {
        std::fprintf(stderr, "no list was painted\n");
        return 1;
    }
    const auto t1 = Clock::now();
    chess::GameFileSource file(pgn);
    std::string bytes = file.ReadAll();
    const auto t2 = Clock::now();
    const std::size_t size = bytes.size();
    const chess::PgnFile games(std::move(bytes));
    const auto t3 = Clock::now();
    std::printf("list_first_picture_ms=%.1f read_ms=%.1f index_ms=%.1f games=%d bytes=%zu\n",
                Ms(watch.painted - t0), Ms(t2 - t1), Ms(t3 - t2), games.Count(), size);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: window-harness render-start|make-record|make-pgn|animate|idle|open|"
                     "list ...\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "make-record" && argc == 4) {
        benchrec::WriteRecord(argv[3], std::atoi(argv[2]));
        return 0;
    }
    if (mode == "make-pgn" && argc == 4) {
        WritePgn(argv[3], std::atoi(argv[2]));
        return 0;
    }
    platform::TApplication app(argc, argv);
    app.Initialize();
    app.CreateForm(Form1);
    if (mode == "render-start" && argc == 3) {
        platform::TBitmap board;
        board.SetSize(417, 417);
        chess::SetInitialPosition(Game);
        view::DrawBoard(board, Pictures, Game);
        return ImageOf(board).save(argv[2], "PNG") ? 0 : 1;
    }
    if (mode == "animate") return Animate(argc > 2 ? std::max(1, std::atoi(argv[2])) : 15);
    if (mode == "list" && argc == 3) return ListFirstPicture(argv[2]);
    if (mode == "idle" || (mode == "open" && argc == 3)) {
        Form1->Show();
        Settle(300);
        if (mode == "open") {
            const auto t0 = Clock::now();
            const bool ok = Form1->Parce(argv[2]);
            std::printf("first_parce_ms=%.1f\n", Ms(Clock::now() - t0));
            if (ok) { // as the Open button does after a good load
                chess::ResetGame(Game);
                Form1->DrawField();
            }
            Settle(300); // the grid's view takes the new rows and paints
            std::printf("decoded: %s, rows: %d\n", ok ? "yes" : "no",
                        Form1->StringGrid1->RowCount() - 1);
        }
        return 0;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
