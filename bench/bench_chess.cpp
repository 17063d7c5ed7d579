// The rules and the PGN reader: perft, indexing a 100 MB PGN file, reading every game.
// The PGN benchmarks read real files from ../shared/pgn/ beside the source tree (or the
// folder CHESSREPLAY_PGN_DIR names) and skip, saying so, where they are missing.
#include "Chess.h"
#include "Pgn.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace chess;

void Perft(benchmark::State& state, const char* fen, int depth, uint64_t expected) {
    rules::Position p;
    if (!p.FromFen(fen)) {
        state.SkipWithError("the FEN is refused");
        return;
    }
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = rules::Perft(p, depth);
        benchmark::DoNotOptimize(nodes);
    }
    if (nodes != expected) state.SkipWithError("perft gave another count than the published one");
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(Perft, initial_5, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5,
                  4865609)
    ->Name("BM_Perft/initial/5")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Perft, kiwipete_4,
                  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4,
                  4085603)
    ->Name("BM_Perft/kiwipete/4")
    ->Unit(benchmark::kMillisecond);

fs::path PgnDir() {
    if (const char* dir = std::getenv("CHESSREPLAY_PGN_DIR")) return dir;
    return fs::path(CHESSREPLAY_SOURCE_DIR) / ".." / "shared" / "pgn";
}

// A real file, or "" with the benchmark skipped when it is not there.
const std::string& PgnFile(benchmark::State& state, const std::string& name) {
    static std::map<std::string, std::string> files;
    auto it = files.find(name);
    if (it == files.end()) {
        std::ifstream in(PgnDir() / name, std::ios::binary);
        it = files.emplace(name, std::string(std::istreambuf_iterator<char>(in), {})).first;
    }
    if (it->second.empty())
        state.SkipWithError(("no " + (PgnDir() / name).string() + ": skipped").c_str());
    return it->second;
}

// The file repeated to 100 MB.
const std::string& Repeated(benchmark::State& state, const std::string& name) {
    static std::map<std::string, std::string> files;
    auto it = files.find(name);
    if (it != files.end()) return it->second;
    const std::string& one = PgnFile(state, name);
    std::string all;
    if (!one.empty()) {
        all.reserve(100u << 20);
        while (all.size() + one.size() <= 100u << 20) all += one;
    }
    return files.emplace(name, std::move(all)).first->second;
}

void PgnIndex(benchmark::State& state, const char* name) {
    const std::string& text = Repeated(state, name);
    if (text.empty()) return;
    std::size_t games = 0;
    for (auto _ : state) {
        const auto index = pgn::IndexGames(text);
        games = index.size();
        benchmark::DoNotOptimize(index.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["games"] = static_cast<double>(games);
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
// Classical databases (tags, plain moves) and online play (clock comments on every move).
BENCHMARK_CAPTURE(PgnIndex, tal, "tal.pgn")->Name("BM_PgnIndex/tal")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PgnIndex, chesscom, "carlsen_chesscom.pgn")
    ->Name("BM_PgnIndex/chesscom")
    ->Unit(benchmark::kMillisecond);

// Every game of a file read fully: what checking a whole file costs.
void PgnReadAll(benchmark::State& state, const char* name) {
    const std::string& text = PgnFile(state, name);
    if (text.empty()) return;
    int64_t halfMoves = 0;
    for (auto _ : state) {
        halfMoves = 0;
        const auto index = pgn::IndexGames(text);
        for (std::size_t i = 0; i < index.size(); ++i) {
            pgn::Game g;
            pgn::Error e;
            pgn::ReadGame(text, index[i], static_cast<int>(i) + 1, g, e);
            halfMoves += static_cast<int64_t>(g.Moves.size());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["half_moves_per_second"] =
        benchmark::Counter(static_cast<double>(halfMoves) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(PgnReadAll, tal, "tal.pgn")
    ->Name("BM_PgnReadAll/tal")
    ->Unit(benchmark::kMillisecond);

} // namespace
