#include "CommandLine.h"

#include "Arguments.h"

namespace {

constexpr const char* kName = "chessreplay";

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    cli::Parser p;
    const bool ok = p.Parse(args);
    TCommandLine c;
    c.Files = std::move(p.Operands);
    if (p.Help) c.Action = TCommandLine::TAction::Help;
    else if (p.Version) c.Action = TCommandLine::TAction::Version;
    else if (!ok) c.Action = TCommandLine::TAction::Unknown;
    c.Mistake = std::move(p.Mistake);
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

std::string VersionText() { return cli::VersionText(kName); }

int UsageError(std::ostream& err, const std::string& mistake) {
    return cli::UsageError(err, kName, mistake, "Использование: chessreplay [ФАЙЛ]\n");
}
