#pragma once
// The program's command line: a record or PGN file to open (--game: which game), and --help
// and --version.
#include <iosfwd>
#include <string>
#include <vector>

struct TCommandLine {
    enum class TAction { Run, Help, Version, Unknown } Action = TAction::Run;
    std::vector<std::string> Files; // in order; the first is opened, the rest ignored
    int Game = 0;                   // --game N: the game of a PGN file to open; 0 none
    std::string Mistake;            // e.g. "неизвестный параметр -x"
};

// Arguments without the program's name, after Qt took its own options out. --help and
// --version win wherever they stand before "--"; after "--" everything is a file.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// UTF-8 texts for the terminal.
std::string UsageText();
std::string VersionText();
// A mistake on the command line, with a short usage hint; returns the exit code.
int UsageError(std::ostream& err, const std::string& mistake);
