#include "CommandLine.h"

#include "Version.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TCommandLine c;
    bool options = true;
    for (const std::string& a : args) {
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            c.Action = TCommandLine::TAction::Help;
            return c;
        } else if (options && a == "--version") {
            c.Action = TCommandLine::TAction::Version;
            return c;
        } else if (options && a.size() > 1 && a[0] == '-') {
            if (c.Unknown.empty()) c.Unknown = a;
        } else {
            c.Files.push_back(a);
        }
    }
    if (!c.Unknown.empty()) c.Action = TCommandLine::TAction::Unknown;
    return c;
}

std::string UsageText() {
    return "Использование: chessreplay [ФАЙЛ]\n"
           "Воспроизводит записанную шахматную партию на доске.\n"
           "ФАЙЛ — запись партии (Windows-1251 или UTF-8); она открывается сразу после\n"
           "запуска, как после выбора в окне кнопки «Открыть».\n"
           "  --help     эта справка\n"
           "  --version  версия программы\n";
}

std::string VersionText() { return std::string("chessreplay ") + CHESSREPLAY_VERSION + "\n"; }
