#pragma once
// A fresh main window per test, started in a picture folder, with sleeping
// replaced and message boxes and the file dialog answered by the test. The window is
// worked through the back end's driver, so the tests run on every back end.
#include "Cp1251.h"
#include "Driver.h"
#include "Pixels.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

using testdriver::Box;

// Accepts every message box that shows up while it lives, after an optional hold.
class BoxAnswerer {
public:
    explicit BoxAnswerer(int holdMs = 0) : watch_(testdriver::TheDriver().WatchBoxes(holdMs)) {}

private:
    std::unique_ptr<testdriver::BoxWatch> watch_;

public:
    std::vector<Box>& Seen = watch_->Seen;
    int& MaxOpenAtOnce = watch_->MaxOpenAtOnce;
    std::function<void()>& WhileOpen = watch_->WhileOpen;
};

// Answers the next file dialog with a path, or cancels it when the path is empty.
inline void AnswerFileDialog(const std::string& path) {
    testdriver::TheDriver().AnswerFileDialog(path);
}

inline std::string Cp(const char* utf8) { return cp1251::FromUtf8(utf8); }

// The board picture's pixels now.
inline Pixels Board() { return PixelsOf(Form1->Image1->Picture()); }

// What the window shows and holds of the replay: the grid, the board, the move, side and
// automatic replay, the status line, the grid's current cell, whether playback works.
struct Snapshot {
    std::vector<std::string> cells;
    std::vector<int32_t> field;
    int32_t moveNo, side, autoPlay;
    std::string status;
    int col, row;
    bool playable;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take() {
    Snapshot s{{},
               {},
               Game.MoveNo,
               Game.Side,
               Game.AutoPlay,
               Form1->Panel1->Caption(),
               Form1->StringGrid1->CurrentCol(),
               Form1->StringGrid1->CurrentRow(),
               Form1->SpeedButton5->Enabled()};
    for (int r = 0; r < Form1->StringGrid1->RowCount(); ++r)
        for (int c = 0; c < 3; ++c) s.cells.emplace_back(Form1->StringGrid1->Cell(c, r));
    for (auto& file : Game.Field) s.field.insert(s.field.end(), std::begin(file), std::end(file));
    return s;
}

class FormTest : public ::testing::Test {
protected:
    // Copies the picture files into a fresh folder and starts the window there;
    // prepare may break the folder's pictures first.
    void Start(const std::function<void(const fs::path&)>& prepare = {}) {
        dir_ = fs::temp_directory_path() / ("chessreplay-test-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter_++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& e : fs::directory_iterator(APP_DATA_DIR))
            if (e.path().extension() == ".bmp") fs::copy_file(e.path(), dir_ / e.path().filename());
        if (prepare) prepare(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        Game = {};
        Pictures = {};
        Form1 = new TForm1();
        try {
            Form1->FormCreate(Form1);
        } catch (const std::exception& e) {
            CreateError = e.what();
        }
        Form1->Show();
    }
    void TearDown() override {
        platform::SetSleepHook(oldHook_);
        delete Form1;
        Form1 = nullptr;
        if (!old_.empty()) fs::current_path(old_);
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void SetUp() override {
        oldHook_ = platform::SetSleepHook([](platform::DWORD) {});
    }
    // Ends this window and its folder, ready for the next Start().
    void Restart() {
        TearDown();
        SetUp();
        CreateError.reset();
    }

    // Writes a record (UTF-8 source text converted to Windows-1251) into the folder.
    std::string Record(const std::string& name, const char* utf8) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << cp1251::FromUtf8(utf8);
        return p.string();
    }
    // The Open command with its dialog answered; returns the boxes it showed.
    std::vector<Box> Open(const std::string& path) {
        BoxAnswerer boxes;
        AnswerFileDialog(path);
        Form1->BitBtn1Click(Form1);
        return boxes.Seen;
    }
    std::string Status() const { return Form1->Panel1->Caption(); }

    std::optional<std::string> CreateError;
    fs::path dir_;

private:
    fs::path old_;
    platform::SleepHook oldHook_ = nullptr;
    static inline int counter_ = 0;
};
