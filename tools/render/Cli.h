#pragma once
// The command line of chessreplay-render.
#include "GifWriter.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace render {

// The arguments without the program name; installedPictures is the data folder
// of an installed program (used when it exists). Returns the exit code: 0 the
// record replayed to its end, 1 it stopped at a wrong piece, 2 nothing could be
// made (an unreadable or undecodable record, pictures, arguments, the output file,
// an animation past maxStoredPixels).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const std::string& installedPictures, std::size_t maxStoredPixels = kMaxStoredPixels);

} // namespace render
