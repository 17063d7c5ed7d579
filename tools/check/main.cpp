#include "Check.h"
#include "Sys.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

int Check(const std::vector<std::string>& args) {
    std::ios::sync_with_stdio(false);
    const int code = checkrecord::Run(args, std::cout, std::cerr);
    return platform::FlushStandardOutput("chessreplay-check") ? code : 2;
}

} // namespace

#ifdef _WIN32

// The arguments arrive in UTF-16, so any file name survives; the checker works in UTF-8.
int wmain(int argc, wchar_t** argv) {
    // The console shows the Russian texts only in its UTF-8 code page; the one it had comes
    // back afterwards for the programs that share it.
    const UINT codePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::Utf8OfWide(argv[i]));
    const int code = Check(args);
    std::cout.flush();
    std::cerr.flush();
    if (codePage != 0) SetConsoleOutputCP(codePage);
    return code;
}

#else

int main(int argc, char** argv) { return Check(std::vector<std::string>(argv + 1, argv + argc)); }

#endif
