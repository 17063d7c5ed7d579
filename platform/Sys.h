#pragma once
// The small Windows-like run-time shims that need no window: errors, file
// reading and sleeping. No Qt here, so command-line tools can use it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// An error the application's error box shows. The message is UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};
// A file that cannot be opened or read.
class EInOutError : public Exception {
public:
    using Exception::Exception;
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

// A file opened for reading only, read in chunks. Open failures (missing,
// a directory, no permission) throw EInOutError with the system's reason.
class TReadFile {
public:
    explicit TReadFile(const std::string& path);
    ~TReadFile();
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;
    // Bytes read, 0 at the end; a read error throws EInOutError.
    std::size_t Read(char* buf, std::size_t size);
    // The whole remaining content (for small files such as pictures).
    std::string ReadAll();
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// The absolute form of a path relative to the working folder.
std::string FullPath(const std::string& path);

using DWORD = uint32_t;
// Blocks the calling thread; tests may replace the clock through SetSleepHook.
void Sleep(DWORD milliseconds);
using SleepHook = void (*)(DWORD milliseconds);
// Returns the previous hook; nullptr restores real sleeping.
SleepHook SetSleepHook(SleepHook hook);

} // namespace platform
