#include "Cli.h"
#include "Sys.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // The pictures of an installed program lie in its data folder, found from
    // where this executable is (a link to it leads to the real place).
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    render::Surroundings around;
    around.InstalledPictures =
        ec ? std::string()
           : (exe.parent_path() / CHESSREPLAY_PICTURES_FROM_BIN).lexically_normal().string();
    around.OutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    const int code =
        render::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, around);
    return platform::FlushStandardOutput("chessreplay-render") ? code : 2;
}
