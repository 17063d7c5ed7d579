// What test_recordfile.cpp checks on Linux, as Windows has it: paths in UTF-16,
// devices, named pipes and files that another program holds.
#include "Paths.h"
#include "Record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <windows.h>

namespace fs = std::filesystem;
using namespace chess;

namespace {

fs::path TestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path p = fs::temp_directory_path() / (std::string("recordfile-") + info->name() + "-" +
                                              std::to_string(GetCurrentProcessId()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// What opening and reading the file through the reader's door gives.
std::string Outcome(const std::string& path) {
    try {
        RecordFile file(path);
        return "read " + file.ReadAll();
    } catch (const platform::EInOutError& e) {
        return e.what();
    }
}

} // namespace

TEST(RecordFile, OnlyRegularFilesWithinTheLimitAreRead) {
    const fs::path dir = TestFolder();
    const std::string folder = Utf8Of(dir);
    fs::create_directory(PathOf(folder + "/Партии Морфи"));
    const std::string russian = folder + "/Партии Морфи/опера.txt";
    WriteFile(PathOf(russian), "e2-e4; e7-e5\r\n");
    fs::create_directory(dir / "folder");
    const fs::path big = dir / "big.txt";
    WriteFile(big, "");
    fs::resize_file(big, kMaxRecordBytes + 1); // on Linux under Wine: sparse
    const fs::path atLimit = dir / "limit.txt";
    WriteFile(atLimit, std::string(kMaxRecordBytes, ' ').substr(0, 1000));

    // Held open by another program that shares it with no one.
    const fs::path locked = dir / "locked.txt";
    WriteFile(locked, "e2-e4; e7-e5\n");
    const HANDLE lock = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    // A pipe server waiting for a client: opening it connects at once.
    const std::wstring pipe =
        L"\\\\.\\pipe\\chessreplay-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);

    struct Case {
        std::string path, outcome;
    };
    std::vector<Case> cases = {
        {russian, "read e2-e4; e7-e5\r\n"},
        {folder + "/missing.txt", "File not found"},
        {folder + "/no-folder/r.txt", "File not found"},
        {folder + "\\folder", "Is a folder"},
        {"NUL", "Is a device"},
        {platform::Utf8OfWide(pipe), "Is a pipe"},
        {Utf8Of(locked), "Access denied"},
        {Utf8Of(big), "File too large"},
        {Utf8Of(atLimit), "read " + std::string(1000, ' ')},
    };
    // Under Wine, a Linux file that even root may not read: Windows' plain "access denied".
    const std::string writeOnly = "Z:/sys/bus/pci/rescan";
    if (fs::is_regular_file(writeOnly)) cases.push_back({writeOnly, "Access denied"});
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.path), c.outcome) << c.path;

    CloseHandle(server);
    CloseHandle(lock);
    fs::remove_all(dir);
}

namespace {
std::string changing;
uint64_t changeTo = 0; // once, after the first chunk; 0 when done
void Resize(const std::string& path, uint64_t) {
    if (path != changing || changeTo == 0) return;
    fs::resize_file(PathOf(path), changeTo);
    changeTo = 0;
}
} // namespace

// Another program writing the file while it is read, which Windows lets it do: it ends
// cleanly either way.
TEST(RecordFile, AFileThatChangesWhileItIsRead) {
    const fs::path dir = TestFolder();
    changing = Utf8Of(dir / "партия.txt");
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "e2-e4; e7-e5\r\n"; // 1,400,000 bytes
    const struct {
        uint64_t size;
        std::string outcome;
    } cases[] = {
        // Cut short after the first read, of a mebibyte: 74,898 whole lines and "e2-e", a
        // last line without its end (and without a semicolon).
        {10, "74899 rows, loads no"},
        // Grown past the limit: a read error, after the rows of what was read.
        {kMaxRecordBytes + (1 << 20), "File too large after 100000 rows"},
    };
    const platform::ReadHook previous = platform::SetReadHook(Resize);
    for (const auto& c : cases) {
        WriteFile(PathOf(changing), lines);
        changeTo = c.size;
        RecordReader reader;
        MemoryRows rows;
        TGameState g;
        std::string outcome;
        try {
            RecordFile file(changing);
            reader.ReadLines(file, rows);
            outcome = std::to_string(rows.RowCount() - 1) + " rows, loads " +
                      (reader.Decode(rows, g) ? "yes" : "no");
        } catch (const platform::EInOutError& e) {
            outcome =
                std::string(e.what()) + " after " + std::to_string(rows.RowCount() - 1) + " rows";
        }
        EXPECT_EQ(outcome, c.outcome) << c.size;
    }
    platform::SetReadHook(previous);
    fs::remove_all(dir);
}
