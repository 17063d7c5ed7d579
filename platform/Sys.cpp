/*
 * Opens and reads files on Windows and POSIX systems behind one interface, turning errno values or
 * Windows error codes into a small set of faults carried by EInOutError with a readable message.
 * The constructor checks the opened handle's kind and size; after that, the bytes each Read
 * obtains pass through Count, which enforces the size limit and then calls the read hook. Each
 * platform section supplies its own constructor, destructor, Read, SizeHint and FullPath, while
 * ReadAll and Count are shared. The read and sleep hooks are process-wide atomics, so setting one
 * affects all threads.
 */
#include "Sys.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#ifdef _WIN32
#include <algorithm>
#include <climits>
#include <windows.h>

#include <shellapi.h>
#else
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// FullPath makes system calls of its own that may change the last error. The reason is therefore
// passed as finished text, evaluated before this body runs.
std::string OpenErrorText(const std::string& path, const std::string& reason) {
    return "Cannot open file \"" + FullPath(path) + "\". " + reason;
}

std::string ReadErrorText(const std::string& path, const std::string& reason) {
    return "Cannot read file \"" + FullPath(path) + "\". " + reason;
}

// Users load a hook once into a local and call that copy, so a swap to nullptr between the test
// and the call does no harm. A call already under way may still run the old hook after the swap.
std::atomic<SleepHook> sleepHook{nullptr};
std::atomic<ReadHook> readHook{nullptr};

#ifndef _WIN32

// ENOTDIR means that a middle part of the path is no folder, as in "a.txt/b" where a.txt is a
// file, so it counts as not found.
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

#endif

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

void TReadFile::Count(std::size_t bytes) {
    if (bytes == 0) return;
    read_ += bytes;
    // The limit itself is allowed: with a limit of 100, a total of 100 passes and 101 throws. The
    // size check at opening cannot see later growth, nor the length of a pipe, so the running
    // total is tested too.
    if (maxBytes_ && read_ > maxBytes_)
        throw EInOutError(FileFault::TooLarge, ReadErrorText(path_, "It grew past the limit"));
    if (ReadHook hook = readHook.load()) hook(path_, read_);
}

std::string TReadFile::ReadAll() {
    std::string out;
    // The size only saves reallocations. The loop trusts Read's 0 instead, so a file that has
    // grown or shrunk since is still read to its real end.
    if (const uint64_t size = SizeHint()) out.reserve(static_cast<std::size_t>(size));
    char buf[65536];
    while (std::size_t n = Read(buf, sizeof buf)) out.append(buf, n);
    return out;
}

#ifndef _WIN32

TReadFile::TReadFile(const std::string& path, const OpenOptions& options)
    : path_(path), maxBytes_(options.MaxBytes) {
    // Without blocking, opening a pipe that has no writer returns at once.
    const int flags = O_RDONLY | O_CLOEXEC | (options.RegularOnly ? O_NONBLOCK : 0);
    // A signal can interrupt open() before it finishes; that says nothing about the file, so the
    // call is repeated.
    do {
        fd_ = ::open(path.c_str(), flags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        // Saved first, because stat() and the building of the message may overwrite errno.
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
    // Asking the descriptor rather than the path means that the checks concern the very file that
    // was opened, even if the name has since been given to another one.
    if (::fstat(fd_, &st) != 0) {
        err = errno;
        fault = FaultOfErrno(err);
    } else if (S_ISDIR(st.st_mode)) {
        // open() succeeds on a folder; reading it would fail later with a vaguer text.
        err = EISDIR;
        fault = FileFault::Folder;
    } else if (options.RegularOnly && !S_ISREG(st.st_mode)) {
        fault = FaultOfMode(st.st_mode);
        // No system call failed here; the code is chosen only for its strerror text, while the
        // fault tells the kind.
        err = S_ISFIFO(st.st_mode) ? ESPIPE : ENODEV;
    } else if (maxBytes_ && static_cast<uint64_t>(st.st_size) > maxBytes_) {
        err = EFBIG;
        // The last branch below drops O_NONBLOCK once the file is known to be regular. F_SETFL
        // ignores the access mode, and close-on-exec is a descriptor flag, so it stays set.
        fault = FileFault::TooLarge;
    } else if (options.RegularOnly && ::fcntl(fd_, F_SETFL, O_RDONLY) != 0) {
        err = errno;
    }
    // The destructor does not run for an object whose constructor throws, so the descriptor must
    // be closed here or it would leak.
    if (err != 0) {
        ::close(fd_);
        fd_ = -1;
        throw EInOutError(fault, OpenErrorText(path, std::strerror(err)));
    }
}

TReadFile::~TReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

// May return fewer bytes than asked for; only 0 marks the end, so callers loop until they get it.
// A size of 0 would look like the end as well.
std::size_t TReadFile::Read(char* buf, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buf, size);
        if (n >= 0) {
            Count(static_cast<std::size_t>(n));
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR)
            throw EInOutError(FileFault::ReadFailed, ReadErrorText(path_, std::strerror(errno)));
    }
}

uint64_t TReadFile::SizeHint() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// In the working folder /home/u, "a/../b.txt" gives "/home/u/b.txt"; an absolute path replaces the
// base altogether.
std::string FullPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code form does not throw when the working folder is gone. This runs while error
    // messages are built, where a second exception would hide the first.
    fs::path base = fs::current_path(ec);
    if (ec) return path;
    // Lexical, like the Windows original: the file need not exist, links stay as named.
    return (path.empty() ? base : base / fs::path(path)).lexically_normal().string();
}

#else // _WIN32

// ::DWORD is Windows' (unsigned long); platform::DWORD is the shims' 32 bits.
namespace {

// Windows' own text for an error, in the user's language, without the line end.
std::string SystemText(::DWORD code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the function stores a new buffer's address through the pointer
    // argument, hence the cast, and the caller frees it with LocalFree. IGNORE_INSERTS leaves
    // marks such as %1 alone, as no arguments are given for them.
    const ::DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? Utf8OfWide(std::wstring_view(text, n)) : "";
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out.empty() ? "System error " + std::to_string(code) : out;
}

FileFault FaultOfError(::DWORD err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return FileFault::NotFound;
    case ERROR_ACCESS_DENIED:
    // Another program holds the file without sharing it: no access for now.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return FileFault::AccessDenied;
    case ERROR_FILE_TOO_LARGE: return FileFault::TooLarge;
    default: return FileFault::Other;
    }
}

bool IsFolder(const std::wstring& path) {
    const ::DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so without the first test a
    // missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::wstring WideOfUtf8(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call measures and the second fills. The length is passed explicitly, so the view
    // needs no terminating NUL and none is counted in the result.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string Utf8OfWide(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int size = static_cast<int>(wide.size());
    // The last two arguments must be null for CP_UTF8, or the call fails.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

namespace {

// GetFullPathNameW's answer, or nothing when it fails.
std::wstring FullWide(const std::wstring& wide) {
    ::DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring out(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, out.data(), nullptr);
    // The first call's count includes the NUL, the second's does not: for C:\a they are 5 and 4,
    // and the resize drops the spare character. A count that does not fit means the full path grew
    // between the calls, for instance because the working folder changed.
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    return out;
}

} // namespace

std::wstring ApiPath(std::string_view utf8) {
    const std::wstring wide = WideOfUtf8(utf8);
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
    const std::wstring full = FullWide(wide);
    // Within the limit the path stays as written, so that names such as NUL keep their meaning.
    if (full.empty() || full.size() < kClassicPathLimit) return wide;
    // A prefix written with forward slashes passes the first test and only shows in the full form;
    // it must not get a second prefix.
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
    // A share (\\server\share\...) takes the form \\?\UNC\server\share\...
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC" + full.substr(1);
    return L"\\\\?\\" + full;
}

TReadFile::TReadFile(const std::string& path, const OpenOptions& options)
    : path_(path), maxBytes_(options.MaxBytes) {
    const std::wstring wide = ApiPath(path);
    // Others may go on reading, writing, renaming or deleting it, as on Linux.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read before IsFolder and the message code, whose own API calls may replace the last
        // error.
        const ::DWORD err = GetLastError();
        FileFault fault = FaultOfError(err);
        // Windows refuses to open a folder as a file with only "access denied".
        if (err == ERROR_ACCESS_DENIED && IsFolder(wide)) fault = FileFault::Folder;
        throw EInOutError(fault, OpenErrorText(path, SystemText(err)));
    }
    handle_ = h;
    ::DWORD err = 0;
    FileFault fault = FileFault::Other;
    LARGE_INTEGER size{};
    const ::DWORD type = GetFileType(h);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        err = GetLastError();
        fault = FaultOfError(err);
    } else if (options.RegularOnly && type != FILE_TYPE_DISK) {
        // A console, NUL, a serial port or a pipe: a read may never end.
        fault = type == FILE_TYPE_PIPE ? FileFault::Pipe : FileFault::Device;
        err = ERROR_NOT_SUPPORTED;
    } else if (maxBytes_ && type == FILE_TYPE_DISK && GetFileSizeEx(h, &size) &&
               static_cast<uint64_t>(size.QuadPart) > maxBytes_) {
        err = ERROR_FILE_TOO_LARGE;
        fault = FileFault::TooLarge;
    }
    // As on POSIX, a throwing constructor gets no destructor call, so the handle is closed here.
    if (err != 0) {
        CloseHandle(h);
        handle_ = nullptr;
        throw EInOutError(fault, OpenErrorText(path, SystemText(err)));
    }
}

TReadFile::~TReadFile() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

std::size_t TReadFile::Read(char* buf, std::size_t size) {
    ::DWORD n = 0;
    // ReadFile takes a 32-bit count. Without the 1 GiB cap, a 4 GiB request would be cut to 0 and
    // look like the end of the file.
    const auto want = static_cast<::DWORD>(std::min<std::size_t>(size, ::DWORD{1} << 30));
    if (!ReadFile(static_cast<HANDLE>(handle_), buf, want, &n, nullptr)) {
        const ::DWORD err = GetLastError();
        // The other end of a pipe closed: its end, as on Linux.
        if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
        throw EInOutError(FileFault::ReadFailed, ReadErrorText(path_, SystemText(err)));
    }
    Count(n);
    return n;
}

uint64_t TReadFile::SizeHint() const {
    LARGE_INTEGER size{};
    return GetFileType(static_cast<HANDLE>(handle_)) == FILE_TYPE_DISK &&
                   GetFileSizeEx(static_cast<HANDLE>(handle_), &size) && size.QuadPart > 0
               ? static_cast<uint64_t>(size.QuadPart)
               : 0;
}

std::string FullPath(const std::string& path) {
    // "." for the working folder itself, as the Linux build gives it for "".
    const std::wstring full = FullWide(WideOfUtf8(path.empty() ? std::string_view(".") : path));
    // Falls back to the path as given, so that an error message can still name the file.
    return full.empty() ? path : Utf8OfWide(full);
}

#endif // _WIN32

void Sleep(DWORD milliseconds) {
    if (SleepHook hook = sleepHook.load()) {
        hook(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool FlushStandardOutput(const char* program) {
    // An earlier failed write leaves the stream in a failed state, so this catches it as well as a
    // failure of the flush itself. Call it after the last output.
    if (std::cout.flush()) return true;
    std::cerr << program << ": не удается записать в стандартный вывод: " << std::strerror(errno)
              << '\n';
    return false;
}

// The exchange hands back the old hook in one atomic step, so a caller can restore it afterwards.
ReadHook SetReadHook(ReadHook hook) { return readHook.exchange(hook); }

SleepHook SetSleepHook(SleepHook hook) { return sleepHook.exchange(hook); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
    // The arguments as typed, in UTF-16: argv holds them in the code page, which loses letters.
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    int n = 0;
    // The array and its strings are one block, released by a single LocalFree after the copies are
    // made. If the call fails, the list stays empty.
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i) args.push_back(Utf8OfWide(wide[i]));
        LocalFree(wide);
    }
    return args;
#else
    // With argc 0 there is no program name to skip; starting at argv + 1 would put the range's
    // start past its end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

} // namespace platform
