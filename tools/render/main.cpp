#include "Cli.h"
#include "Sys.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // The pictures of an installed program lie in its data folder, found from
    // where this executable is (a link to it leads to the real place).
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string installed =
        ec ? std::string()
           : (exe.parent_path() / CHESSREPLAY_PICTURES_FROM_BIN).lexically_normal().string();
    const int code = render::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                 std::cerr, installed);
    return platform::FlushStandardOutput("chessreplay-render") ? code : 2;
}
