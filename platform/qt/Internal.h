#pragma once
// Pieces shared by the layer's own sources; the program does not use them.
#include "Shared.h"

#include <QIcon>
#include <QImage>
#include <cstdint>

namespace platform::detail {

// Mouse button, key and wheel events seen by the application so far; the timer
// compares two readings to let waiting input go before its tick.
uint64_t InputEventCount();

// A button picture whose bottom-left pixel's colour is transparent.
QIcon GlyphIcon(const QImage& glyph);

} // namespace platform::detail
