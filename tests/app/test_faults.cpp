#include "FormFixture.h"
#include "Squares.h"

#include <QElapsedTimer>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The memory the process holds, in KiB. Under AddressSanitizer freed blocks
// wait in quarantine and swell the resident size, so the live heap counts there.
long ResidentKiB() {
#ifdef CHESSREPLAY_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#endif
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

} // namespace

// Records nobody should feed the program: a clear outcome each time, the game
// untouched where a failed load leaves it, and the program still playing.
TEST_F(FormTest, HostileRecords) {
    Start();
    ASSERT_TRUE(Open(Record("a.txt", "e2-e4; e7-e5\r\nd2-d4; d7-d5\r\n")).empty());
    Form1->SpeedButton5Click(Form1);
    const QImage board = ImageOf(Form1->Image1->Picture()).copy();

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
            EXPECT_EQ(ImageOf(Form1->Image1->Picture()), board);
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
    const std::string fifo = (dir_ / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path big = dir_ / "big.txt";
    std::ofstream(big).close();
    fs::resize_file(big, chess::kMaxRecordBytes + 1);
    const struct {
        std::string path, shown;
    } cases[] = {
        {(dir_ / "missing.txt").string(), "File not found."},
        {(dir_ / "no-folder" / "a.txt").string(), "File not found."},
        {(dir_ / "folder").string(), "Is a folder."},
        {"/dev/zero", "Is a device."},
        {fifo, "Is a pipe."},
        {big.string(), "File too large."},
    };
    const QImage board = ImageOf(Form1->Image1->Picture()).copy();
    const std::string status = Status();
    ::alarm(60); // a read that never ends fails the test here instead of hanging it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            // As the Open command after its dialog (which itself enters folders).
            Form1->OpenRecord(c.path);
            ADD_FAILURE() << "no error";
        } catch (const platform::EInOutError& e) {
            EXPECT_EQ(ErrorBoxText(e.what()), c.shown);
        }
        EXPECT_EQ(ImageOf(Form1->Image1->Picture()), board);
        EXPECT_EQ(Status(), status);
        EXPECT_EQ(Form1->StringGrid1->RowCount(), 3);
        EXPECT_EQ(Game.Turns.size(), 4u);
        EXPECT_TRUE(Form1->SpeedButton5->Enabled());
    }
    ::alarm(0);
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
    testutil::WaitUntil([&] { return !boxes.Seen.empty(); }, 15000);
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.MaxOpenAtOnce, 1);
    EXPECT_GE(ticks, 8); // the timer went on ticking behind the box
    EXPECT_EQ(Game.AutoPlay, 0);
    testutil::ProcessEventsFor(1500);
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
        QApplication::processEvents(); // as between a user's clicks
        if (i == 500) afterWarmUp = ResidentKiB();
    }
    EXPECT_EQ(Game.MoveNo, 5001);
    EXPECT_EQ(At(Game, "g1"), 5);
    EXPECT_LT(ResidentKiB() - afterWarmUp, 2048);
}
