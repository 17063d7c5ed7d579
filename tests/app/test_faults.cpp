#include "FormFixture.h"
#include "Squares.h"
#include "SystemInfo.h"

#include <random>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHESSREPLAY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CHESSREPLAY_ASAN 1
#endif
#ifdef CHESSREPLAY_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// The memory the process holds, in KiB. Under AddressSanitizer freed blocks
// wait in quarantine and swell the resident size, so the live heap counts there.
long HeldKiB() {
#ifdef CHESSREPLAY_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return ResidentKiB();
#endif
}

} // namespace

// Records nobody should feed the program: a clear outcome each time, the game
// untouched where a failed load leaves it, and the program still playing.
TEST_F(FormTest, HostileRecords) {
    Start();
    ASSERT_TRUE(Open(Record("a.txt", "e2-e4; e7-e5\r\nd2-d4; d7-d5\r\n")).empty());
    Form1->SpeedButton5Click(Form1);
    const Pixels board = Board();

    std::mt19937 rng(7);
    std::string random(100 << 20, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    const std::string longLine = "e2-e4; " + std::string(1 << 20, 'x') + "\r\n";

    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"100 MB of random bytes", random, false},
        {"a line of 1 MB", longLine, false},
        {"a NUL byte as black's mark", std::string("e2-e4; e7-e5\0\r\n", 15), true},
        {"a NUL byte inside a text", std::string("e2-e4; e7\0-e5\r\n", 15), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir_ / "hostile.txt";
        std::ofstream(p, std::ios::binary | std::ios::trunc) << c.bytes;
        auto boxes = Open(p.string());
        if (c.loads) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(Game.MoveNo, 1);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].Text, Cp("ОШИБКА: не удается расшифровать файл"));
            // The failed load left the earlier game's board and turn.
            EXPECT_EQ(Board(), board);
            EXPECT_EQ(Game.Side, -1);
        }
        // Still responding: replay what the list holds, from wherever it stands.
        BoxAnswerer replayBoxes;
        for (int i = 0; i < 4; ++i) Form1->SpeedButton5Click(Form1);
        Form1->SpeedButton4Click(Form1);
        ASSERT_TRUE(Open(Record("a.txt", "e2-e4; e7-e5\r\nd2-d4; d7-d5\r\n")).empty());
        Form1->SpeedButton5Click(Form1);
    }
}

// Paths that are no record to read: the run time's text in the error box, nothing of the
// program's state changed, and the window still answers.
TEST_F(FormTest, PathsThatAreNoRecordLeaveEverythingAsItWas) {
    Start();
    ASSERT_TRUE(Open(Record("a.txt", "e2-e4; e7-e5\r\nd2-d4; d7-d5\r\n")).empty());
    Form1->SpeedButton5Click(Form1);
    fs::create_directory(dir_ / "folder");
    const fs::path big = dir_ / "big.txt";
    std::ofstream(big).close();
    fs::resize_file(big, chess::kMaxRecordBytes + 1);
    std::vector<std::pair<std::string, std::string>> cases = {
        {(dir_ / "missing.txt").string(), "File not found."},
        {(dir_ / "no-folder" / "a.txt").string(), "File not found."},
        {(dir_ / "folder").string(), "Is a folder."},
        {big.string(), "File too large."},
    };
#ifdef _WIN32
    cases.push_back({"NUL", "Is a device."});
#else
    const std::string fifo = (dir_ / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    cases.push_back({"/dev/zero", "Is a device."});
    cases.push_back({fifo, "Is a pipe."});
    ::alarm(60); // a read that never ends fails the test here instead of hanging it
#endif
    const Pixels board = Board();
    const std::string status = Status();
    for (const auto& [path, shown] : cases) {
        SCOPED_TRACE(path);
        try {
            // As the Open command after its dialog (which itself enters folders).
            Form1->OpenRecord(path);
            ADD_FAILURE() << "no error";
        } catch (const platform::EInOutError& e) {
            EXPECT_EQ(ErrorBoxText(e.what()), shown);
        }
        EXPECT_EQ(Board(), board);
        EXPECT_EQ(Status(), status);
        EXPECT_EQ(Form1->StringGrid1->RowCount(), 3);
        EXPECT_EQ(Game.Turns.size(), 4u);
        EXPECT_TRUE(Form1->SpeedButton5->Enabled());
    }
#ifndef _WIN32
    ::alarm(0);
#endif
    Form1->SpeedButton5Click(Form1);
    EXPECT_EQ(Game.MoveNo, 2);
}

// The wrong-piece box stays open for ten seconds while automatic replay is on
// and the real timer ticks: exactly one box exists the whole time.
TEST_F(FormTest, OneWrongPieceBoxWhileTheTimerTicks) {
    Start();
    ASSERT_TRUE(Open(Record("g.txt", "Сe2-e4; e7-e5\r\n")).empty());
    int ticks = 0;
    auto tick = Form1->Timer1->OnTimer;
    Form1->Timer1->OnTimer = [&](TObject* s) {
        ++ticks;
        tick(s);
    };
    BoxAnswerer boxes(10000);
    Form1->SpeedButton2Click(Form1);
    testdriver::TheDriver().WaitUntil([&] { return !boxes.Seen.empty(); }, 15000);
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.MaxOpenAtOnce, 1);
    EXPECT_GE(ticks, 8); // the timer went on ticking behind the box
    EXPECT_EQ(Game.AutoPlay, 0);
    testdriver::TheDriver().Pump(1500);
    EXPECT_EQ(boxes.Seen.size(), 1u);
}

// A soak: 10,000 half-moves stepped at speed 1000 through the window, with
// the sleeps skipped; the memory the process holds does not grow.
TEST_F(FormTest, SoakOfTenThousandHalfMoves) {
    Start();
    std::string record;
    for (int i = 0; i < 5000; ++i) record += i % 2 ? "Кf3-g1; Кf6-g8\r\n" : "Кg1-f3; Кg8-f6\r\n";
    ASSERT_TRUE(Open(Record("soak.txt", record.c_str())).empty());
    Form1->SpinEdit1->SetValue(1000);
    long afterWarmUp = 0;
    for (int i = 0; i < 10000; ++i) {
        Form1->SpeedButton5Click(Form1);
        testdriver::TheDriver().Pump(0); // as between a user's clicks
        if (i == 500) afterWarmUp = HeldKiB();
    }
    EXPECT_EQ(Game.MoveNo, 5001);
    EXPECT_EQ(At(Game, "g1"), 5);
    EXPECT_LT(HeldKiB() - afterWarmUp, 2048);
}
