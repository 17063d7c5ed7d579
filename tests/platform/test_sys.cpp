#include "Sys.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;
namespace fs = std::filesystem;

TEST(FullPath, JoinsWithTheWorkingFolderWithoutNeedingTheFile) {
    TempDir dir;
    const std::string cwd = dir.Path().string();
    const struct {
        std::string in, out;
    } cases[] = {
        {"a.bmp", cwd + "/a.bmp"},
        {"./sub/../b.bmp", cwd + "/b.bmp"},
        {"missing/c.txt", cwd + "/missing/c.txt"},
        {"/elsewhere/d.bmp", "/elsewhere/d.bmp"},
        {"", cwd},
    };
    for (const auto& c : cases) EXPECT_EQ(FullPath(c.in), c.out) << c.in;
}

TEST(TReadFile, OpenFailuresNameTheFullPathAndTheSystemReason) {
    TempDir dir;
    fs::create_directory("folder");
    const struct {
        std::string name, reason;
    } cases[] = {
        {"missing.txt", "No such file or directory"},
        {"folder", "Is a directory"},
    };
    for (const auto& c : cases) {
        try {
            TReadFile f(c.name);
            ADD_FAILURE() << c.name << " opened";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + (dir.Path() / c.name).string() + "\". " + c.reason);
        }
    }
}

TEST(TReadFile, ReadsInChunksAndAllAtOnce) {
    TempDir dir;
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    dir.Write("data.bin", content);

    TReadFile all("data.bin");
    EXPECT_EQ(all.ReadAll(), content);
    EXPECT_EQ(all.Path(), "data.bin");

    TReadFile chunks("data.bin");
    std::string got;
    char buf[999];
    while (std::size_t n = chunks.Read(buf, sizeof buf)) got.append(buf, n);
    EXPECT_EQ(got, content);
    EXPECT_EQ(chunks.Read(buf, sizeof buf), 0u);
}

namespace {
DWORD slept = 0;
void RecordSleep(DWORD ms) { slept += ms; }
} // namespace

TEST(Sleep, TheHookReplacesTheClockAndCanBeRestored) {
    slept = 0;
    SleepHook previous = SetSleepHook(RecordSleep);
    Sleep(20);
    Sleep(5);
    EXPECT_EQ(slept, 25u);
    EXPECT_EQ(SetSleepHook(previous), &RecordSleep);
    Sleep(1); // real sleep again: the hook sees nothing more
    EXPECT_EQ(slept, 25u);
}
