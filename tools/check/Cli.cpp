#include "Check.h"

#include "Arguments.h"
#include "PgnCheck.h"
#include "Record.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>

namespace checkrecord {

namespace {

constexpr const char* kName = "chessreplay-check";
constexpr const char* kSynopsis =
    "Использование: chessreplay-check [--position] ФАЙЛ...\n"
    "               chessreplay-check [--position] ФАЙЛ.pgn [--game N]\n"
    "               chessreplay-check --convert ФАЙЛ [--game N] -o ЗАПИСЬ.txt\n";

void Usage(std::ostream& o) {
    o << kSynopsis
      << "Проверяет записи партий так же, как их читает и воспроизводит chessreplay,\n"
         "и сообщает о каждой ошибке строкой ФАЙЛ:СТРОКА:СТОЛБЕЦ: ошибка: ...\n"
         "Коды выхода: 0 — все записи загружаются и воспроизводятся до конца,\n"
         "1 — есть ошибки, 2 — файл не удается прочитать.\n"
         "--position: после итоговой строки позиция, на которой остановилось\n"
         "воспроизведение, в нотации FEN.\n"
         "Файл PGN (ФАЙЛ.pgn или текст, который начинается с тега \"[\"): проверяются\n"
         "все его партии, с --game N — только N-я (с 1); о неверном ходе сообщается\n"
         "с номером партии, строкой и столбцом.\n"
         "Запись, которая не загружается, проверяется еще и как запись в краткой\n"
         "нотации (\"e4; e5\", \"Кf3; Кc6\").\n"
         "--convert: записать партию из файла PGN (с --game N — N-ю, иначе первую) или\n"
         "запись в краткой нотации как запись партии программы (Windows-1251, CR LF,\n"
         "длинная нотация) в файл -o ЗАПИСЬ.txt; -o - — в стандартный вывод.\n"
         "--help: эта справка; --version: версия программы.\n";
}

} // namespace

bool ReadRecordFile(const std::string& path, std::string& bytes, std::ostream& err) {
    try {
        chess::RecordFile file(path);
        bytes = file.ReadAll();
        return true;
    } catch (const platform::EInOutError& e) {
        err << path << ": ошибка: не удается прочитать файл: " << e.what() << '\n';
        return false;
    }
}

int CheckFile(const std::string& path, std::ostream& out, std::ostream& err, const Options& options,
              int game) {
    std::string bytes;
    out.flush();
    if (!ReadRecordFile(path, bytes, err)) return 2;
    if (IsPgn(path, bytes)) return CheckPgn(path, bytes, game, out, err, options);
    if (game > 0) {
        err << path << ": ошибка: --game выбирает партию файла PGN, а это запись партии\n";
        return 2;
    }
    return CheckBytes(path, bytes, out, options).ExitCode();
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options chosen;
    bool convert = false;
    std::optional<std::string> game, output;
    cli::Parser p;
    p.Flag("--position", chosen.Position);
    p.Flag("--convert", convert);
    p.Value("--game", game);
    p.Value("-o", output);
    const bool ok = p.Parse(args);
    if (p.Help) {
        Usage(out);
        return 0;
    }
    if (p.Version) {
        out << cli::VersionText(kName);
        return 0;
    }
    if (!ok) return cli::UsageError(err, kName, p.Mistake, kSynopsis);
    if (p.Operands.empty()) return cli::UsageError(err, kName, "не указан файл записи", kSynopsis);
    int gameNumber = 0;
    if (game) {
        int n = 0;
        const auto [end, ec] = std::from_chars(game->data(), game->data() + game->size(), n);
        if (ec != std::errc() || end != game->data() + game->size() || n < 1)
            return cli::UsageError(err, kName, "--game — номер партии от 1, а не \"" + *game + "\"",
                                   kSynopsis);
        if (p.Operands.size() > 1)
            return cli::UsageError(err, kName, "с --game проверяется один файл", kSynopsis);
        gameNumber = n;
    }
    if (convert) {
        if (p.Operands.size() > 1)
            return cli::UsageError(err, kName, "--convert переводит один файл", kSynopsis);
        if (!output)
            return cli::UsageError(err, kName, "не указан файл для записи (-o ЗАПИСЬ.txt)",
                                   kSynopsis);
        if (chosen.Position)
            return cli::UsageError(err, kName, "--position не нужен с --convert", kSynopsis);
        std::string bytes;
        out.flush();
        if (!ReadRecordFile(p.Operands.front(), bytes, err)) return 2;
        return Convert(p.Operands.front(), bytes, gameNumber, *output, out, err);
    }
    if (output) return cli::UsageError(err, kName, "-o нужен только с --convert", kSynopsis);
    const std::vector<std::string>& files = p.Operands;
    int code = 0;
    for (const std::string& f : files)
        code = std::max(code, CheckFile(f, out, err, chosen, gameNumber));
    return code;
}

} // namespace checkrecord
