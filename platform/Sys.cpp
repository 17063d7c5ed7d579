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

std::atomic<SleepHook> sleepHook{nullptr};

} // namespace

TReadFile::TReadFile(const std::string& path) : path_(path) {
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw EInOutError(OpenErrorText(path, std::strerror(errno)));
    // open() succeeds on a folder; reading it would fail later with a vaguer text.
    struct stat st {};
    int err = ::fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (err != 0) {
        ::close(fd_);
        fd_ = -1;
        throw EInOutError(OpenErrorText(path, std::strerror(err)));
    }
}

TReadFile::~TReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TReadFile::Read(char* buf, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buf, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw EInOutError("Cannot read file \"" + FullPath(path_) + "\". " +
                              std::strerror(errno));
    }
}

std::string TReadFile::ReadAll() {
    std::string out;
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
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

SleepHook SetSleepHook(SleepHook hook) { return sleepHook.exchange(hook); }

} // namespace platform
