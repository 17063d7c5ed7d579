#pragma once
// The command line of chessreplay-render.
#include "GifWriter.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace render {

// What the command finds around it.
struct Surroundings {
    std::string InstalledPictures; // the data folder of an installed program, used when it exists
    bool OutIsTerminal = false;    // "-o -" then writes nothing: a picture is no text
    std::size_t MaxStoredPixels = kMaxStoredPixels;
};

// The arguments without the program name; "-o -" writes to out. Returns the exit
// code: 0 the record replayed to its end, 1 it stopped at a wrong piece, 2 nothing
// could be made (an unreadable or undecodable record, pictures, arguments, the
// output, an animation past MaxStoredPixels).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Surroundings& around = {});

} // namespace render
