#pragma once
// The invariant the current input broke, for the harnesses' reports.

namespace fuzzcheck::detail {

inline const char* lastFailure = "";

inline bool Fail(const char* why) {
    lastFailure = why;
    return false;
}

} // namespace fuzzcheck::detail
