#include "Sys.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string OpenErrorText(const std::string& path, const char* reason) {
    return "Cannot open file \"" + FullPath(path) + "\". " + reason;
}

FileFault FaultOfErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return FileFault::NotFound;
    case EACCES:
    case EPERM: return FileFault::AccessDenied;
    case EISDIR: return FileFault::Folder;
    case EFBIG:
    case EOVERFLOW: return FileFault::TooLarge;
    default: return FileFault::Other;
    }
}

// What kind of thing a path names that is no regular file.
FileFault FaultOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return FileFault::Folder;
    if (S_ISFIFO(mode)) return FileFault::Pipe;
    if (S_ISSOCK(mode)) return FileFault::Socket;
    return FileFault::Device;
}

std::atomic<SleepHook> sleepHook{nullptr};
std::atomic<ReadHook> readHook{nullptr};

} // namespace

const char* FaultText(FileFault fault) {
    switch (fault) {
    case FileFault::NotFound: return "File not found";
    case FileFault::AccessDenied: return "Access denied";
    case FileFault::Folder: return "Is a folder";
    case FileFault::Device: return "Is a device";
    case FileFault::Pipe: return "Is a pipe";
    case FileFault::Socket: return "Is a socket";
    case FileFault::TooLarge: return "File too large";
    case FileFault::ReadFailed: return "Read error";
    case FileFault::Other: break;
    }
    return "I/O error";
}

TReadFile::TReadFile(const std::string& path, const OpenOptions& options)
    : path_(path), maxBytes_(options.MaxBytes) {
    // Without blocking, opening a pipe that has no writer returns at once.
    const int flags = O_RDONLY | O_CLOEXEC | (options.RegularOnly ? O_NONBLOCK : 0);
    do {
        fd_ = ::open(path.c_str(), flags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        const int err = errno;
        FileFault fault = FaultOfErrno(err);
        // A socket cannot be opened at all: say what it is.
        struct stat st {};
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0) fault = FaultOfMode(st.st_mode);
        throw EInOutError(fault, OpenErrorText(path, std::strerror(err)));
    }
    struct stat st {};
    int err = 0;
    FileFault fault = FileFault::Other;
    if (::fstat(fd_, &st) != 0) {
        err = errno;
        fault = FaultOfErrno(err);
    } else if (S_ISDIR(st.st_mode)) {
        // open() succeeds on a folder; reading it would fail later with a vaguer text.
        err = EISDIR;
        fault = FileFault::Folder;
    } else if (options.RegularOnly && !S_ISREG(st.st_mode)) {
        fault = FaultOfMode(st.st_mode);
        err = S_ISFIFO(st.st_mode) ? ESPIPE : ENODEV;
    } else if (maxBytes_ && static_cast<uint64_t>(st.st_size) > maxBytes_) {
        err = EFBIG;
        fault = FileFault::TooLarge;
    } else if (options.RegularOnly && ::fcntl(fd_, F_SETFL, O_RDONLY) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::close(fd_);
        fd_ = -1;
        throw EInOutError(fault, OpenErrorText(path, std::strerror(err)));
    }
    size_ = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

TReadFile::~TReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TReadFile::Read(char* buf, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buf, size);
        if (n > 0) {
            read_ += static_cast<uint64_t>(n);
            if (maxBytes_ && read_ > maxBytes_)
                throw EInOutError(FileFault::TooLarge, "Cannot read file \"" + FullPath(path_) +
                                                           "\". It grew past the limit");
            if (ReadHook hook = readHook.load()) hook(path_, read_);
        }
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw EInOutError(FileFault::ReadFailed, "Cannot read file \"" + FullPath(path_) +
                                                         "\". " + std::strerror(errno));
    }
}

std::string TReadFile::ReadAll() {
    std::string out;
    out.reserve(static_cast<std::size_t>(size_));
    char buf[65536];
    while (std::size_t n = Read(buf, sizeof buf)) out.append(buf, n);
    return out;
}

std::string FullPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::current_path(ec);
    if (ec) return path;
    // Lexical, like the Windows original: the file need not exist, links stay as named.
    return (path.empty() ? base : base / fs::path(path)).lexically_normal().string();
}

void Sleep(DWORD milliseconds) {
    if (SleepHook hook = sleepHook.load()) {
        hook(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ReadHook SetReadHook(ReadHook hook) { return readHook.exchange(hook); }

SleepHook SetSleepHook(SleepHook hook) { return sleepHook.exchange(hook); }

} // namespace platform
