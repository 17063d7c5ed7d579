#include "CommandLine.h"
#include "Unit1.h"

#include "Sys.h"

#include <iostream>

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    return platform::ProgramArguments(argc, argv);
}

// --help and --version need no window: answered before Qt starts. An answer that
// could not be written (a full disk) is no success.
bool Answered(const TCommandLine& c, int& code) {
    if (c.Action == TCommandLine::TAction::Help) std::cout << UsageText();
    else if (c.Action == TCommandLine::TAction::Version) std::cout << VersionText();
    else return false;
    code = platform::FlushStandardOutput("chessreplay") ? 0 : 2;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (int code = 0; Answered(ParseCommandLine(Arguments(argc, argv)), code)) return code;
    platform::TApplication app(argc, argv); // takes Qt's own options out of argv
    const TCommandLine command = ParseCommandLine(Arguments(argc, argv));
    if (command.Action == TCommandLine::TAction::Unknown)
        return UsageError(std::cerr, command.Mistake);
    app.Initialize();
    app.CreateForm(Form1);
    if (!command.Files.empty()) {
        if (command.Files.size() > 1)
            std::cerr << "chessreplay: открывается только первый файл, остальные ("
                      << command.Files.size() - 1 << ") не открываются\n";
        // Once the window is up, as if the file had been chosen in the Open dialog.
        app.Queue(
            [file = command.Files.front(), game = command.Game] { Form1->OpenRecord(file, game); });
    }
    return app.Run();
}
