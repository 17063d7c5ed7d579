// Micro-benchmarks of drawing, record reading and checking. Each figure is
// read as a ratio to a floor measured in the same run (BM_CopyFloor, BM_ReadFloor).
#include "QtPlatform.h"
#include "RecordGen.h"
#include "Spawn.h"
#include "Unit1.h"

#include "Animation.h"
#include "Board.h"
#include "Check.h"
#include "GifWriter.h"
#include "MemoryBytes.h"
#include "Move.h"
#include "Record.h"
#include "Render.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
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
        benchmark::DoNotOptimize(board.ScanLine(0));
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
        benchmark::DoNotOptimize(board.ScanLine(0));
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

// Settling how castling and promotion are read, alone, on a decoded record: the
// pseudo-random one (N lines), where nothing fails, and one built to be hard for it.
void Settle(benchmark::State& state, const std::string& bytes) {
    chess::MemoryBytes source(bytes);
    chess::MemoryRows rows(1);
    chess::RecordReader reader;
    reader.ReadLines(source, rows);
    chess::TGameState g;
    if (!reader.Decode(rows, g)) {
        state.SkipWithError("the record did not decode");
        return;
    }
    std::size_t notes = 0;
    for (auto _ : state) {
        std::fill(g.TurnReadings.begin(), g.TurnReadings.end(), 0);
        notes = chess::SettleReadings(g).size();
        benchmark::DoNotOptimize(notes);
    }
    state.counters["read_as_chess"] = static_cast<double>(notes);
    state.counters["half_moves"] = static_cast<double>(g.Turns.size());
    // The whole record replays: the reading got past every failure.
    if (chess::ReplayTo(g, INT64_MAX) != static_cast<int64_t>(g.Turns.size()))
        state.SkipWithError("the record does not replay to its end");
}

void BM_Settle(benchmark::State& state) {
    Settle(state, benchrec::MakeRecord(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Settle)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SettleHard(benchmark::State& state) {
    Settle(state, benchrec::MakeHardRecord(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_SettleHard)->Arg(100000)->Unit(benchmark::kMillisecond);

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

// The longest sample record (38 lines, 75 half-moves), as chessreplay-render reads it.
constexpr const char* kLongestSample = "lasker-bauer-1889.txt";
constexpr int kGifSpeed = 50;

std::string SampleBytes() {
    std::ifstream in(kLongestSample, std::ios::binary); // data/ is the working folder
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// chessreplay-render's work without the file writing, timed: decoding the record,
// the replay drawn frame by frame and the GIF encoded into memory. No GIF (and the
// benchmark says so) when the record does not decode.
render::Animation TimeRenderGif(benchmark::State& state, const std::string& bytes, int speed) {
    view::TPictureSet pictures;
    render::LoadPictures(pictures, "");
    render::Animation a;
    for (auto _ : state) {
        chess::TGameState g;
        if (!render::DecodeRecord(bytes, g)) {
            state.SkipWithError("the record does not decode: no GIF");
            break;
        }
        a = render::RenderGif(g, pictures, speed);
        benchmark::DoNotOptimize(a.Gif.data());
    }
    return a;
}

// The longest sample at speed 50.
void BM_RenderGif(benchmark::State& state) {
    const render::Animation a = TimeRenderGif(state, SampleBytes(), kGifSpeed);
    state.counters["gif_bytes"] = static_cast<double>(a.Gif.size());
    state.counters["frames"] = a.Frames;
}
BENCHMARK(BM_RenderGif)->Unit(benchmark::kMillisecond)->UseRealTime();

// The convert command for BM_ImageMagickGif, made once: the frames as the GIF
// shows them (a frame equal to the one before lengthens it) in PNG files.
struct MagickJob {
    std::vector<std::string> Args;
    std::string Out, Error;
    int Frames = 0;
};

const MagickJob& MagickFrames() {
    static const MagickJob job = [] {
        MagickJob j;
        const fs::path dir = recordDir / "magick";
        fs::create_directories(dir);
        j.Args = {"convert"};
        QImage pending;
        int64_t start = 0, end = 0;
        const auto flush = [&] {
            char name[32];
            std::snprintf(name, sizeof name, "f%04d.png", j.Frames++);
            const std::string png = (dir / name).string();
            if (!pending.save(QString::fromStdString(png), "PNG")) j.Error = "cannot save " + png;
            j.Args.insert(j.Args.end(),
                          {"-delay", std::to_string(render::DelayCs(start, end)), png});
            start = end;
        };
        view::TPictureSet pictures;
        render::LoadPictures(pictures, "");
        chess::TGameState g;
        if (!render::DecodeRecord(SampleBytes(), g)) {
            j.Error = "the sample record did not decode";
            return j;
        }
        // A picture lasts until the next appears, the last one kFinalHoldMs.
        render::Replay(g, pictures, kGifSpeed, [&](const platform::TBitmap& board, int64_t at) {
            end = at;
            if (pending.isNull() || platform::ImageOf(board) != pending) {
                if (!pending.isNull()) flush();
                pending = platform::ImageOf(board).copy();
            }
        });
        end += render::kFinalHoldMs;
        flush();
        j.Out = (dir / "out.gif").string();
        j.Args.insert(j.Args.end(), {"-loop", "0", "-layers", "optimize", j.Out});
        return j;
    }();
    return job;
}

// ImageMagick making an optimised GIF of the same frames with the same delays:
// convert -delay D f0000.png ... -loop 0 -layers optimize out.gif. Its memory
// caps are lifted by bench/imagemagick/policy.xml.
void BM_ImageMagickGif(benchmark::State& state) {
    const MagickJob& job = MagickFrames(); // not timed
    if (!job.Error.empty()) {
        state.SkipWithError(job.Error.c_str());
        return;
    }
    setenv("MAGICK_CONFIGURE_PATH", CHESSREPLAY_SOURCE_DIR "/bench/imagemagick", 1);
    for (auto _ : state) {
        if (!benchrun::Run(job.Args)) {
            state.SkipWithError("convert failed");
            break;
        }
    }
    std::error_code ec;
    state.counters["gif_bytes"] = static_cast<double>(fs::file_size(job.Out, ec));
    state.counters["frames"] = job.Frames;
}
BENCHMARK(BM_ImageMagickGif)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our GIF of a sample record (data/*.txt) at a speed against what gifsicle -O3
// makes of it: the same frames and delays, without loss. Times our replay and
// encoding, as BM_RenderGif; gifsicle runs once, untimed. Counters: our bytes,
// gifsicle's, ratio = ours / gifsicle's, and the frames.
void BM_GifVsGifsicle(benchmark::State& state, const fs::path& record, int speed) {
    std::ifstream in(record, std::ios::binary);
    const render::Animation a = TimeRenderGif(
        state, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, speed);
    if (a.Gif.empty()) return;
    const std::string name = record.stem().string() + "-" + std::to_string(speed);
    const fs::path ours = recordDir / (name + ".gif"), theirs = recordDir / (name + "-O3.gif");
    std::ofstream(ours, std::ios::binary) << a.Gif;
    if (!benchrun::Run({"gifsicle", "-O3", ours.string(), "-o", theirs.string()})) {
        state.SkipWithError("gifsicle -O3 did not run (apt-get install gifsicle)");
        return;
    }
    const double theirBytes = static_cast<double>(fs::file_size(theirs));
    state.counters["ours_bytes"] = static_cast<double>(a.Gif.size());
    state.counters["gifsicle_bytes"] = theirBytes;
    state.counters["ratio"] = static_cast<double>(a.Gif.size()) / theirBytes;
    state.counters["frames"] = a.Frames;
}

// One BM_GifVsGifsicle for each record in data/ and each of the speeds 50 and 1000.
void RegisterGifVsGifsicle() {
    std::vector<fs::path> samples;
    for (const auto& e : fs::directory_iterator(fs::path(CHESSREPLAY_SOURCE_DIR) / "data"))
        if (e.path().extension() == ".txt") samples.push_back(e.path());
    std::sort(samples.begin(), samples.end());
    for (const fs::path& record : samples)
        for (int speed : {50, 1000}) {
            const std::string name =
                "BM_GifVsGifsicle/" + record.stem().string() + "/" + std::to_string(speed);
            benchmark::RegisterBenchmark(name.c_str(), [record, speed](benchmark::State& state) {
                BM_GifVsGifsicle(state, record, speed);
            })->Unit(benchmark::kMillisecond);
        }
}

} // namespace

int main(int argc, char** argv) {
    // Headless unless the caller chose a platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    RegisterGifVsGifsicle();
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
