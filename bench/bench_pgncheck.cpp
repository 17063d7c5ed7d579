// chessreplay-check over every game of a 50 MB PGN file, beside Debian's pgn-extract on the
// same file (-Wlalg -o /dev/null), both as child processes, wall time. The file is made of
// the real games in ../shared/pgn/ (or the folder CHESSREPLAY_PGN_DIR names), repeated; both
// benchmarks skip, saying so, where the folder or pgn-extract is missing.
#include "Spawn.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kFileBytes = 50u << 20;

fs::path PgnDir() {
    if (const char* dir = std::getenv("CHESSREPLAY_PGN_DIR")) return dir;
    return fs::path(CHESSREPLAY_SOURCE_DIR) / ".." / "shared" / "pgn";
}

// The 50 MB file, made once; "" when there are no games to make it of.
class BigFile {
public:
    BigFile() {
        std::error_code ec;
        std::string games;
        for (const fs::directory_entry& e : fs::directory_iterator(PgnDir(), ec)) {
            if (e.path().extension() != ".pgn") continue;
            std::ifstream in(e.path(), std::ios::binary);
            games.append(std::istreambuf_iterator<char>(in), {});
            games += "\n\n";
        }
        if (games.empty()) return;
        path_ = fs::temp_directory_path() /
                ("chessreplay-bench-" + std::to_string(::getpid()) + ".pgn");
        std::ofstream out(path_, std::ios::binary);
        for (std::uintmax_t written = 0; written < kFileBytes; written += games.size())
            out.write(games.data(), static_cast<std::streamsize>(games.size()));
    }
    ~BigFile() {
        std::error_code ec;
        if (!path_.empty()) fs::remove(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& Big() {
    static BigFile file;
    return file.Path();
}

void Command(benchmark::State& state, const std::vector<std::string>& args) {
    if (Big().empty()) {
        state.SkipWithError(("no PGN files in " + PgnDir().string() + ": skipped").c_str());
        return;
    }
    std::vector<std::string> all = args;
    all.push_back(Big().string());
    // The checker exits 1 for games it refuses (set-up positions): its work is done then too.
    for (auto _ : state)
        if (!benchrun::Run(all, true)) {
            state.SkipWithError((args.front() + " did not run: skipped").c_str());
            break;
        }
    std::error_code ec;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(Big(), ec)));
}

void BM_CheckPgnFile(benchmark::State& state) { Command(state, {CHESSREPLAY_CHECK_EXE}); }
BENCHMARK(BM_CheckPgnFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Debian installs it among the games, which a root shell's PATH often lacks.
std::string PgnExtract() {
    for (const char* dir : {"/usr/games", "/usr/bin", "/usr/local/bin"}) {
        const fs::path p = fs::path(dir) / "pgn-extract";
        std::error_code ec;
        if (fs::exists(p, ec)) return p.string();
    }
    return {};
}

void BM_PgnExtract(benchmark::State& state) {
    const std::string program = PgnExtract();
    if (program.empty()) {
        state.SkipWithError("pgn-extract is not installed (apt-get install pgn-extract): skipped");
        return;
    }
    Command(state, {program, "-Wlalg", "-o", "/dev/null"});
}
BENCHMARK(BM_PgnExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
