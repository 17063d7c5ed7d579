#pragma once
// What the back ends of the window layer share; the program does not use it.
#include "CellStore.h"
#include "Controls.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A grid's cells, and the column widths beside them.
class TStringGrid::Store : public CellStore {
public:
    int defaultWidth = 64;
    std::vector<int> widths = std::vector<int>(5, 64);
    Store() : CellStore(5, 5) {}
    void SetColumns(int n) {
        SetCols(n);
        widths.resize(std::size_t(Cols()), defaultWidth);
    }
};

} // namespace platform

namespace platform::detail {

// Shows an error that escaped a handler in the application's error box (each back end's).
void ShowError(const std::exception& e);

// Runs a handler that the system called. Its errors go to the error box right here:
// unwinding through the system's own frames would leave its state half updated.
template <class F> void Guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowError(e);
    } catch (...) {
        ShowError(std::runtime_error("Unknown error"));
    }
}

// A spin field's text as an integer: blanks around it, an optional sign, digits only; one
// beyond 32 bits reads as the nearest 32-bit integer.
std::optional<int> ParseInteger(std::string_view cp1251);

// Brings v within min..max; equal bounds mean no bounds, as on Windows.
int ClampToBounds(long long v, int min, int max);

// A list's search as the user types: letters typed within a second of each other search as
// one text; a search that starts anew looks from the row after the current one, a longer text
// from the current row (which may still fit it); the same letter again and again goes on to
// the next row that fits it, as Windows' lists do.
class TypeAhead {
public:
    struct Search {
        std::string Text; // UTF-8
        int From = 0;
    };
    Search Add(std::string_view utf8, int64_t nowMs, int current) {
        const bool again = nowMs - lastMs_ <= kPauseMs && !typed_.empty();
        lastMs_ = nowMs;
        typed_ = again ? typed_ + std::string(utf8) : std::string(utf8);
        bool repeated = typed_.size() % utf8.size() == 0;
        for (std::size_t i = 0; repeated && i < typed_.size(); i += utf8.size())
            repeated = typed_.compare(i, utf8.size(), utf8) == 0;
        if (!again || repeated) return {std::string(utf8), current + 1};
        return {typed_, std::max(current, 0)};
    }
    static constexpr int64_t kPauseMs = 1000;

private:
    std::string typed_;
    int64_t lastMs_ = 0;
};

} // namespace platform::detail
