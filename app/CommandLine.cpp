#include "CommandLine.h"

#include "Arguments.h"

#include <charconv>
#include <optional>

namespace {

constexpr const char* kName = "chessreplay";

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    cli::Parser p;
    std::optional<std::string> game;
    p.Value("--game", game);
    bool ok = p.Parse(args);
    TCommandLine c;
    c.Files = std::move(p.Operands);
    c.Mistake = std::move(p.Mistake);
    if (ok && game) {
        int n = 0;
        const auto [end, ec] = std::from_chars(game->data(), game->data() + game->size(), n);
        if (ec != std::errc() || end != game->data() + game->size() || n < 1) {
            ok = false;
            c.Mistake = "--game — номер партии от 1, а не \"" + *game + "\"";
        } else if (c.Files.empty()) {
            ok = false;
            c.Mistake = "--game выбирает партию файла, а файл не назван";
        }
        c.Game = ok ? n : 0;
    }
    if (p.Help) c.Action = TCommandLine::TAction::Help;
    else if (p.Version) c.Action = TCommandLine::TAction::Version;
    else if (!ok) c.Action = TCommandLine::TAction::Unknown;
    return c;
}

std::string UsageText() {
    return "Использование: chessreplay [--game N] [ФАЙЛ]\n"
           "Воспроизводит записанную шахматную партию на доске.\n"
           "ФАЙЛ — запись партии (Windows-1251 или UTF-8) или файл PGN; он открывается сразу\n"
           "после запуска, как после выбора в окне кнопки «Открыть». Партию файла PGN из\n"
           "нескольких партий выбирают в их списке.\n"
           "  --game N   открыть N-ю партию файла PGN (с 1), без списка\n"
           "  --help     эта справка\n"
           "  --version  версия программы\n";
}

std::string VersionText() { return cli::VersionText(kName); }

int UsageError(std::ostream& err, const std::string& mistake) {
    return cli::UsageError(err, kName, mistake, "Использование: chessreplay [--game N] [ФАЙЛ]\n");
}
