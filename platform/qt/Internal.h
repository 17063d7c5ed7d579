#pragma once
// Pieces shared by the layer's own sources; the program does not use them.
#include <QIcon>
#include <QImage>
#include <cstdint>
#include <stdexcept>

namespace platform::detail {

// Mouse button, key and wheel events seen by the application so far; the timer
// compares two readings to let waiting input go before its tick.
uint64_t InputEventCount();

// A button picture whose bottom-left pixel's colour is transparent.
QIcon GlyphIcon(const QImage& glyph);

// Shows an error that escaped a handler in the application's error box.
void ShowError(const std::exception& e);

// Runs a handler that Qt called. Its errors go to the error box right here:
// unwinding through Qt's own frames would leave Qt's state half updated.
template <class F> void Guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowError(e);
    } catch (...) {
        ShowError(std::runtime_error("Unknown error"));
    }
}

} // namespace platform::detail
