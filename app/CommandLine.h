#pragma once
// The program's command line: a record to open, and --help and --version.
#include <string>
#include <vector>

struct TCommandLine {
    enum class TAction { Run, Help, Version, Unknown } Action = TAction::Run;
    std::vector<std::string> Files; // in order; the first is opened, the rest ignored
    std::string Unknown;            // the option not understood
};

// Arguments without the program's name. --help and --version win wherever they stand
// before "--"; after "--" everything is a file.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// UTF-8 texts for the terminal.
std::string UsageText();
std::string VersionText();
