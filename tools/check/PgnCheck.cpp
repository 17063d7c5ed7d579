#include "PgnCheck.h"

#include "ChessGame.h"
#include "Cp1251.h"
#include "MemoryBytes.h"
#include "Move.h"
#include "Record.h"
#include "Words.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace checkrecord {

namespace {

using namespace chess;

constexpr const char* kName = "chessreplay-check";

// "PATH:LINE:COLUMN: ошибка: партия N: ход "Nf6": такого хода нет".
void TellError(std::ostream& o, const std::string& path, const pgn::Error& e) {
    o << path;
    if (e.Line > 0) o << ':' << e.Line << ':' << e.Column;
    o << ": ошибка: ";
    if (e.Game > 0) o << "партия " << e.Game << ": ";
    if (!e.Token.empty()) o << "ход \"" << e.Token << "\": ";
    o << pgn::ReasonTextRu(e.Reason) << '\n';
}

// The game asked for, or a message on err.
const pgn::GameEntry* Pick(const std::string& path, const std::vector<pgn::GameEntry>& games,
                           int game, std::ostream& err) {
    if (game >= 1 && static_cast<std::size_t>(game) <= games.size())
        return &games[static_cast<std::size_t>(game) - 1];
    err << path << ": ошибка: партии " << game << " в файле нет (партий в нем: " << games.size()
        << ")\n";
    return nullptr;
}

bool WriteOutput(const std::string& path, std::string_view bytes, std::ostream& out,
                 std::ostream& err) {
    if (path == "-") {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return true; // a failed write is told when standard output is flushed
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int error = errno;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok)
        err << kName << ": не удается записать файл " << path << ": "
            << std::strerror(ok ? errno : error) << '\n';
    return ok;
}

// The castlings of a converted record that nothing later shows to be as in chess: the
// program reads them as the exchange of king and rook.
void TellExchangedCastlings(std::string_view record, std::ostream& err) {
    MemoryBytes source(record);
    MemoryRows rows(1);
    RecordReader reader;
    reader.ReadLines(source, rows);
    TGameState g;
    if (!reader.Decode(rows, g)) return;
    for (std::size_t i = 0; i < g.Turns.size(); ++i)
        if ((g.Turns[i] == kShortCastling || g.Turns[i] == kLongCastling) &&
            (g.TurnReadings[i] & kAsInChess) == 0)
            err << kName << ": примечание: рокировка " << kSideOf[i % 2] << " в строке "
                << RowOf(static_cast<int64_t>(i))
                << ": дальше в партии ни король, ни ладья с полей рокировки не ходят, и программа "
                   "покажет ее как обмен местами короля и ладьи\n";
}

} // namespace

bool IsPgn(const std::string& path, std::string_view bytes) { return IsPgnFile(path, bytes); }

bool LoadPgnGame(const std::string& path, std::string_view bytes, int game, TGameState& g,
                 std::ostream& err, std::vector<pgn::PlayedMove>* moves) {
    pgn::Error error;
    const std::vector<pgn::GameEntry> games = pgn::IndexGames(bytes, &error);
    if (games.empty() && error.Reason != pgn::Ok) {
        TellError(err, path, error);
        return false;
    }
    const pgn::GameEntry* entry = Pick(path, games, game, err);
    if (!entry) return false;
    pgn::Game read;
    if (!pgn::ReadGame(bytes, *entry, game, read, error)) {
        TellError(err, path, error);
        return false;
    }
    MemoryRows rows(1);
    RecordReader reader;
    if (!LoadChessGame(read.Moves, reader, rows, g)) {
        err << path << ": ошибка: партия " << game << ": программа не воспроизводит ее до конца\n";
        return false;
    }
    if (moves) *moves = std::move(read.Moves);
    return true;
}

int CheckPgn(const std::string& path, std::string_view bytes, int game, std::ostream& out,
             std::ostream& err, const Options& options) {
    pgn::Error indexError;
    const std::vector<pgn::GameEntry> games = pgn::IndexGames(bytes, &indexError);
    if (indexError.Reason == pgn::TooLarge) {
        TellError(err, path, indexError);
        return 2;
    }
    int errors = 0;
    if (game > 0) {
        const pgn::GameEntry* entry = Pick(path, games, game, err);
        if (!entry) return 2;
        pgn::Game read;
        pgn::Error e;
        const bool ok = pgn::ReadGame(bytes, *entry, game, read, e);
        if (!ok) {
            TellError(out, path, e);
            ++errors;
        }
        // The program's replay of what could be read: to its end, or where the fault is.
        TGameState g;
        MemoryRows rows(1);
        RecordReader reader;
        if (!LoadChessGame(read.Moves, reader, rows, g) && ok) {
            out << path << ": ошибка: партия " << game
                << ": программа не воспроизводит ее до конца\n";
            ++errors;
        }
        out << path << ": партия " << game << ": полуходов " << read.Moves.size() << ", "
            << (errors == 0 ? "читается до конца" : "не читается до конца")
            << "; ошибок: " << errors << ", предупреждений: 0\n";
        if (options.Position) {
            ReplayTo(g, static_cast<int64_t>(read.Moves.size()));
            out << path << ": позиция: " << Fen(g) << '\n';
        }
        return errors > 0 ? 1 : 0;
    }
    int readToEnd = 0;
    pgn::Game read;
    for (std::size_t k = 0; k < games.size(); ++k) {
        pgn::Error e;
        if (pgn::ReadGame(bytes, games[k], static_cast<int>(k) + 1, read, e)) {
            ++readToEnd;
        } else {
            TellError(out, path, e);
            ++errors;
        }
    }
    if (indexError.Reason != pgn::Ok) { // binary bytes end what can be read of the file
        TellError(out, path, indexError);
        ++errors;
    }
    out << path << ": партий " << games.size() << ", читаются до конца: " << readToEnd
        << "; ошибок: " << errors << ", предупреждений: 0\n";
    return errors > 0 ? 1 : 0;
}

int Convert(const std::string& path, std::string_view bytes, int game, const std::string& output,
            std::ostream& out, std::ostream& err) {
    std::string record;
    if (IsPgn(path, bytes)) {
        TGameState g;
        std::vector<pgn::PlayedMove> moves;
        if (!LoadPgnGame(path, bytes, game > 0 ? game : 1, g, err, &moves)) return 2;
        record = RecordBytes(moves);
    } else {
        if (game > 0) {
            err << kName << ": --game выбирает партию файла PGN, а " << path
                << " — запись партии\n";
            return 2;
        }
        MemoryBytes source(bytes);
        MemoryRows rows(1);
        RecordReader reader;
        reader.ReadLines(source, rows);
        TGameState g;
        if (reader.Decode(rows, g)) {
            // Already the program's notation: its lines, as the program reads them.
            for (int r = 1; r < rows.RowCount(); ++r) {
                record += rows.Cell(1, r);
                record += ';';
                if (!rows.Cell(2, r).empty()) (record += ' ') += rows.Cell(2, r);
                record += "\r\n";
            }
        } else {
            const ShortNotation sn = ReadShortNotation(rows);
            if (!sn.Ok) {
                const std::string_view text = rows.Cell(sn.Col, sn.Row);
                const std::size_t column = sn.Col == 1 ? 1 : rows.Cell(1, sn.Row).size() + 3;
                err << path << ':' << sn.Row << ':' << column << ": ошибка: ход " << Quoted{text}
                    << " не читается ни в записи программы, ни в краткой нотации: " << sn.Reason
                    << '\n';
                return 2;
            }
            record = RecordBytes(sn.Moves);
        }
    }
    if (!WriteOutput(output, record, out, err)) return 2;
    TellExchangedCastlings(record, err);
    return 0;
}

} // namespace checkrecord
