#pragma once
// What the three commands share on their command lines: CLI11 reads them, each
// command answers -h/--help and --version with its own texts, "--" ends the
// options, and a mistake is told in Russian with a short usage hint.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The exit code of a mistake on the command line (and of anything not done).
inline constexpr int kUsageExit = 2;

class Parser {
public:
    Parser();
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // An option without a value, e.g. "--position"; names as CLI11 takes them ("-h,--help").
    void Flag(const std::string& names, bool& into);
    // An option with a value ("-o FILE", "-oFILE", "--speed N", "--speed=N"); the last wins.
    void Value(const std::string& names, std::optional<std::string>& into);

    // The arguments without the program's name. False on a mistake, which Mistake
    // tells; the flags read before it, --help and --version among them, are set even then.
    bool Parse(const std::vector<std::string>& args);

    bool Help = false, Version = false;
    std::vector<std::string> Operands; // the arguments that are no options, in order
    std::string Mistake;               // e.g. "неизвестный параметр -x"

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "NAME: what", the synopsis and where to read more, on err; returns kUsageExit.
int UsageError(std::ostream& err, std::string_view name, std::string_view what,
               std::string_view synopsis);

// The answer to --version: "NAME 1.0\n".
std::string VersionText(std::string_view name);

} // namespace cli
