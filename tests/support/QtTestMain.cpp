// GoogleTest main for Qt tests: one application object for the whole program.
#include "QtPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the program outside CTest's environment, with no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // Qt wants a private runtime folder; give it one that goes away afterwards.
    std::string runtimeDir;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "chessreplay-runtime-XXXXXX").string();
        if (mkdtemp(pattern.data())) { // mode 0700
            runtimeDir = pattern;
            setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        }
    }

    int result;
    {
        platform::TApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!runtimeDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(runtimeDir, ec);
    }
    return result;
}
