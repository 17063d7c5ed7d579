// Stored fuzz inputs (seed corpora and crash regressions) through the checks
// of the fuzz targets, without libFuzzer.
#include "BmpHarness.h"
#include "PgnHarness.h"
#include "RecordHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Files(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string().front() != '.')
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const uint8_t* Data(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

const fs::path kFuzz = FUZZ_DIR;

// Every seed and regression of a target (a folder of corpus/ and of regressions/) through
// its checks.
void ExpectInvariants(const std::string& target, bool (*check)(const uint8_t*, std::size_t),
                      const char* (*failure)()) {
    auto files = Files(kFuzz / "corpus" / target);
    ASSERT_GE(files.size(), 5u);
    for (const auto& p : Files(kFuzz / "regressions" / target)) files.push_back(p);
    for (const auto& p : files) {
        const std::string bytes = Bytes(p);
        EXPECT_TRUE(check(Data(bytes), bytes.size())) << p.filename() << ": " << failure();
    }
}

} // namespace

TEST(FuzzRecord, SeedsAndRegressionsKeepTheInvariants) {
    ExpectInvariants("record", fuzzcheck::CheckRecord, fuzzcheck::LastRecordFailure);
}

// The seeds are valid pictures of every layout the loader takes, so each must load.
TEST(FuzzBmp, SeedsLoadAndRegressionsKeepTheInvariants) {
    const auto seeds = Files(kFuzz / "corpus" / "bmp");
    ASSERT_GE(seeds.size(), 10u);
    for (const auto& p : seeds) {
        const std::string bytes = Bytes(p);
        bool loaded = false;
        EXPECT_TRUE(fuzzcheck::CheckBitmap(Data(bytes), bytes.size(), &loaded))
            << p.filename() << ": " << fuzzcheck::LastBitmapFailure();
        EXPECT_TRUE(loaded) << p.filename() << " was rejected";
    }
    for (const auto& p : Files(kFuzz / "regressions" / "bmp")) {
        const std::string bytes = Bytes(p);
        EXPECT_TRUE(fuzzcheck::CheckBitmap(Data(bytes), bytes.size()))
            << p.filename() << ": " << fuzzcheck::LastBitmapFailure();
    }
}

TEST(FuzzPgn, SeedsAndRegressionsKeepTheInvariants) {
    ExpectInvariants("pgn", fuzzcheck::CheckPgn, fuzzcheck::LastPgnFailure);
}
