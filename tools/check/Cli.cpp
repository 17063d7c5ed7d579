#include "Check.h"

#include "Record.h"

#include <algorithm>
#include <ostream>

namespace checkrecord {

namespace {

void Usage(std::ostream& o) {
    o << "Использование: chessreplay-check [--position] ФАЙЛ...\n"
         "Проверяет записи партий так же, как их читает и воспроизводит chessreplay,\n"
         "и сообщает о каждой ошибке строкой ФАЙЛ:СТРОКА:СТОЛБЕЦ: ошибка: ...\n"
         "Коды выхода: 0 — все записи загружаются и воспроизводятся до конца,\n"
         "1 — есть ошибки, 2 — файл не удается прочитать.\n"
         "--position: после итоговой строки позиция, на которой остановилось\n"
         "воспроизведение, в нотации FEN.\n";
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
    std::vector<std::string> files;
    Options chosen;
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            Usage(out);
            return 0;
        } else if (options && a == "--position") {
            chosen.Position = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            err << "chessreplay-check: неизвестный параметр " << a << '\n';
            Usage(err);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        Usage(err);
        return 2;
    }
    int code = 0;
    for (const std::string& f : files) code = std::max(code, CheckFile(f, out, err, chosen));
    return code;
}

} // namespace checkrecord
