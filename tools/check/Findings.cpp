#include "Findings.h"

#include <sstream>

namespace checkrecord {

Findings Diagnose(std::string_view name, std::string_view bytes) {
    std::ostringstream out;
    Findings f;
    f.Result = CheckBytes(name, bytes, out);
    std::string all = out.str();
    if (!all.empty()) all.pop_back(); // the summary's line end
    const std::size_t cut = all.rfind('\n');
    if (cut != std::string::npos) f.Lines = all.substr(0, cut + 1);
    return f;
}

} // namespace checkrecord
