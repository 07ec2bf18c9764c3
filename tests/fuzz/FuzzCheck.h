// Invariant checks for the fuzz targets. A failed check prints what was
// expected and the input it was found on, then aborts, so libFuzzer keeps
// the input as a crash artifact and the run fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// What the current input is, in words; printed when a check fails.
inline std::string& Context() {
    static std::string context;
    return context;
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line, const std::string& detail) {
    std::fprintf(stderr, "\ninvariant failed: %s\n  at %s:%d\n", what, file, line);
    if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
    if (!Context().empty()) std::fprintf(stderr, "  input: %s\n", Context().c_str());
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond, detail)                                              \
    do {                                                                      \
        if (!(cond)) ::fuzz::Fail(#cond, __FILE__, __LINE__, (detail));       \
    } while (0)
