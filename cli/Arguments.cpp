#include "Arguments.h"

#include "Version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <ostream>

namespace cli {

struct Parser::Impl {
    CLI::App App;
    std::vector<std::pair<CLI::Option*, std::optional<std::string>*>> Values;
};

Parser::Parser() : impl_(std::make_unique<Impl>()) {
    CLI::App& app = impl_->App;
    app.set_help_flag(); // the commands' own Russian texts instead of CLI11's
    app.allow_extras();  // unknown options are told below, in Russian
    Flag("-h,--help", Help);
    Flag("--version", Version);
    app.add_option("operands", Operands);
}

Parser::~Parser() = default;

void Parser::Flag(const std::string& names, bool& into) { impl_->App.add_flag(names, into); }

void Parser::Value(const std::string& names, std::optional<std::string>& into) {
    CLI::Option* o = impl_->App.add_option(names);
    o->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    impl_->Values.emplace_back(o, &into);
}

bool Parser::Parse(const std::vector<std::string>& args) {
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // CLI11 takes them so
    try {
        impl_->App.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // Its text starts with the option's name: "-o: 1 required TEXT missing".
        const std::string text = e.what();
        Mistake = "после " + text.substr(0, text.find(':')) + " нужно значение";
        return false;
    } catch (const CLI::ParseError& e) {
        Mistake = e.what();
        return false;
    }
    for (auto& [option, into] : impl_->Values)
        if (option->count() > 0) *into = option->as<std::string>();
    // What is left over is an option not known; "--" itself is left over too.
    for (const std::string& a : impl_->App.remaining())
        if (a != "--") {
            Mistake = "неизвестный параметр " + a;
            return false;
        }
    return true;
}

int UsageError(std::ostream& err, std::string_view name, std::string_view what,
               std::string_view synopsis) {
    err << name << ": " << what << '\n' << synopsis << "Подробнее: " << name << " --help\n";
    return kUsageExit;
}

std::string VersionText(std::string_view name) {
    return std::string(name) + " " + CHESSREPLAY_VERSION + "\n";
}

} // namespace cli
