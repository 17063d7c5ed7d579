#pragma once
// Checks game records with the program's own reader and move execution and
// reports what goes wrong in compiler form, in Russian.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace checkrecord {

struct Verdict {
    int Lines = 0;         // lines read from the record
    int64_t HalfMoves = 0; // half-move texts that are not empty
    bool Loads = false;    // what the reader's Decode returned
    bool Replayed = false; // the replay is checked only for a record that loads
    int64_t ReplayStop =
        -1; // index where the replay stopped: a wrong piece, an empty text or the list's end
    bool WrongPiece = false; // the replay stopped on a wrong piece
    bool ReachesEnd = false; // every half-move text was played
    int Errors = 0;
    int Warnings = 0;
    int ExitCode() const { return Errors > 0 ? 1 : 0; }
};

struct Options {
    // After the summary, the position where the replay stopped, in FEN.
    bool Position = false;
};

// Checks one record held in memory; name is the file name used in the messages.
Verdict CheckBytes(std::string_view name, std::string_view bytes, std::ostream& out,
                   const Options& options = {});

// Reads a record file whole. On failure writes "PATH: ошибка: не удается прочитать
// файл: REASON" to err and returns false.
bool ReadRecordFile(const std::string& path, std::string& bytes, std::ostream& err);

// Reads and checks one file, a record or a PGN file (every game, or only number game when
// above 0): 0 clean, 1 errors, 2 unreadable (reported on err).
int CheckFile(const std::string& path, std::ostream& out, std::ostream& err,
              const Options& options = {}, int game = 0);

// The command line without the program name; returns the exit code.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace checkrecord
