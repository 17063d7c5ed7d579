// Micro-benchmarks of drawing, record reading and checking. Each figure is
// read as a ratio to a floor measured in the same run (BM_CopyFloor, BM_ReadFloor).
#include "RecordGen.h"
#include "Unit1.h"

#include "Animation.h"
#include "Board.h"
#include "Check.h"
#include "Record.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 417;

fs::path recordDir;
std::map<int, std::string> records; // lines -> path

const std::string& RecordPath(int lines) {
    auto it = records.find(lines);
    if (it != records.end()) return it->second;
    const std::string path = (recordDir / ("record-" + std::to_string(lines) + ".txt")).string();
    benchrec::WriteRecord(path, lines);
    return records[lines] = path;
}

int64_t FileSize(const std::string& path) { return static_cast<int64_t>(fs::file_size(path)); }

// Page faults of this thread so far: fresh memory from the system shows here.
int64_t MinorFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

void CountFaults(benchmark::State& state, int64_t before) {
    state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - before),
                                                  benchmark::Counter::kAvgIterations);
}

view::TPictureSet& Pictures() { return ::Pictures; } // loaded by the form's FormCreate

void BM_CopyFloor(benchmark::State& state) {
    std::vector<char> from(std::size_t(kSide) * kSide * 4, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(from.size()));
}
BENCHMARK(BM_CopyFloor);

// The board drawing that TForm1::DrawField does, on a bitmap of the image's size.
void BM_DrawField(benchmark::State& state) {
    platform::TBitmap board;
    board.SetSize(kSide, kSide);
    chess::TGameState g;
    chess::SetInitialPosition(g);
    for (auto _ : state) {
        view::DrawBoard(board, Pictures(), g);
        benchmark::DoNotOptimize(board.Image().constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawField);

// The real TForm1::DrawField: the same drawing into the window's image, which
// marks the changed areas for repainting, and the status caption.
void BM_FormDrawField(benchmark::State& state) {
    chess::SetInitialPosition(Game);
    for (auto _ : state) Form1->DrawField();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_FormDrawField);

void BM_AnimationFrame(benchmark::State& state) {
    platform::TBitmap board, saved;
    board.SetSize(kSide, kSide);
    saved.SetSize(kSide, kSide);
    chess::TGameState g;
    chess::SetInitialPosition(g);
    view::DrawBoard(saved, Pictures(), g);
    // Кg1-f3 as black sees it: one knight sliding over 25 frames.
    const view::MovingPiece piece = view::OrdinaryPiece({7, 1, 6, 3}, chess::Knight, 1);
    int frame = 0;
    for (auto _ : state) {
        view::DrawFrame(board, saved, Pictures(), {&piece, 1}, frame % view::kFrames + 1);
        ++frame;
        benchmark::DoNotOptimize(board.Image().constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimationFrame);

// Open and read the whole file into a buffer allocated once: what any reader pays.
void BM_ReadFloor(benchmark::State& state) {
    const std::string& path = RecordPath(static_cast<int>(state.range(0)));
    const int64_t size = FileSize(path);
    std::vector<char> buf(static_cast<std::size_t>(size) + 1);
    const int64_t faults = MinorFaults();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        std::size_t got = 0;
        while (ssize_t n = ::read(fd, buf.data() + got, buf.size() - got)) {
            if (n < 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buf.data());
        benchmark::ClobberMemory();
    }
    CountFaults(state, faults);
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReadFloor)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The real TForm1::Parce: file, line splitting into the window's grid, decoding.
void BM_Parce(benchmark::State& state) {
    const std::string& path = RecordPath(static_cast<int>(state.range(0)));
    const int64_t size = FileSize(path);
    // Steady state of re-opening: three opens settle the allocator's thresholds.
    // The first open in a fresh process is timed by window_timing.sh.
    bool ok = true;
    for (int warm = 0; warm < 3; ++warm) {
        ok = Form1->Parce(path) && ok;
        QCoreApplication::processEvents();
    }
    const int64_t faults = MinorFaults(); // the untimed event processing adds a few
    for (auto _ : state) {
        ok = Form1->Parce(path) && ok;
        // The grid's view catches up in the event loop, as in the program; not timed.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    CountFaults(state, faults);
    if (!ok) state.SkipWithError("the record did not decode");
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Parce)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_DecodeText(benchmark::State& state) {
    static constexpr auto kKnight = cp1251::Lit("Кg1-f3+");
    static constexpr auto kKing = cp1251::Lit("Крe8-f7");
    const std::string_view texts[4] = {"e2-e4", kKnight.view(), "0-0-0", kKing.view()};
    std::size_t i = 0;
    for (auto _ : state) {
        chess::TTurn turn;
        int32_t kind = 0;
        char mark = 0;
        auto r = chess::DecodeText(texts[i++ & 3], turn, kind, mark);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(turn);
        benchmark::DoNotOptimize(kind);
        benchmark::DoNotOptimize(mark);
    }
}
BENCHMARK(BM_DecodeText);

// chessreplay-check on one file: read, reader, decode, scan and the full replay.
void BM_Check(benchmark::State& state) {
    const std::string& path = RecordPath(static_cast<int>(state.range(0)));
    const int64_t size = FileSize(path);
    int code = 0;
    for (int warm = 0; warm < 3; ++warm) { // as BM_Parce: the steady state
        std::ostringstream out, err;
        code |= checkrecord::CheckFile(path, out, err);
    }
    const int64_t faults = MinorFaults();
    for (auto _ : state) {
        std::ostringstream out, err;
        code |= checkrecord::CheckFile(path, out, err);
    }
    CountFaults(state, faults);
    if (code != 0) state.SkipWithError("the checker found errors");
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_Check)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Headless unless the caller chose a platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::error_code ec;
    recordDir = fs::temp_directory_path() / ("chessreplay-bench-" + std::to_string(::getpid()));
    fs::create_directories(recordDir);
    const fs::path start = fs::current_path();
    // The pictures are read from the working folder, as the program does.
    fs::current_path(fs::path(CHESSREPLAY_SOURCE_DIR) / "data");

    int code = 0;
    {
        platform::TApplication app(argc, argv);
        app.Initialize();
        app.CreateForm(Form1); // FormCreate loads the pictures and draws the start position
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    fs::current_path(start, ec);
    fs::remove_all(recordDir, ec);
    return code;
}
