#include "Check.h"

#include "Arguments.h"
#include "Record.h"

#include <algorithm>
#include <ostream>

namespace checkrecord {

namespace {

constexpr const char* kName = "chessreplay-check";
constexpr const char* kSynopsis = "Использование: chessreplay-check [--position] ФАЙЛ...\n";

void Usage(std::ostream& o) {
    o << kSynopsis
      << "Проверяет записи партий так же, как их читает и воспроизводит chessreplay,\n"
         "и сообщает о каждой ошибке строкой ФАЙЛ:СТРОКА:СТОЛБЕЦ: ошибка: ...\n"
         "Коды выхода: 0 — все записи загружаются и воспроизводятся до конца,\n"
         "1 — есть ошибки, 2 — файл не удается прочитать.\n"
         "--position: после итоговой строки позиция, на которой остановилось\n"
         "воспроизведение, в нотации FEN.\n"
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

int CheckFile(const std::string& path, std::ostream& out, std::ostream& err,
              const Options& options) {
    std::string bytes;
    out.flush();
    if (!ReadRecordFile(path, bytes, err)) return 2;
    return CheckBytes(path, bytes, out, options).ExitCode();
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options chosen;
    cli::Parser p;
    p.Flag("--position", chosen.Position);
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
    const std::vector<std::string>& files = p.Operands;
    int code = 0;
    for (const std::string& f : files) code = std::max(code, CheckFile(f, out, err, chosen));
    return code;
}

} // namespace checkrecord
