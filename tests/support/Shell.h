#pragma once
// Runs a command line through the shell (POSIX) and returns its exit code and what it
// wrote on standard output and standard error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ShellResult {
    int Code = -1; // -1: it did not exit by itself
    std::string Out, Err;
};

// A word for the shell: in single quotes.
inline std::string ShellWord(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Standard input is empty; a command that hangs is stopped after a minute.
inline ShellResult Shell(const std::string& command) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("shell_" + std::to_string(::getpid()));
    const std::string out = base.string() + ".out", err = base.string() + ".err";
    const std::string line = "timeout 60 sh -c " + ShellWord(command) + " </dev/null >" +
                             ShellWord(out) + " 2>" + ShellWord(err);
    const int status = std::system(line.c_str());
    const auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::remove(p.c_str());
        return s;
    };
    ShellResult r;
    r.Out = read(out);
    r.Err = read(err);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 124) r.Code = WEXITSTATUS(status);
    return r;
}
