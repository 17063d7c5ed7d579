// Starts a program and reports the time from its start until an expected
// picture appears on the screen at a given place, by polling screen grabs (of its middle
// column, then, once that shows, of the whole).
//   screen-probe EXPECTED.png X Y TIMEOUT_MS -- PROGRAM ARGS...
// Prints "first_paint_ms=<ms>"; exit 1 on timeout.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
bool Equal(const QImage& got, const QImage& expected) {
    if (got.size() != expected.size()) return false;
    for (int r = 0; r < got.height(); ++r)
        if (std::memcmp(got.constScanLine(r), expected.constScanLine(r),
                        std::size_t(got.width()) * 4) != 0)
            return false;
    return true;
}

QImage Grab(QScreen* screen, int x, int y, int w, int h) {
    return screen->grabWindow(0, x, y, w, h).toImage().convertToFormat(QImage::Format_RGB32);
}

// The whole picture is compared once its middle column shows: a grab of the whole area at
// every poll would keep the X server and this probe busy on the cores the timed program needs.
bool Shows(QScreen* screen, const QImage& expected, int x, int y) {
    const int mid = expected.width() / 2;
    if (!Equal(Grab(screen, x + mid, y, 1, expected.height()),
               expected.copy(mid, 0, 1, expected.height())))
        return false;
    return Equal(Grab(screen, x, y, expected.width(), expected.height()), expected);
}
} // namespace

int main(int argc, char** argv) {
    int sep = 1;
    while (sep < argc && std::strcmp(argv[sep], "--") != 0) ++sep;
    if (sep != 5 || sep + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: screen-probe EXPECTED.png X Y TIMEOUT_MS -- PROGRAM ARGS...\n");
        return 2;
    }
    QGuiApplication app(sep, argv); // only the probe's own arguments
    const QImage expected = QImage(argv[1]).convertToFormat(QImage::Format_RGB32);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), timeoutMs = std::atoi(argv[4]);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (expected.isNull() || !screen) {
        std::fprintf(stderr, "screen-probe: no picture or no screen\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    // A window of an earlier run must be gone before this one starts.
    for (auto until = Clock::now() + std::chrono::seconds(5); Shows(screen, expected, x, y);) {
        if (Clock::now() > until) {
            std::fprintf(stderr, "screen-probe: the picture is already on the screen\n");
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    pid_t child = 0;
    const auto t0 = Clock::now();
    if (posix_spawnp(&child, argv[sep + 1], nullptr, nullptr, argv + sep + 1, environ) != 0) {
        std::perror("screen-probe: spawn");
        return 2;
    }
    bool seen = false;
    double ms = 0;
    while (!seen) {
        seen = Shows(screen, expected, x, y);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (ms > timeoutMs) break;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!seen) {
        std::fprintf(stderr, "screen-probe: timed out after %d ms\n", timeoutMs);
        return 1;
    }
    std::printf("first_paint_ms=%.2f\n", ms);
    return 0;
}
