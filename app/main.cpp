#include "CommandLine.h"
#include "Unit1.h"

#include <iostream>

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// --help and --version need no window: answered before Qt starts.
bool Answered(const TCommandLine& c) {
    if (c.Action == TCommandLine::TAction::Help) std::cout << UsageText();
    if (c.Action == TCommandLine::TAction::Version) std::cout << VersionText();
    return c.Action == TCommandLine::TAction::Help || c.Action == TCommandLine::TAction::Version;
}

} // namespace

int main(int argc, char** argv) {
    if (Answered(ParseCommandLine(Arguments(argc, argv)))) return 0;
    platform::TApplication app(argc, argv); // takes Qt's own options out of argv
    const TCommandLine command = ParseCommandLine(Arguments(argc, argv));
    if (command.Action == TCommandLine::TAction::Unknown) {
        std::cerr << "chessreplay: неизвестный параметр " << command.Unknown << '\n' << UsageText();
        return 2;
    }
    app.Initialize();
    app.CreateForm(Form1);
    if (!command.Files.empty()) {
        if (command.Files.size() > 1)
            std::cerr << "chessreplay: открывается только первый файл, остальные ("
                      << command.Files.size() - 1 << ") не открываются\n";
        // Once the window is up, as if the file had been chosen in the Open dialog.
        app.Queue([file = command.Files.front()] { Form1->OpenRecord(file); });
    }
    return app.Run();
}
