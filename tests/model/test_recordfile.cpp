#include "Child.h"
#include "ModelTestUtil.h"
#include "Record.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace chess;

namespace {

fs::path TestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path p = fs::temp_directory_path() /
                 (std::string("recordfile-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    ::chmod(p.c_str(), 0755);
    return p;
}

// What opening and reading the file through the reader's door gives.
std::string Outcome(const std::string& path) {
    try {
        RecordFile file(path);
        return "read " + std::to_string(file.ReadAll().size()) + " bytes";
    } catch (const platform::EInOutError& e) {
        return e.what();
    }
}

} // namespace

TEST(RecordFile, OnlyRegularFilesWithinTheLimitAreRead) {
    const fs::path dir = TestFolder();
    const std::string record = (dir / "r.txt").string();
    std::ofstream(record) << "e2-e4; e7-e5\n";
    fs::create_directory(dir / "folder");
    const std::string fifo = (dir / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = (dir / "socket.txt").string();
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const fs::path big = dir / "big.txt";
    std::ofstream(big).close();
    fs::resize_file(big, kMaxRecordBytes + 1); // sparse: no byte of it is ever written
    const fs::path small = dir / "small.txt";
    std::ofstream(small).close();
    fs::resize_file(small, 1000);
    const fs::path atLimit = dir / "limit.txt";
    std::ofstream(atLimit).close();
    fs::resize_file(atLimit, kMaxRecordBytes);
    const std::string secret = (dir / "secret.txt").string();
    std::ofstream(secret) << "e2-e4; e7-e5\n";
    ::chmod(secret.c_str(), 0);

    struct Case {
        std::string path, outcome;
        bool asNobody = false;
    };
    const Case cases[] = {
        {record, "read 13 bytes"},
        {(dir / "missing.txt").string(), "File not found"},
        {(dir / "no-folder" / "r.txt").string(), "File not found"},
        {secret, "Access denied", true},
        {(dir / "folder").string(), "Is a folder"},
        {"/dev/zero", "Is a device"},
        {fifo, "Is a pipe"}, // no writer: opening it must not wait for one
        {socketPath, "Is a socket"},
        {big.string(), "File too large"},
        {small.string(), "read 1000 bytes"},
        {atLimit.string(), "read 134217728 bytes"}, // 128 MiB exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ(InChild([&] { return Outcome(c.path); }, c.asNobody), c.outcome) << c.path;
    ::close(sock);
    fs::remove_all(dir);
}

namespace {
std::string changing;
void Truncate(const std::string& path, uint64_t) {
    if (path == changing) fs::resize_file(path, 10);
}
void Grow(const std::string& path, uint64_t bytesSoFar) {
    if (path == changing && bytesSoFar < kMaxRecordBytes)
        fs::resize_file(path, kMaxRecordBytes + (1 << 20));
}
} // namespace

// Another program writing the file while it is read: it ends cleanly either way.
TEST(RecordFile, AFileThatChangesWhileItIsRead) {
    const fs::path dir = TestFolder();
    changing = (dir / "r.txt").string();
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "e2-e4; e7-e5\r\n"; // 1,400,000 bytes
    std::ofstream(changing, std::ios::binary) << lines;

    // Cut short after the first read (of a mebibyte): what was read is the whole record.
    const std::string shrunk = InChild([] {
        platform::SetReadHook(Truncate);
        RecordFile file(changing);
        RecordReader reader;
        MemoryRows rows;
        TGameState g;
        reader.ReadLines(file, rows);
        return std::to_string(rows.RowCount() - 1) + " rows, loads " +
               (reader.Decode(rows, g) ? "yes" : "no");
    });
    // 1,048,576 bytes: 74,898 whole lines and "e2-e", a last line without its end (and
    // without a semicolon).
    EXPECT_EQ(shrunk, "74899 rows, loads no");

    // Grown past the limit while read: a read error, after the rows of what was read.
    fs::resize_file(changing, 0);
    std::ofstream(changing, std::ios::binary) << lines;
    const std::string grown = InChild([] {
        platform::SetReadHook(Grow);
        RecordFile file(changing);
        RecordReader reader;
        MemoryRows rows;
        try {
            reader.ReadLines(file, rows);
            return std::string("no error");
        } catch (const platform::EInOutError& e) {
            return std::string(e.what()) + " after " + std::to_string(rows.RowCount() - 1) +
                   " rows";
        }
    });
    EXPECT_EQ(grown, "File too large after 100000 rows");
    fs::remove_all(dir);
}
