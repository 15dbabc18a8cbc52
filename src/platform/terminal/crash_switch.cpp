#include "platform/terminal/crash_switch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio/library_output.h"

namespace {
constexpr std::uint8_t crash_key = 134;  // F12's scan code, the second code of the key
constexpr int library_exit_status = 3;   // what the library hands exit()

// A store through a pointer to the lowest page, which is never mapped: a
// real fault, delivered as SIGSEGV by the processor.
[[noreturn]] void fault() {
    // Read through a volatile so that the compiler sees no constant address.
    volatile std::uintptr_t lowest_page = 16;
    *reinterpret_cast<volatile int*>(lowest_page) = 1;
    std::abort();  // not reached
}

void crash_switch_key(std::uint8_t code) {
    if (code != crash_key) return;
    const char* how = std::getenv("QUARN_TEST_CRASH");
    if (how == nullptr) return;
    if (std::strcmp(how, "segv") == 0) fault();
    if (std::strcmp(how, "abort") == 0) std::abort();
    if (std::strcmp(how, "note") == 0) {
        library_output_note("libtest: a line for standard error");
        return;
    }
    if (std::strcmp(how, "exit") == 0) {
        std::fputs("libtest: giving up\n", stderr);
        std::exit(library_exit_status);
    }
}
}  // namespace

std::uint8_t crash_switch_keys::next_key_code() {
    const std::uint8_t code = keys_.next_key_code();
    crash_switch_key(code);
    return code;
}
