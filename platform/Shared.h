#pragma once
// What the back ends of the window layer share; the program does not use it.
#include "CellStore.h"
#include "Controls.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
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

} // namespace platform::detail
