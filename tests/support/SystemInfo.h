#pragma once
// What the system itself tells: its words for why a file could not be opened, as the
// program passes them on (for a missing file, and for a folder opened as a file), and the
// memory the process holds.
#include <string>

#ifdef _WIN32
// In the Windows test support.
std::string MissingFileReason();
std::string FolderAsFileReason();
long ResidentKiB(); // the working set
#else
#include <cerrno>
#include <cstring>
#include <fstream>
inline std::string MissingFileReason() { return std::strerror(ENOENT); }
inline std::string FolderAsFileReason() { return std::strerror(EISDIR); }
inline long ResidentKiB() {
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
#endif
