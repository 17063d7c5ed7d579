/*
 * Checks path building, file reading, error texts and the sleep hook of platform, with real files
 * on the disk. The tests that use files first make a TempDir and expect its folder to be the
 * working folder, so relative names given to FullPath, TReadFile and ApiPath resolve inside it.
 * Expected messages are put together from the system's own error texts, fetched into constants
 * before the tests run, so no wording is fixed here. On Windows the conversion to UTF-16 and the
 * extended path form are covered too.
 */
#include "Sys.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

using namespace platform;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const std::string kSep = "\\";
// Another drive than the working folder's.
const std::string kAbsolute = "D:/elsewhere/d.bmp", kAbsoluteFull = "D:\\elsewhere\\d.bmp";

// Windows' text for an error as the system gives it, without the line end.
std::string Reason(::DWORD code) {
    wchar_t buf[512];
    // IGNORE_INSERTS leaves marks such as %1 in the text as they are; without it the call would
    // look for arguments, and none are passed.
    const ::DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, buf, 512, nullptr);
    // n leaves out the closing zero and is 0 when the call fails, which gives an empty text.
    std::wstring text(buf, n);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    return Utf8OfWide(text);
}
// Windows tells a missing file from a missing folder on the way to it; the POSIX branch has ENOENT
// for both.
const std::string kNoFile = Reason(ERROR_FILE_NOT_FOUND), kNoPath = Reason(ERROR_PATH_NOT_FOUND),
                  kFolder = Reason(ERROR_ACCESS_DENIED);
#else
const std::string kSep = "/";
const std::string kAbsolute = "/elsewhere/d.bmp", kAbsoluteFull = kAbsolute;
// kNoPath copies kNoFile, so kNoFile has to stay before it in the declaration.
const std::string kNoFile = std::strerror(ENOENT), kNoPath = kNoFile,
                  kFolder = std::strerror(EISDIR);
#endif

} // namespace

TEST(FullPath, JoinsWithTheWorkingFolderWithoutNeedingTheFile) {
    TempDir dir;
    const std::string cwd = Utf8Of(dir.Path());
    // Neither the files nor sub exist, yet ".." must still be resolved. The empty name gives the
    // working folder itself, with no separator at the end.
    const struct {
        std::string in, out;
    } cases[] = {
        {"a.bmp", cwd + kSep + "a.bmp"},
        {"./sub/../b.bmp", cwd + kSep + "b.bmp"},
        {"missing/c.txt", cwd + kSep + "missing" + kSep + "c.txt"},
        {"папка/ф.bmp", cwd + kSep + "папка" + kSep + "ф.bmp"},
        {kAbsolute, kAbsoluteFull},
        {"", cwd},
    };
    for (const auto& c : cases) EXPECT_EQ(FullPath(c.in), c.out) << c.in;
}

TEST(TReadFile, OpenFailuresNameTheFullPathAndTheSystemReason) {
    TempDir dir;
    const std::string cwd = Utf8Of(dir.Path());
    // Made by its relative name, so it lands where TReadFile will look for "folder".
    fs::create_directory("folder");
    // A missing file and a missing folder may differ in the reason, but both must carry the same
    // fault, NotFound.
    const struct {
        std::string name, full, reason;
        FileFault fault;
    } cases[] = {
        {"missing.txt", cwd + kSep + "missing.txt", kNoFile, FileFault::NotFound},
        {"нет/партия.txt", cwd + kSep + "нет" + kSep + "партия.txt", kNoPath, FileFault::NotFound},
        {"folder", cwd + kSep + "folder", kFolder, FileFault::Folder},
    };
    for (const auto& c : cases) {
        try {
            TReadFile f(c.name);
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << c.name << " opened";
        } catch (const EInOutError& e) {
            // The name was given relative, but the message must hold the full path.
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.full + "\". " + c.reason);
            EXPECT_EQ(e.Fault(), c.fault) << c.name;
        }
    }
}

TEST(TReadFile, ReadsInChunksAndAllAtOnce) {
    TempDir dir;
    std::string content(200000, '\0');
    // As 7 is odd, any 256 bytes in a row hold every byte value once. Zeros and line ends are thus
    // among them, and a reader that stops at or translates them would fail.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    fs::create_directory(PathOf("папка"));
    for (const std::string name : {"data.bin", "папка/данные.bin"}) {
        dir.Write(name, content);

        TReadFile all(name);
        EXPECT_EQ(all.ReadAll(), content);
        // Path() gives the name as it was passed in, not the full path.
        EXPECT_EQ(all.Path(), name);

        // A second object, because the first has already read to the end.
        TReadFile chunks(name);
        std::string got;
        // 999 does not divide 200000: after 200 full chunks (199800 bytes) 200 bytes are left, so
        // a short last read is covered.
        char buf[999];
        while (std::size_t n = chunks.Read(buf, sizeof buf)) got.append(buf, n);
        EXPECT_EQ(got, content);
        // Reading again after the end must go on giving 0.
        EXPECT_EQ(chunks.Read(buf, sizeof buf), 0u);
    }
}

// The limit is checked at opening and again while reading: a file of exactly the
// limit is read whole, one byte more is refused.
TEST(TReadFile, AFileOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
    TempDir dir;
    const struct {
        std::size_t size;
        uint64_t limit;
        std::string outcome;
    } cases[] = {
        {999, 1000, "read 999"}, {1000, 1000, "read 1000"}, {1001, 1000, "File too large"},
        {1, 1, "read 1"},        {2, 1, "File too large"},  {1001, 0, "read 1001"}, // no limit
    };
    for (const auto& c : cases) {
        const std::string name = dir.Write(std::to_string(c.size), std::string(c.size, 'x'));
        // Success and refusal both become a text, so one comparison covers them, whether the
        // constructor or ReadAll throws.
        std::string outcome;
        try {
            TReadFile f(name, {.RegularOnly = true, .MaxBytes = c.limit});
            outcome = "read " + std::to_string(f.ReadAll().size());
        } catch (const EInOutError& e) {
            outcome = FaultText(e.Fault());
        }
        EXPECT_EQ(outcome, c.outcome) << c.size << " bytes, limit " << c.limit;
    }
}

#ifdef _WIN32
TEST(Utf16, PathsConvertBothWaysAndBrokenBytesBecomeReplacementCharacters) {
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"e2-e4.txt", L"e2-e4.txt"},
        {"Партия Морфи.txt",
         L"\u041f\u0430\u0440\u0442\u0438\u044f \u041c\u043e\u0440\u0444\u0438.txt"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"}, // beyond the basic plane: a surrogate pair
    };
    // Each pair is checked in both directions, so only well-formed text belongs in the table; the
    // broken byte below cannot convert back.
    for (const auto& c : cases) {
        EXPECT_EQ(WideOfUtf8(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(Utf8OfWide(c.wide), c.utf8) << c.utf8;
    }
    // The literal is split because \xFFb would be read as one hex escape.
    EXPECT_EQ(WideOfUtf8("a\xFF"
                         "b"),
              L"a\uFFFDb");
}

// Paths past the classic limit open through the extended form; shorter ones stay as
// written, so that devices such as NUL keep their meaning.
TEST(ApiPath, TheExtendedFormOnlyPastTheClassicLimit) {
    TempDir dir;
    const std::wstring cwd = WideOfUtf8(Utf8Of(dir.Path()));
    std::string deep, deepBack; // 24 folders of 12 characters: past the limit from any folder
    for (int i = 0; i < 24; ++i) {
        // Counting from 100000 keeps the number at six digits, so every folder name has the same
        // length; the cut of 13 characters below depends on that.
        deep += "папка-" + std::to_string(100000 + i) + "/";
        deepBack += "папка-" + std::to_string(100000 + i) + "\\";
    }
    const std::wstring folders = WideOfUtf8(deepBack); // 13 characters each
    const std::wstring deepWide = folders + L"\u043f\u0430\u0440\u0442\u0438\u044f.txt";
    // Names whose full path is exactly the limit less one, and the limit.
    auto named = [&](std::size_t full, const char* separator) {
        // With a folder of 40 characters and full = 260, rest is 219: 109 letters a, the separator
        // and 109 letters b. Then 40 + 1 + 219 makes 260 again.
        const std::size_t rest = full - cwd.size() - 1; // after the folder and its separator
        return std::string(rest / 2, 'a') + separator + std::string(rest - rest / 2 - 1, 'b');
    };
    // named() subtracts in unsigned arithmetic, so a working folder longer than full would wrap
    // round to a huge length. The test stops here instead.
    ASSERT_LT(cwd.size(), 200u);
    // Windows does not tidy a path in the extended form, so the expected results have backslashes
    // only and ".." already resolved: it takes away the last of the first 24 folders, hence the
    // cut of 13. A path already extended stays as it is, and a share gets the UNC prefix.
    const struct {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"партия.txt", WideOfUtf8("партия.txt")},
        {"NUL", L"NUL"},
        {named(kClassicPathLimit - 1, "/"), WideOfUtf8(named(kClassicPathLimit - 1, "/"))},
        {named(kClassicPathLimit, "/"),
         L"\\\\?\\" + cwd + L"\\" + WideOfUtf8(named(kClassicPathLimit, "\\"))},
        {deep + "партия.txt", L"\\\\?\\" + cwd + L"\\" + deepWide},
        {deep + "../" + deep + "партия.txt",
         L"\\\\?\\" + cwd + L"\\" + folders.substr(0, folders.size() - 13) + deepWide},
        {"\\\\?\\C:\\" + deepBack + "партия.txt", L"\\\\?\\C:\\" + deepWide},
        {"\\\\server\\share\\" + deepBack + "партия.txt",
         L"\\\\?\\UNC\\server\\share\\" + deepWide},
    };
    for (const auto& c : cases) EXPECT_EQ(ApiPath(c.in), c.out) << c.in;

    // A record that deep opens and reads.
    fs::create_directories(PathOf(deep));
    dir.Write(deep + "партия.txt", "e2-e4; e7-e5\r\n");
    TReadFile f(deep + "партия.txt");
    char buf[64];
    // 12 characters and the two of the line end: the carriage return must not be dropped.
    EXPECT_EQ(f.Read(buf, sizeof buf), 14u);
}
#endif

// platform:: named: windows.h has a Sleep and a DWORD of its own.
namespace {
// A sum, so a call that misses the hook shows in the total.
platform::DWORD slept = 0;
void RecordSleep(platform::DWORD ms) { slept += ms; }
} // namespace

TEST(Sleep, TheHookReplacesTheClockAndCanBeRestored) {
    // The variable outlives the test, so a repeated run would otherwise start from 25.
    slept = 0;
    SleepHook previous = SetSleepHook(RecordSleep);
    platform::Sleep(20);
    platform::Sleep(5);
    EXPECT_EQ(slept, 25u);
    // SetSleepHook returns the hook it replaces, so this line both restores the earlier one and
    // proves that RecordSleep was in place.
    EXPECT_EQ(SetSleepHook(previous), &RecordSleep);
    platform::Sleep(1); // real sleep again: the hook sees nothing more
    EXPECT_EQ(slept, 25u);
}
