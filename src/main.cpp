// The program's entry: bring the terminal up, run the program on it, and
// hand the terminal back whatever way the program ends.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "flow/command_line.h"
#include "flow/program_run.h"
#include "platform/audio/library_output.h"
#ifdef QUARN_CRASH_SWITCH
#include "platform/terminal/crash_switch.h"
#endif
#ifdef QUARN_FAST_CLOCK
#include "platform/terminal/fast_clock.h"
#endif
#include "platform/terminal/terminal_console.h"
#include "screen/text_console.h"

int main(int argc, char** argv) {
    if (const std::optional<int> answered = command_line_answer(argc, argv)) return *answered;
    // What libraries print must not land on the terminal the program holds.
    // Started before the terminal is taken, so that at exit what it kept is
    // written after the terminal has been handed back.
    library_output_capture_start();
    std::string error;
    if (!terminal_open(error)) {
        library_output_capture_stop();
        std::fprintf(stderr, "quarn-appgen: %s\n", error.c_str());
        return 1;
    }
    // A file-size limit makes writes fail with an error the forms report,
    // instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef QUARN_CRASH_SWITCH
    crash_switch_keys keys(terminal_keys());  // the test program's keys can crash it on purpose
#else
    key_source& keys = terminal_keys();
#endif
#ifdef QUARN_FAST_CLOCK
    fast_clock clock(terminal_clock(), fast_clock_speed());  // the test program's pauses can run faster
#else
    pause_clock& clock = terminal_clock();
#endif
    console_attach(terminal_display(), keys, clock);
    const int status = run_program();
    console_present();
    terminal_close();
    library_output_capture_stop();
    library_output_discard();  // the program said what mattered on its screen
    return status & 0xFF;
}
