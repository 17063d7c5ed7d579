#pragma once
// The checker's findings on one record, for other commands that report in its words.
#include "Check.h"

#include <string>
#include <string_view>

namespace checkrecord {

struct Findings {
    Verdict Result;
    std::string Lines; // the diagnostics, one a line, without the summary
};

Findings Diagnose(std::string_view name, std::string_view bytes);

} // namespace checkrecord
