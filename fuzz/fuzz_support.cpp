/*
 * Writes one printf-style line to stderr, then ends the process.
 */
#include "fuzz_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fuzz_fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::fputs("fuzz invariant broken: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    // SIGABRT makes libFuzzer save the failing input; returning would break [[noreturn]].
    std::abort();
}
