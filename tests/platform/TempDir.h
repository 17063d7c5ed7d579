#pragma once
// A fresh folder that is the working folder while the object lives.
#include "Paths.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

class TempDir {
public:
    TempDir() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        // create_directory is false for a folder that exists: another run's.
        for (int tries = 0; path_.empty(); ++tries) {
            if (tries == 100) throw std::runtime_error("no fresh temporary folder");
            const auto candidate = base / ("platform-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) path_ = candidate;
        }
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes bytes into a file of this folder and returns its name (UTF-8).
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / PathOf(name), std::ios::binary) << bytes;
        return name;
    }

private:
    std::filesystem::path path_, old_;
};
