#pragma once
// The small Windows-like run-time shims that need no window: errors, file
// reading and sleeping. No Qt here, so command-line tools can use it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An error the application's error box shows. The message is UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};
// Why a file could not be opened or read.
enum class FileFault {
    NotFound,     // the file or a folder on its path is missing
    AccessDenied, // no read permission
    Folder,       // a folder, a device, a pipe or a socket where a file was wanted
    Device,
    Pipe,
    Socket,
    TooLarge,   // over the reader's limit, also when it grows past it while being read
    ReadFailed, // the system failed a read part way
    Other,
};
// The run time's short text for a fault, as the error box shows it before its full stop:
// "File not found", "Access denied", ...
const char* FaultText(FileFault fault);

// A file that cannot be opened or read.
class EInOutError : public Exception {
public:
    EInOutError(FileFault fault, const std::string& message) : Exception(message), fault_(fault) {}
    FileFault Fault() const { return fault_; }

private:
    FileFault fault_;
};
// A picture file that cannot be opened: "Cannot open file "<full path>". <reason>"
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
// "Bitmap image is not valid"
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

struct OpenOptions {
    // Refuse, before reading a byte, anything but a regular file: reading a device or
    // a pipe may never end.
    bool RegularOnly = false;
    // Refuse a larger file; 0: no limit.
    uint64_t MaxBytes = 0;
};

// A file opened for reading only, read in chunks. Open failures (missing,
// a directory, no permission) throw EInOutError with the message
// "Cannot open file "<full path>". <system reason>".
class TReadFile {
public:
    explicit TReadFile(const std::string& path, const OpenOptions& options = {});
    ~TReadFile();
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;
    // Bytes read, 0 at the end; a read error throws EInOutError, and so does a file
    // that grows past MaxBytes while it is read.
    std::size_t Read(char* buf, std::size_t size);
    // The whole remaining content (for small files such as pictures).
    std::string ReadAll();
    const std::string& Path() const { return path_; }
    // The file's size when the system knows it, to make room at once; 0 otherwise.
    uint64_t SizeHint() const;

private:
    // Counts bytes read and calls the read hook; throws when the file grew past MaxBytes.
    void Count(std::size_t bytes);

#ifdef _WIN32
    void* handle_ = nullptr; // a HANDLE; windows.h stays out of headers
#else
    int fd_ = -1;
#endif
    std::string path_;
    uint64_t maxBytes_ = 0, read_ = 0;
};

// The absolute form of a path relative to the working folder (on Windows, as
// GetFullPathNameW gives it: backslashes, with the drive).
std::string FullPath(const std::string& path);

#ifdef _WIN32
// Paths are UTF-8 in the program and UTF-16 for the Windows API; bytes that are no UTF-8
// become U+FFFD.
std::wstring WideOfUtf8(std::string_view utf8);
std::string Utf8OfWide(std::wstring_view wide);
// The classic limit of a path for the Windows API, its terminating NUL included.
inline constexpr std::size_t kClassicPathLimit = 260;
// A path as the file functions take it: as written while its full form is within the
// classic limit; else that full form with the extended prefix (\\?\, \\?\UNC\ for a
// share), which they take up to 32,767 characters without the user's long-path setting.
std::wstring ApiPath(std::string_view utf8);
#endif

// Called after each read of a file that returned bytes, with the bytes read so far;
// tests use it to change a file while it is being read. Returns the previous hook.
using ReadHook = void (*)(const std::string& path, uint64_t bytesSoFar);
ReadHook SetReadHook(ReadHook hook);

// Flushes standard output. When what was printed could not be written (a full disk),
// says so on standard error, after the program's name, and returns false: a command's
// output that did not reach its reader is no success.
bool FlushStandardOutput(const char* program);

using DWORD = uint32_t;
// The program's arguments after its name, in UTF-8 on Windows (whatever the code page),
// as given elsewhere.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Blocks the calling thread; tests may replace the clock through SetSleepHook.
void Sleep(DWORD milliseconds);
using SleepHook = void (*)(DWORD milliseconds);
// Returns the previous hook; nullptr restores real sleeping.
SleepHook SetSleepHook(SleepHook hook);

} // namespace platform
