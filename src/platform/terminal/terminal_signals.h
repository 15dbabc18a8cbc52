// Signals while the terminal is in the program's hands. Endings (every
// signal whose default action ends the program: SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, the crash signals, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, the timers'
// and SIGIO, SIGPWR, SIGSYS, SIGTRAP, the real-time signals) hand the
// terminal back to the shell before the signal takes its default course. SIGTSTP does the same
// and stops; SIGCONT puts the program's modes back and asks for a full
// repaint; SIGWINCH asks for a new look at the size (line_signals_take_resize).
// The handlers wake the program's wait through the line's wake-up pipe
// (line_signals.h) and only use async-signal-safe calls (write, tcsetattr,
// sigaction, raise).
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

// Installs the handlers and the wake-up pipe. `original` is handed back at
// every ending, `program_modes` put back after a stop.
bool terminal_signals_install(int input, int output, const termios& original, const termios& program_modes);

// The bytes written at an ending before the modes are handed back (see
// render_restore); updated after every drawing.
void terminal_signals_set_text(std::string_view bytes);

// Hands the terminal back now: writes the text, restores the original modes,
// and stops the handlers from doing it again. Async-signal-safe.
void terminal_signals_hand_back();

// Hands back (if not done), then puts back the handlers that were there before.
void terminal_signals_uninstall();

// Whether a SIGCONT (full repaint) came since the last call; the call clears
// the flag.
bool terminal_signals_take_repaint();

// Blocks the signals whose handlers touch the terminal (all but those the
// program's own instructions raise), for as long as the guard lives (the
// ending's own hand-back must not run twice).
class signal_block_guard {
public:
    signal_block_guard();
    ~signal_block_guard();
    signal_block_guard(const signal_block_guard&) = delete;
    signal_block_guard& operator=(const signal_block_guard&) = delete;

private:
    sigset_t previous_;
};
